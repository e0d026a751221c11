// The rays and lenses puzzle in the running demo: a player drags the
// movable lenses with real presses, moves and releases so that the rays it
// sees between them take the shipped round's places, two rounds with the
// fade between them, for a few scatters; a skip during the fade
// shows the solution of the pieces on the board, fully opaque.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "quest/Score.h"
#include "minigames/MGRaysropes.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The second and third tests load the puzzle at this game frame and count the rest from it:
// kPuzzleShown there is 30 + 40 = 70.
constexpr int kSceneShown = 30;

// Null when there is no manager, when nothing runs, or when the running puzzle is another one,
// since dynamic_cast turns a null or a foreign type into null. The steps below ask again on each
// pass and keep no pointer, because the level changes between passes.
MGRaysropes* RunningRays()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGRaysropes*>(manager->Running()) : nullptr;
}

// Changes the level by handing the quest manager a hand-made loadLevel task, so no click or door
// is needed. The manager must exist already: Instance() is used unchecked.
void LoadLevelNow(const std::string& level)
{
    QUTask task;
    task.taskID = "loadLevel";
    task.text = level;
    QUItemManager::Instance()->RunEffectTask(task, false);
}

e2e::Action EnterRays()
{
    return [](e2e::Pass&) {
        // The seed is set before the level is loaded, so that the puzzle finds it when it sets
        // itself up. A fixed seed gives the same scatter on every run.
        VarDB::Instance()->SetInt("MGRandomSeed", 35);
        LoadLevelNow("MGRaysropes");
    };
}

// Logs one probe line that the test later looks for in the game's log. "puzzle" and "round" are
// special words; anything else is taken as the name of a Score index. Rounds are logged counting
// from one, so ShownRound() 0 reads "probe: round [1]", and "-" stands for no running rays puzzle.
e2e::Action Report(const std::string& what)
{
    return [what](e2e::Pass&) {
        std::string text;
        MGRaysropes* rays = RunningRays();
        if (what == "puzzle") {
            text = e2e::RunningPuzzleName();
        } else if (what == "round") {
            text = rays ? std::to_string(rays->ShownRound() + 1) : "-";
        } else {
            text = std::to_string(Score::Instance()->GetIndexValue(what));
        }
        LogLine("probe: " + what + " [" + text + "]");
    };
}

// The lowest and highest transparency of the pieces on the board.
std::pair<int, int> PiecesAlpha(MGRaysropes& rays)
{
    // The limits start the wrong way round so that the first piece sets both: pieces at 120 and
    // 200 give 120, 200. Missing nodes are passed over, and with no node at all the pair stays
    // 255, 0.
    int low = 255, high = 0;
    auto take = [&](Node* node) {
        if (node) {
            low = std::min(low, int(node->entity.transparency));
            high = std::max(high, int(node->entity.transparency));
        }
    };
    for (int i = 0; i < int(rays.Round().movable.size()); ++i)
        take(rays.LensNode(i));
    for (int i = 0; i < int(rays.Round().targets.size()); ++i)
        take(rays.TargetNode(i));
    for (int i = 0; i < int(rays.Round().rays.size()); ++i)
        take(rays.RayNode(i));
    return { low, high };
}

// The skip button (the hint window's) and the skip dialog's yes.
constexpr int kSkipX = 20 + 36, kSkipY = 684 + 36;
constexpr int kYesX = 332 + 100, kYesY = 304 + 130;

// A skip button that is ready a second after the puzzle starts (set before
// the interface comes up with the main menu's close, which reads it).
e2e::Action QuickSkip()
{
    return [](e2e::Pass&) {
        VarDB::Instance()->SetInt("MGSkipTime", 1);
        VarDB::Instance()->SetInt("HintDeactivateTime", 0);
    };
}

// Null when the widget is not there or has another type; the caller then lets the pass go by.
MiniGameSkipDialog* SkipDialog()
{
    return dynamic_cast<MiniGameSkipDialog*>(WidgetManager::Instance()->FindWidget("WindowMiniGameDialog"));
}

