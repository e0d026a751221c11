// The book pairs in the running demo: real clicks, worked out from the
// colours the books show, select a book and swap it with a second one until
// every book stands beside its twin, for a few shuffles; each completion
// leads back to the gallery. Leaving in the
// middle of a swap counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
#include "minigames/MGColors.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;

MGColors* RunningBooks()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGColors*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

void Probe(const std::string& what)
{
    std::string text;
    if (what == "puzzle") {
        text = e2e::RunningPuzzleName();
    } else if (what == "pairs") {
        MGColors* books = RunningBooks();
        for (int pair = 0; books && pair < BookPairs::kPairs; ++pair)
            text += std::to_string(books->Pairs().CountOf(pair));
    } else {
        text = std::to_string(Score::Instance()->GetIndexValue(what));
    }
    LogLine("probe: " + what + " [" + text + "]");
}

using e2e::ExpectNoWarnings;

TEST(BooksPuzzle, ClicksWorkedOutFromTheBooksColoursSwapEveryPairTogetherForEverySeed)
{
    // A completed shelf keeps its level in quest mode (it is not played
    // twice in one game): a game per seed, side by side.
    e2e::SeededSolves solves { "MGColors", { 1, 7, 19 } };
    solves.onSolved = [](e2e::Pass&) { Probe("pairs"); };
    solves.atEnd = [](e2e::Pass&) { Probe("MGColors_Completed"); };
    for (const e2e::SeedRun& seed : e2e::SolveSeedsApart(solves, 3000)) {
        const e2e::Result& run = seed.run;
        const e2e::SeededSolves& one = seed.solves;
        ASSERT_EQ(run.exitCode, 0) << run.Describe();
        EXPECT_FALSE(run.forcedClose) << run.Describe();
        std::vector<std::string> log = run.GameLog();
        EXPECT_TRUE(e2e::EverySeedInOrder(log, one,
            { "Load Level Map MGColors", "probe: MGColors plan", "Every book stands beside its twin.",
                "Load Level Map PuzzleGallery" }))
            << run.Describe();
        EXPECT_TRUE(e2e::EverySeedInOrder(log, one, { "probe: MGColors plan", "probe: pairs [222222]" })) << run.Describe();
        EXPECT_EQ(e2e::CountLines(log, "Every book stands beside its twin."), 1);
        // Every click selected or swapped at the first try.
        EXPECT_EQ(e2e::CountLines(log, "probe: MGColors no effect"), 0);
        EXPECT_EQ(e2e::CountLines(log, "probe: MGColors_Completed [1]"), 1) << run.Describe();
        ExpectNoWarnings(log);
        e2e::KeepSeededFrames(run, one);
    }
}

TEST(BooksPuzzle, LeavingInTheMiddleOfASwapCountsNothing)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGColors"));
    auto swapper = e2e::PlayerFor("MGColors");
    auto left = std::make_shared<bool>(false);
    for (int f = kPuzzleShown + 1; f < kPuzzleShown + 200; ++f)
        game.At(e2e::GameFrame(f), [swapper, left](e2e::Pass& pass) {
            MGColors* books = RunningBooks();
            if (*left || !books)
                return;
            if (books->Swapping()) {
                *left = true;
                LogLine("probe: swapping");
                EnterLevel("PuzzleGallery")(pass);
                return;
            }
            swapper->Step(pass);
        });
    game.At(e2e::GameFrame(kPuzzleShown + 220), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGColors_Completed");
        Probe("MiniGameCompleted");
    });
    game.CloseAtGameFrame(kPuzzleShown + 222);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: swapping", "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGColors_Completed [0]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    ExpectNoWarnings(log);
}

} // namespace
