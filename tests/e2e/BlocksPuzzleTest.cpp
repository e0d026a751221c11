// The sliding blocks in the running demo: real drags along a shortest way
// worked out from where the crates lie take the key crate out through the
// floor's gap, the
// completion task runs once and leads back to the gallery; leaving in the
// middle of a drag counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
#include "minigames/MGBlocks.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
// Forty frames lie between asking for the level at frame 30 and the first look at the puzzle at
// frame 70.
constexpr int kPuzzleShown = kSceneShown + 40;

using e2e::EnterLevel;

// The key crate's row.
std::optional<std::string> BlocksProbes(const std::string& what)
{
    // Any other name gets no answer here and is left to the shared probes, which is how "puzzle"
    // and "MGBlocks_Completed" go through the same Report.
    if (what != "key")
        return std::nullopt;
    MGBlocks* blocks = e2e::RunningPuzzle<MGBlocks>();
    // Crate 0 is the key crate. The dash stands for no running puzzle, so it can't be mistaken for
    // row 0.
    return blocks ? std::to_string(blocks->Board().At(0).row) : "-";
}

// The result is an action: it can be scheduled with At, or run at once inside a callback as
// Report("key")(pass).
e2e::Action Report(const std::string& what) { return e2e::Report(what, BlocksProbes); }

using e2e::ExpectNoWarnings;

TEST(BlocksPuzzle, RealDragsTakeTheKeyCrateOutThroughTheGap)
{
    constexpr int kEnd = kPuzzleShown + 600;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGBlocks"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("key"));
    game.At(e2e::GameFrame(kPuzzleShown), e2e::Capture("start"));
    auto solver = e2e::PlayerFor("MGBlocks");
    // The prefix of the solver's own pictures, read back below as "blocks_start" and "blocks_mid".
    solver->capture = "blocks_";
    // The solver gets one step a frame, from frame 71 to 669, and keeps its progress in the shared
    // pointer that all these callbacks hold.
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) {
            MGBlocks* blocks = e2e::RunningPuzzle<MGBlocks>();
            if (blocks && blocks->Won()) {
                // All the scheduled callbacks share this one flag, so the win is logged and
                // pictured on its first frame only.
                static bool said = false;
                if (!said) {
                    said = true;
                    // The solver is no longer stepped once the puzzle is won, so the winning drag
                    // is not yet in its count: 9 counted moves plus 1 give the 10 drags expected
                    // below.
                    LogLine("probe: out after " + std::to_string(solver->moves + 1) + " drags");
                    Report("key")(pass);
                    pass.Capture("out");
                }
                return;
            }
            solver->Step(pass);
        });
    auto probes = [](e2e::Pass& pass) {
        Report("puzzle")(pass);
        Report("MGBlocks_Completed")(pass);
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    // The latest end of the run: the probes at frame 870 and the close at 872, even if the puzzle
    // is never left.
    game.At(e2e::GameFrame(kEnd + 200), probes);
    game.CloseAtGameFrame(kEnd + 202);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    // The plan's length and the drags made must agree at 10, and the key crate must go from row 0
    // to row 6 before the completion line and the gallery.
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGBlocks", "probe: puzzle [MGBlocks]", "probe: key [0]",
                                      "probe: MGBlocks plan [10]", "probe: out after 10 drags", "probe: key [6]",
                                      "The key crate is out of the stack.", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGBlocks_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The key crate is out of the stack."), 1);
    EXPECT_EQ(e2e::CountLines(log, "probe: MGBlocks no effect"), 0);
    ExpectNoWarnings(log);
    for (const char* name : { "blocks_start", "blocks_mid" }) {
        e2e::Image frame = run.Frame(name);
        EXPECT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(name);
    }
    e2e::Image start = run.Frame("start");
    e2e::Image out = run.Frame("out");
    ASSERT_FALSE(start.Empty() || out.Empty());
    start.KeepAsPng("blocks_start");
    out.KeepAsPng("blocks_out");
    // The key crate's red: at the top of column 2 at the start, below the
    // floor's gap at the end.
    const int keyX = 260 + 2 * 84 + 42;
    // Column 2 starts at 260 + 2 * 84 = 428 and its middle is 470, so the point looked at is (490,
    // 210). Six rows of 84 further down it is (490, 714). Each colour may differ by up to 40.
    EXPECT_TRUE(e2e::Near(start.AtDesign(keyX + 20, 80 + 130), { 200, 52, 40 }, 40));
    EXPECT_FALSE(e2e::Near(out.AtDesign(keyX + 20, 80 + 130), { 200, 52, 40 }, 40));
    EXPECT_TRUE(e2e::Near(out.AtDesign(keyX + 20, 80 + 6 * 84 + 130), { 200, 52, 40 }, 40));
}

TEST(BlocksPuzzle, LeavingInTheMiddleOfADragCountsNothing)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGBlocks"));
    // One drag done, the second pressed and begun: then away.
    auto solver = e2e::PlayerFor("MGBlocks");
    solver->stopAt = 1;
    solver->stopMidMove = 2;
    // Zero while the solver still plays, then the frame on which to leave. The frame of the halt
    // isn't known beforehand, so the later steps are counted from this value.
    auto left = std::make_shared<int>(0);
    game.At(e2e::EveryGameFrame(), [solver, left](e2e::Pass& pass) {
        if (pass.Frame() <= kPuzzleShown)
            return;
        if (*left == 0) {
            solver->Step(pass);
            // With a halt on frame 100 the level changes on 102, the mouse moves on 105 and is
            // released on 107, the probes run on 133 and the game closes on 135.
            if (solver->halted)
                *left = pass.Frame() + 2;
            return;
        }
        const int after = pass.Frame() - *left;
        if (after == 0) {
            // Probed before the level change, to show that the puzzle was still running when it
            // was left.
            Report("puzzle")(pass);
            EnterLevel("PuzzleGallery")(pass);
        } else if (after == 3) {
            // The button pressed in the puzzle is still down: the rest of the drag and its release
            // arrive after the change of level, and must not count as a move or a win.
            e2e::MoveDesign(500, 500)(pass);
        } else if (after == 5) {
            e2e::ReleaseDesign(500, 500)(pass);
        } else if (after == 31) {
            Report("puzzle")(pass);
            Report("MGBlocks_Completed")(pass);
            Report("MiniGameCompleted")(pass);
        } else if (after == 33) {
            pass.Close();
        }
    });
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