// Each seed plays both rounds through to the gallery. The harness's player does the dragging, and
// the solver wrapped around it adds probe lines and frames. The checks after the run read only
// what the game left behind: its log, its exit status and its captured frames.
TEST(RaysPuzzle, TwoRoundsSolvedByDragsWorkedOutFromTheRaysShownWithTheFadeBetweenThemForEverySeed)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 6000;
    e2e::SeededSolves solves { "MGRaysropes", { 35, 9, 27 } };
    // The player, with frames and probes of the fade and the second round.
    solves.player = [](const std::string& name) -> e2e::Solver {
        // The name carries the seed and ends with an underscore: "MGRaysropes_35_" with "fade"
        // gives the frame "MGRaysropes_35_fade" that is read after the run.
        auto player = e2e::PlayerFor("MGRaysropes");
        player->capture = name;
        // The solver lambda captures by copy and is not mutable, so what it must change between
        // passes lives behind shared pointers, which copies of the lambda share too.
        auto fadeFrames = std::make_shared<int>(0);
        auto lastRound = std::make_shared<size_t>(0);
        return [=](e2e::Pass& pass) {
            // The player steps before any of the early returns below, so a drag it has begun goes
            // on, release included, while the fade is being watched.
            const bool solved = player->Step(pass);
            MGRaysropes* rays = RunningRays();
            if (!rays)
                return false;
            // fadeFrames doubles as the mark that the opening probes are written: it is 0 on the
            // first pass with the puzzle and never again. The fade's count therefore starts from
            // 1, and reaching 11 takes ten passes of the fade. It runs on past 11, so the fade is
            // logged and captured once.
            if (*lastRound == 0 && *fadeFrames == 0) {
                Report("puzzle")(pass);
                Report("round")(pass);
                *fadeFrames = 1;
            }
            if (rays->RoundChangeRunning()) {
                // 200 ms into the fade out: the pieces are half gone.
                if (++*fadeFrames == 11) {
                    const auto [low, high] = PiecesAlpha(*rays);
                    // "partly" needs every piece to be between the ends: a single one still at 255
                    // or already at 0 makes it "no".
                    LogLine("probe: fading [" + std::string(low > 0 && high < 255 ? "partly" : "no") + "]");
                    pass.Capture(name + "fade");
                }
                // The puzzle is not reported solved while a round change runs, whatever the
                // player's step returned.
                return false;
            }
            // Reached only when no round change is running, so the new round should be at full
            // strength by now. The lowest transparency is logged, since 255 there means that no
            // piece is left dim.
            if (rays->ShownRound() != *lastRound) {
                *lastRound = rays->ShownRound();
                const auto [low, high] = PiecesAlpha(*rays);
                LogLine("probe: round [" + std::to_string(*lastRound + 1) + "] alpha [" + std::to_string(low) + "]");
                pass.Capture(name + "round2");
            }
            // The player's word is not enough: the puzzle must also have turned dragging off
            // itself before the seed counts as solved.
            return solved && !rays->mDragEnabled;
        };
    };
    solves.atEnd = Report("MGRaysropes_Completed");
    e2e::SolveWithSeeds(game, solves);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves, { "Load Level Map MGRaysropes", "probe: puzzle [MGRaysropes]", "probe: round [1]",
                                          "probe: MGRaysropes plan", "probe: fading [partly]",
                                          "probe: round [2] alpha [255]", "Every lens of the observatory is lit.", "Load Level Map PuzzleGallery" }))
        << run.Describe();
    // One line for each seed, three in all: finishing the first round must not announce the win.
    EXPECT_EQ(e2e::CountLines(log, "Every lens of the observatory is lit."), int(solves.seeds.size()));
    EXPECT_EQ(e2e::CountLines(log, "probe: MGRaysropes no effect"), 0);
    // The score adds up over the seeds in the one game, so three solved puzzles read 3 at the end.
    EXPECT_EQ(e2e::CountLines(log, "probe: MGRaysropes_Completed [3]"), 1) << run.Describe();
    e2e::ExpectNoWarnings(log);
    e2e::KeepSeededFrames(run, solves);
    for (int seed : solves.seeds)
        for (const char* what : { "fade", "round2" }) {
            // These names must match the ones the solver captured under.
            const std::string name = "MGRaysropes_" + std::to_string(seed) + "_" + what;
            e2e::Image frame = run.Frame(name);
            EXPECT_FALSE(frame.Empty()) << name;
            frame.KeepAsPng(name);
        }
    // Halfway through the fade a lit target of the first round is dimmer
    // than a lit target of the second at full strength.
    e2e::Image fade = run.Frame("MGRaysropes_35_fade");
    e2e::Image lit = run.Frame("MGRaysropes_35_solved");
    // The margin of 20 keeps a small difference from passing: a fading target of brightness 100
    // needs a lit one above 120.
    EXPECT_LT(e2e::Brightness(fade.AtDesign(400, 300)) + 20, e2e::Brightness(lit.AtDesign(356, 380)));
}

