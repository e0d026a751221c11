// The book pairs in the running demo: real clicks select a book and swap it
// with a second one until every book stands beside its twin; the
// completion task runs once and leads back to the gallery. Leaving in the
// middle of a swap counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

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

// Each swap: onto the first book (twice, the hover follows the cursor's hit
// area a frame late), click; onto the second, click; wait until they rest.
struct Swapper {
    bool planned = false;
    std::vector<std::array<int, 2>> plan;
    size_t next = 0;
    int phase = 0;
    int x = 0, y = 0;
    int swaps = 0;
};

void SwapStep(Swapper& swapper, e2e::Pass& pass)
{
    MGColors* books = RunningBooks();
    if (!books || books->Solved())
        return;
    if (!swapper.planned) {
        swapper.planned = true;
        swapper.plan = books->Pairs().SkipSwaps();
        Probe("pairs");
        LogLine("probe: swaps planned [" + std::to_string(swapper.plan.size()) + "]");
    }
    if (swapper.next >= swapper.plan.size())
        return;
    const int first = swapper.plan[swapper.next][0], second = swapper.plan[swapper.next][1];
    switch (swapper.phase) {
    case 0:
    case 5: {
        Node* node = books->BookNode(swapper.phase == 0 ? first : second);
        if (!node)
            return;
        swapper.x = int(node->GetPosX());
        swapper.y = int(node->GetPosY());
        e2e::MoveDesign(swapper.x, swapper.y)(pass);
        break;
    }
    case 1:
    case 6:
        e2e::MoveDesign(swapper.x + 1, swapper.y)(pass);
        break;
    case 3:
    case 8:
        e2e::ClickDesign(swapper.x + 1, swapper.y)(pass);
        break;
    case 4:
        // The first book is selected, or it is tried again.
        if (books->Selected() != first) {
            LogLine("probe: book not selected [" + std::to_string(books->Selected()) + "]");
            swapper.phase = 0;
            return;
        }
        break;
    case 9:
        if (books->Selected() >= 0) {
            LogLine("probe: no swap");
            swapper.phase = 5;
            return;
        }
        break;
    case 10:
        if (books->Swapping())
            return;
        swapper.phase = 0;
        ++swapper.next;
        ++swapper.swaps;
        return;
    default:
        break;
    }
    ++swapper.phase;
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
    auto swapper = std::make_shared<Swapper>();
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
            SwapStep(*swapper, pass);
        });
    game.At(e2e::GameFrame(kEnd), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGColors_Completed");
    });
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
    auto swapper = std::make_shared<Swapper>();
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
            SwapStep(*swapper, pass);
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
