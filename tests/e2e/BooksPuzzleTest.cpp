// The book pairs in the running demo: real clicks select a book and swap it
// with a second one until every book stands beside its twin; the
// completion task runs once and leads back to the gallery. Leaving in the
// middle of a swap counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "menus/Score.h"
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

TEST(BooksPuzzle, RealClicksSwapBooksUntilEveryPairIsComplete)
{
    constexpr int kEnd = kPuzzleShown + 1200;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGColors"));
    game.At(e2e::GameFrame(kPuzzleShown), [](e2e::Pass& pass) {
        Probe("puzzle");
        pass.Capture("start");
    });
    auto swapper = std::make_shared<e2e::BooksSolver>();
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [swapper](e2e::Pass& pass) {
            MGColors* books = RunningBooks();
            if (books && books->Solved()) {
                static bool said = false;
                if (!said) {
                    said = true;
                    LogLine("probe: solved after " + std::to_string(swapper->swaps + 1) + " swaps");
                    Probe("pairs");
                    pass.Capture("solved");
                }
                return;
            }
            swapper->Step(pass);
        });
    auto probes = [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGColors_Completed");
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kEnd), probes);
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGColors", "probe: puzzle [MGColors]", "probe: swaps planned",
                                      "probe: solved after", "probe: pairs [222222]",
                                      "Every book stands beside its twin.", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGColors_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Every book stands beside its twin."), 1);
    // Every click selected or swapped at the first try.
    EXPECT_EQ(e2e::CountLines(log, "probe: book not selected"), 0);
    EXPECT_EQ(e2e::CountLines(log, "probe: no swap"), 0);
    ExpectNoWarnings(log);
    for (const char* name : { "start", "solved" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("books_") + name);
    }
}

TEST(BooksPuzzle, LeavingInTheMiddleOfASwapCountsNothing)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGColors"));
    auto swapper = std::make_shared<e2e::BooksSolver>();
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