// The solver plays the first round until its fade begins, then the skip button and the dialog's
// yes are clicked in the middle of the change. The board must then show the solution of round one,
// whose pieces are still on it, and not that of the round to come.
TEST(RaysPuzzle, ASkipDuringTheFadeShowsTheBoardsOwnSolutionFullyOpaque)
{
    constexpr int kPuzzleShown = kSceneShown + 40;
    // The skip button has charged by then.
    constexpr int kSolverStart = kPuzzleShown + 80;
    constexpr int kEnd = kPuzzleShown + 500;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    // Must come well before the puzzle is entered, as the interface reads these values when it
    // comes up.
    game.At(e2e::GameFrame(1), QuickSkip());
    game.At(e2e::GameFrame(kSceneShown), EnterRays());
    // One action is set for each frame from 150 to 569. They all come from the same lambda
    // expression, so they share its static variables, and the stage carries over from one frame to
    // the next.
    for (int f = kSolverStart; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [](e2e::Pass& pass) {
            static auto solver = e2e::PlayerFor("MGRaysropes");
            // 0 solving, 1 the skip button clicked, 2 the dialog asks,
            // 3 yes clicked, then frames since the dialog closed.
            static int stage = 0;
            static int fadeFrames = 0;
            static int waited = 0;
            MGRaysropes* rays = RunningRays();
            MiniGameSkipDialog* dialog = SkipDialog();
            // Also ends the work once the level has gone back to the gallery: without a running
            // puzzle the remaining frames do nothing.
            if (!rays || !dialog)
                return;
            switch (stage) {
            case 0:
                // The last drag ends (its release) before the skip.
                if (!rays->RoundChangeRunning() || solver->MidMove()) {
                    solver->Step(pass);
                    return;
                }
                // The pointer goes to the button on the third counted pass and clicks on the
                // fifth, so the interface has passes in which to see it there before the click.
                if (++fadeFrames == 3)
                    e2e::MoveDesign(kSkipX, kSkipY)(pass);
                if (fadeFrames == 5) {
                    const auto [low, high] = PiecesAlpha(*rays);
                    LogLine("probe: skip pressed at alpha [" + std::to_string(low) + "]");

                    e2e::ClickDesign(kSkipX, kSkipY)(pass);
                    stage = 1;
                }
                return;
            case 1:
                // The dialog has faded in; the round change waits behind it.
                if (++waited < 30)
                    return;
                LogLine(std::string("probe: dialog [") + (dialog->IsDialogShown() ? "shown" : "closed")
                    + "] round change [" + (rays->RoundChangeRunning() ? "running" : "over") + "]");
                pass.Capture("asked");
                // The pointer is moved one pass ahead of the click, which is the next stage.
                e2e::MoveDesign(kYesX, kYesY)(pass);
                stage = 2;
                return;
            case 2:
                e2e::ClickDesign(kYesX, kYesY)(pass);
                stage = 3;
                // The counter served the wait for the dialog and is used again for the wait after
                // it closes.
                waited = 0;
                return;
            default:
                // While the dialog is shown the count does not move, because the second half of
                // the test is not evaluated. The probe is thus written on the fifth pass after the
                // close, and once only, as later passes count 6, 7 and on.
                if (dialog->IsDialogShown() || ++waited != 5)
                    return;
                {
                    const auto [low, high] = PiecesAlpha(*rays);
                    // Stays true only if every movable lens has a node and stands, in whole
                    // pixels, on its solution point.
                    bool placed = true;
                    for (int lens = 0; lens < int(rays->Round().movable.size()); ++lens) {
                        const LensPoint to = rays->SolutionOf(lens);
                        Node* node = rays->LensNode(lens);
                        placed = placed && node && int(node->GetPosX()) == to.x && int(node->GetPosY()) == to.y;
                    }
                    LogLine("probe: after the skip round [" + std::to_string(rays->ShownRound() + 1) + "] alpha ["
                        + std::to_string(low) + ".." + std::to_string(high) + "] placed [" + (placed ? "yes" : "no")
                        + "]");
                    pass.Capture("skipped");
                }
                return;
            }
        });
    // By now the level has been left, so "none" is the expected puzzle.
    game.At(e2e::GameFrame(kEnd), Report("puzzle"));
    game.At(e2e::GameFrame(kEnd), Report("MGRaysropes_Completed"));
    game.At(e2e::GameFrame(kEnd), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    // A skip ends as a win does, with the closing line and the gallery, but it earns nothing: both
    // completion counters must stay 0.
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGRaysropes", "probe: skip pressed at alpha",
                                      "probe: dialog [shown] round change [running]",
                                      "probe: after the skip round [1] alpha [255..255] placed [yes]",
                                      "Every lens of the observatory is lit.", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGRaysropes_Completed [0]",
                                      "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Every lens of the observatory is lit."), 1);
    for (const char* name : { "asked", "skipped" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("rays_skip_") + name);
    }
}

