// The sliding blocks in the running demo: real drags along the search's
// shortest way take the key crate out through the floor's gap, the
// completion task runs once and leads back to the gallery; leaving in the
// middle of a drag counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "menus/Score.h"
#include "minigames/MGBlocks.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;

MGBlocks* RunningBlocks()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGBlocks*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

e2e::Action Report(const std::string& what)
{
    return [what](e2e::Pass&) {
        std::string text;
        if (what == "puzzle") {
            text = e2e::RunningPuzzleName();
        } else if (what == "key") {
            MGBlocks* blocks = RunningBlocks();
            text = blocks ? std::to_string(blocks->Board().At(0).row) : "-";
        } else {
            text = std::to_string(Score::Instance()->GetIndexValue(what));
        }
        LogLine("probe: " + what + " [" + text + "]");
    };
}

// One drag per five frames: onto the crate, press, a pixel across (the
// drag begins), along to the target, release.
struct DragSolver {
    bool planned = false;
    std::vector<BlocksBoard::Step> plan;
    size_t next = 0;
    int phase = 0;
    int fromX = 0, fromY = 0, toX = 0, toY = 0;
};

void SolveStep(DragSolver& solver, e2e::Pass& pass)
{
    MGBlocks* blocks = RunningBlocks();
    if (!blocks || blocks->Won())
        return;
    if (!solver.planned) {
        solver.planned = true;
        if (auto way = blocks->Board().Solve())
            solver.plan = *way;
        LogLine("probe: drags planned [" + std::to_string(solver.plan.size()) + "]");
    }
    switch (solver.phase) {
    case 0: {
        if (solver.next >= solver.plan.size())
            return;
        const BlocksBoard::Step step = solver.plan[solver.next];
        Node* node = blocks->BlockNode(step.block);
        if (!node)
            return;
        const bool vertical = blocks->Board().At(step.block).vertical;
        solver.fromX = int(node->GetPosX());
        solver.fromY = int(node->GetPosY());
        solver.toX = solver.fromX + (vertical ? 1 : step.cells * BlocksBoard::kCell);
        solver.toY = solver.fromY + (vertical ? step.cells * BlocksBoard::kCell : 1);
        e2e::MoveDesign(solver.fromX, solver.fromY)(pass);
        solver.phase = 1;
        return;
    }
    case 1:
        e2e::PressDesign(solver.fromX, solver.fromY)(pass);
        solver.phase = 2;
        return;
    case 2: {
        const bool vertical = blocks->Board().At(solver.plan[solver.next].block).vertical;
        e2e::MoveDesign(solver.fromX + (vertical ? 1 : 0), solver.fromY + (vertical ? 0 : 1))(pass);
        solver.phase = 3;
        return;
    }
    case 3:
        e2e::MoveDesign(solver.toX, solver.toY)(pass);
        solver.phase = 4;
        return;
    default:
        e2e::ReleaseDesign(solver.toX, solver.toY)(pass);
        ++solver.next;
        solver.phase = 0;
        return;
    }
}

using e2e::ExpectNoWarnings;

TEST(BlocksPuzzle, RealDragsTakeTheKeyCrateOutThroughTheGap)
{
    constexpr int kEnd = kPuzzleShown + 140;
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGBlocks"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("key"));
    game.At(e2e::GameFrame(kPuzzleShown), e2e::Capture("start"));
    auto solver = std::make_shared<DragSolver>();
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) {
            MGBlocks* blocks = RunningBlocks();
            if (blocks && blocks->Won()) {
                static bool said = false;
                if (!said) {
                    said = true;
                    LogLine("probe: out after " + std::to_string(solver->next) + " drags");
                    Report("key")(pass);
                    pass.Capture("out");
                }
                return;
            }
            SolveStep(*solver, pass);
        });
    game.At(e2e::GameFrame(kEnd + 200), Report("puzzle"));
    game.At(e2e::GameFrame(kEnd + 200), Report("MGBlocks_Completed"));
    game.CloseAtGameFrame(kEnd + 202);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGBlocks", "probe: puzzle [MGBlocks]", "probe: key [0]",
                                      "probe: drags planned [10]", "probe: out after 10 drags", "probe: key [6]",
                                      "The key crate is out of the stack.", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGBlocks_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The key crate is out of the stack."), 1);
    ExpectNoWarnings(log);
    e2e::Image start = run.Frame("start");
    e2e::Image out = run.Frame("out");
    ASSERT_FALSE(start.Empty() || out.Empty());
    start.KeepAsPng("blocks_start");
    out.KeepAsPng("blocks_out");
    // The key crate's red: at the top of column 2 at the start, below the
    // floor's gap at the end.
    const int keyX = 260 + 2 * 84 + 42;
    EXPECT_TRUE(e2e::Near(start.AtDesign(keyX + 20, 80 + 130), { 200, 52, 40 }, 40));
    EXPECT_FALSE(e2e::Near(out.AtDesign(keyX + 20, 80 + 130), { 200, 52, 40 }, 40));
    EXPECT_TRUE(e2e::Near(out.AtDesign(keyX + 20, 80 + 6 * 84 + 130), { 200, 52, 40 }, 40));
}

TEST(BlocksPuzzle, LeavingInTheMiddleOfADragCountsNothing)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGBlocks"));
    auto solver = std::make_shared<DragSolver>();
    for (int f = kPuzzleShown + 1; f < kPuzzleShown + 9; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) { SolveStep(*solver, pass); });
    // One drag done, the second pressed and begun.
    game.At(e2e::GameFrame(kPuzzleShown + 9), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown + 9), EnterLevel("PuzzleGallery"));
    game.At(e2e::GameFrame(kPuzzleShown + 12), [](e2e::Pass& pass) { e2e::MoveDesign(500, 500)(pass); });
    game.At(e2e::GameFrame(kPuzzleShown + 14), [](e2e::Pass& pass) { e2e::ReleaseDesign(500, 500)(pass); });
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("MGBlocks_Completed"));
    game.At(e2e::GameFrame(kPuzzleShown + 40), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kPuzzleShown + 42);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: puzzle [MGBlocks]", "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGBlocks_Completed [0]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The key crate is out of the stack."), 0);
    ExpectNoWarnings(log);
}

} // namespace