// The level is left twice in one game: first with the button held on a lens, then during the
// change of rounds. The clean exit status and the probes after each leave show that the game went
// on and that no win was counted.
TEST(RaysPuzzle, LeavingInTheMiddleOfADragOrOfTheFadeIsClean)
{
    constexpr int kPuzzleShown = kSceneShown + 40;
    constexpr int kEnd = kPuzzleShown + 500;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterRays());
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [](e2e::Pass& pass) {
            // 0..4 a lens grabbed and the level left under the drag, 5 back
            // in the puzzle, solving, 6 the level left in the fade, then done.
            static int stage = 0;
            // The lens's place is copied when it is taken, because the pointer is still moved
            // relative to it after the level has been left.
            static int x = 0, y = 0;
            static int wait = 0;
            static auto solver = e2e::PlayerFor("MGRaysropes");
            static int fadeFrames = 0;
            MGRaysropes* rays = RunningRays();
            switch (stage) {
            case 0:
                // Waits, pass after pass, until the puzzle runs and its first lens has a node.
                if (Node* lens = rays ? rays->LensNode(0) : nullptr) {
                    x = int(lens->GetPosX());
                    y = int(lens->GetPosY());
                    e2e::MoveDesign(x, y)(pass);
                    stage = 1;
                }
                return;
            case 1:
                e2e::PressDesign(x, y)(pass);
                stage = 2;
                return;
            case 2:
                e2e::MoveDesign(x + 3, y)(pass);
                stage = 3;
                return;
            case 3:
                e2e::MoveDesign(x + 40, y + 30)(pass);
                stage = 4;
                return;
            case 4: {
                Node* lens = rays ? rays->LensNode(0) : nullptr;
                // Compares with the place noted before the press: a lens taken at x 300 and still
                // at 300 after the motions logs "no".
                const bool moved = lens && int(lens->GetPosX()) != x;
                LogLine(std::string("probe: lens dragged [") + (moved ? "yes" : "no") + "]");
                // The button is still down here: no release has been sent, so the level goes away
                // under a live drag.
                LoadLevelNow("scene1");
                stage = 5;
                wait = 0;
                return;
            }
            case 5:
                ++wait;
                // The rest of the drag, a motion and the release, arrives after the level change,
                // when the puzzle that took the lens should be gone.
                if (wait == 2)
                    e2e::MoveDesign(x + 80, y + 30)(pass);
                if (wait == 4)
                    e2e::ReleaseDesign(x + 80, y + 30)(pass);
                // The count is not reset on entering again: the puzzle gets the passes from 40 to
                // 80 to load before the solver touches it.
                if (wait == 40) {
                    Report("puzzle")(pass);
                    EnterRays()(pass);
                }
                if (wait > 80 && rays) {
                    // As long as a drag is unfinished the solver goes on even though the fade has
                    // begun, so this second leave happens with the button up.
                    if (!rays->RoundChangeRunning() || solver->MidMove()) {
                        solver->Step(pass);
                    } else if (++fadeFrames == 10) {
                        LogLine("probe: leaving in the fade");
                        LoadLevelNow("scene1");
                        stage = 6;
                        wait = 0;
                    }
                }
                return;
            case 6:
                // Forty passes give a round change that outlived its puzzle time to do harm before
                // the state is reported.
                if (++wait == 40) {
                    Report("puzzle")(pass);
                    Report("MGRaysropes_Completed")(pass);
                    stage = 7;
                }
                return;
            default:
                return;
            }
        });
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    // Completing round one alone must not count, hence the 0 at the end.
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGRaysropes", "probe: lens dragged [yes]", "Load Level Map scene1",
                                      "probe: puzzle [none]", "Load Level Map MGRaysropes", "probe: leaving in the fade",
                                      "Load Level Map scene1", "probe: puzzle [none]",
                                      "probe: MGRaysropes_Completed [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Every lens of the observatory is lit."), 0);
}

} // namespace
