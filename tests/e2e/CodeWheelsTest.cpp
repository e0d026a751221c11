// The code wheels in the running demo: played from the puzzle gallery by
// the arrows, from the keeper's desk by the mouse wheel (the drawer then
// opens), and left in the middle of a roll.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleScreen.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "quest/Score.h"
#include "minigames/MGCode.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Schedules mouse input, level loads and probes at chosen game frames, runs the whole game, and
// then judges the run by its exit code, log and captured pictures. Probes read live state inside
// the running game and write it as "probe:" lines, so the order of lines in the log is the main
// evidence. Three tests count a fixed timetable from kSceneShown, and a change there moves all
// their later frames. The gallery test instead hands its seeds and a player to SolveWithSeeds,
// which builds the schedule.
constexpr int kSceneShown = 30;
// The gallery's door of the code wheels (the 17th of the puzzle table).
constexpr int kDoorX = 152 + 180 * (16 % 5), kDoorY = 150 + 148 * (16 / 5);
// A wheel's window.
int WindowX(int wheel) { return 392 + 120 * wheel; }
// With the arrows 75 + 50 units from this centre, an upper arrow is clicked at y = 259 and a lower
// one at y = 509. The window centres are at x = 392, 512 and 632.
constexpr int kWindowY = 384;

e2e::Action LoadLevelNow(const std::string& level)
{
    // The level name is captured by value because the action runs long after the call that made it
    // has returned.
    return [level](e2e::Pass&) {
        QUTask task;
        task.taskID = "loadLevel";
        task.text = level;
        QUItemManager::Instance()->RunEffectTask(task, false);
    };
}

MGCode* RunningCode()
{
    // Null comes back when there is no manager, when no puzzle runs, or when the running one is of
    // another type. Callers must test for it, since their frames may fall before or after the
    // puzzle.
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGCode*>(manager->Running()) : nullptr;
}

// The player by the arrows or by the wheel, in every frame from `first`
// until `last`.
void Solve(e2e::Game& game, int first, int last, bool byWheel)
{
    // One player is shared by the actions of all frames in the range, so what it remembers from
    // one step is there at the next. The function given to it returns nothing for a frame in which
    // no code board can be read.
    auto solver = std::make_shared<e2e::PuzzlePlayer>("MGCode", [byWheel](const e2e::Image& frame) -> std::optional<e2e::View> {
        auto seen = e2e::SeeCode(frame);
        if (!seen)
            return std::nullopt;
        // The inner function keeps its own copy of the board, because `seen` is gone by the time
        // the plan is asked for.
        return e2e::View { seen->key, [board = seen->board, byWheel]() {
                              return e2e::SolveCode(board, e2e::KeepersCode(), byWheel);
                          } };
    });
    // The range is half open: `last` itself gets no step and stays free for the caller's closing
    // actions.
    for (int f = first; f < last; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) { solver->Step(pass); });
}

// The mouse goes over the point first, then clicks there on a later pass.
e2e::Action MoveThenClick(e2e::Game& game, int frame, int x, int y)
{
    // The move is registered here, as a side effect, while the click is only returned. The caller
    // must schedule it at the same `frame`: for frame 160 the mouse moves at 158 and clicks at
    // 160.
    game.At(e2e::GameFrame(frame - 2), e2e::MoveDesign(x, y));
    return e2e::ClickDesign(x, y);
}

e2e::Action Report(const std::string& what)
{
    return [what](e2e::Pass&) {
        std::string text;
        if (what == "puzzle") {
            text = e2e::RunningPuzzleName();
        } else if (what == "digits") {
            // With no code puzzle running the loop does not start, and the probe logs empty
            // brackets.
            MGCode* code = RunningCode();
            for (int i = 0; code && i < code->Lock().Count(); ++i)
                text += std::to_string(code->Lock().At(i).digit);
        } else if (what.size() > 10 && what.compare(what.size() - 10, 10, "_Completed") == 0) {
            // The suffix has ten characters. The length test must come first: for "dialog", 6 - 10
            // would wrap to a huge position and compare would throw.
            text = std::to_string(Score::Instance()->GetIndexValue(what));
        } else if (what == "dialog") {
            auto* dialog = dynamic_cast<MiniGameSkipDialog*>(WidgetManager::Instance()->FindWidget("WindowMiniGameDialog"));
            text = !dialog ? "none" : dialog->IsDialogShown() ? "shown" : "closed";
        } else {
            LMap* map = GameBoard::Instance()->gameMap.get();
            Node* found = map ? map->GetNode(what) : nullptr;
            // "none" means that there is no map or no such node, which keeps a misspelt name apart
            // from a node that is there but hidden.
            text = found ? (found->visible ? "shown" : "hidden") : "none";
        }
        LogLine("probe: " + what + " [" + text + "]");
    };
}

TEST(CodeWheels, SolvedByTheArrowsFromTheGalleryTheyTickTheirDoorForEverySeed)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 6000;
    e2e::SeededSolves solves { "MGCode", { 11, 2, 29 } };
    // Before the first seed's player: an arrow pressed shows its pressed
    // picture while the wheel rolls.
    solves.player = [](const std::string& name) -> e2e::Solver {
        // A new player is made for each name passed in, and the name becomes the prefix of its
        // captured pictures.
        auto player = e2e::PlayerFor("MGCode");
        player->capture = name;
        // The returned function is not mutable and may be copied, so the count lives behind a
        // shared pointer.
        auto passes = std::make_shared<int>(0);
        const bool first = name == "MGCode_11_";
        return [=](e2e::Pass& pass) {
            if (!e2e::LevelTakesInput("MGCode"))
                return false;
            // Passes are counted only while the level takes input, so the numbers below do not
            // depend on how long loading took.
            const int at = ++*passes;
            if (at == 1) {
                Report("puzzle")(pass);
                Report("digits")(pass);
            }
            // For seed 11 the first 40 counted passes belong to the arrow check: move at 30, click
            // at 32, probe and capture at 34. The player steps from pass 41, which leaves the
            // wheel time to roll on.
            if (first && at <= 40) {
                if (at == 30)
                    e2e::MoveDesign(WindowX(0), kWindowY - 75 - 50)(pass);
                else if (at == 32)
                    e2e::ClickDesign(WindowX(0), kWindowY - 75 - 50)(pass);
                else if (at == 34) {
                    Report("t_Code_Arrow_TL_Press")(pass);
                    Report("Code_Arrow_TL")(pass);
                    pass.Capture("rolling");
                }
                return false;
            }
            return player->Step(pass);
        };
    };
    solves.atEnd = [](e2e::Pass& pass) {
        Report("t_Tick_MGCode")(pass);
        Report("MGCode_Completed")(pass);
    };
    e2e::SolveWithSeeds(game, solves);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map PuzzleGallery", "Game: Click item: Door_MGCode",
                                      "Load Level Map MGCode", "probe: puzzle [MGCode]",
                                      "probe: t_Code_Arrow_TL_Press [shown]", "probe: Code_Arrow_TL [hidden]" }))
        << run.Describe();
    // The digits probe is matched up to its bracket only, as the start digits differ between
    // seeds.
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves, { "Game: Click item: Door_MGCode", "probe: digits [", "probe: MGCode plan",
                                          "The drawer's lock is open.",
                                          "Load Level Map PuzzleGallery" }))
        << run.Describe();
    // The score has to read 3 at the end, one completion for each of the three seeds.
    EXPECT_TRUE(e2e::InOrder(log, { "probe: t_Tick_MGCode [shown]", "probe: MGCode_Completed [3]" })) << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The drawer's lock is open."), int(solves.seeds.size()));
    EXPECT_EQ(e2e::CountLines(log, "probe: MGCode no effect"), 0);
    e2e::ExpectNoWarnings(log);
    // The start digits are wrong, each of them.
    for (int from = 0, found = 0; (found = e2e::FindLine(log, "probe: digits [", from)) >= 0; from = found + 1) {
        // The search goes on from the line after the last hit, so each probe is checked once and
        // the loop ends when FindLine turns negative.
        const std::string& line = log[size_t(found)];
        const std::string shown = line.substr(line.find('[') + 1, 3);
        // All three places must differ from 375, the code the skip test ends on. A start of 412
        // passes, while 472 fails on its middle digit.
        EXPECT_TRUE(shown[0] != '3' && shown[1] != '7' && shown[2] != '5') << line;
    }
    e2e::KeepSeededFrames(run, solves);
    e2e::Image start = run.Frame("MGCode_11_start");
    e2e::Image rolling = run.Frame("rolling");
    ASSERT_FALSE(start.Empty() || rolling.Empty());
    rolling.KeepAsPng("code_wheels_rolling");
    // The brass plate around the windows, the paper strip inside them.
    EXPECT_TRUE(e2e::Near(start.AtDesign(512, 200), { 200, 158, 76 }, 30));
    EXPECT_GT(e2e::Brightness(start.AtDesign(WindowX(1) - 50, kWindowY)), 500);
}

TEST(CodeWheels, SolvedByTheMouseWheelFromTheDeskTheyOpenTheDrawer)
{
    constexpr int kRoom = kSceneShown + 40;
    constexpr int kPuzzle = kRoom + 60;
    // The timetable comes to room 70, puzzle 130 and solver end 1030.
    constexpr int kSolverEnd = kPuzzle + 900;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    // The seed is set at frame 1, well before the puzzle loads, so that the start digits are the
    // same in every run.
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 5); });
    game.At(e2e::GameFrame(kSceneShown), LoadLevelNow("scene2"));
    game.At(e2e::GameFrame(kRoom), e2e::ClickDesign(290, 452)); // the drawer
    game.At(e2e::GameFrame(kPuzzle - 5), e2e::MoveDesign(WindowX(0), kWindowY));
    game.At(e2e::GameFrame(kPuzzle), Report("puzzle"));
    Solve(game, kPuzzle + 1, kSolverEnd, true);
    // Then the drawer, open now.
    const std::vector<e2e::Action> end = { Report("puzzle"), e2e::ClickDesign(290, 452) };
    // The closing steps are handed over here and also bound to frames 1030 and 1031 below, so they
    // have a fixed place in the timetable as well.
    e2e::EndAfterLeavingThePuzzle(game, end);
    game.At(e2e::GameFrame(kSolverEnd), end[0]);
    game.At(e2e::GameFrame(kSolverEnd + 1), end[1]);
    game.CloseAtGameFrame(kSolverEnd + 3);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map scene2", "Game: Click item: Drawer", "Load Level Map MGCode",
                                      "probe: puzzle [MGCode]", "The drawer's lock is open.", "Load Level Map scene2",
                                      "probe: puzzle [none]", "Game: Click item: Drawer", "Drawer: open" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The drawer's lock is open."), 1);
    // The puzzle was entered from the desk, so solving it must lead back to scene2 and not to the
    // gallery.
    EXPECT_EQ(e2e::CountLines(log, "Load Level Map PuzzleGallery"), 0);
    e2e::ExpectNoWarnings(log);
}

TEST(CodeWheels, LeavingWhileAWheelRollsIsClean)
{
    constexpr int kGallery = kSceneShown + 40;
    constexpr int kPuzzle = kGallery + 60;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(kSceneShown), LoadLevelNow("PuzzleGallery"));
    // The door index 16 gives column 1 and row 3, so the click lands at (332, 594).
    game.At(e2e::GameFrame(kGallery), e2e::ClickDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kPuzzle + 30), MoveThenClick(game, kPuzzle + 30, WindowX(2), kWindowY + 75 + 50));
    // One frame after the arrow click on the right wheel, the mouse wheel turns the middle one, so
    // two wheels are set going before the level changes at frame 163.
    game.At(e2e::GameFrame(kPuzzle + 31), e2e::WheelDesign(WindowX(1), kWindowY, false));
    game.At(e2e::GameFrame(kPuzzle + 32), Report("t_Code_Arrow_BR_Press"));
    game.At(e2e::GameFrame(kPuzzle + 32), Report("digits"));
    game.At(e2e::GameFrame(kPuzzle + 33), LoadLevelNow("scene2"));
    // This input comes one frame after the change of level was asked for, to show that a late
    // wheel event does no harm.
    game.At(e2e::GameFrame(kPuzzle + 34), e2e::WheelDesign(WindowX(1), kWindowY, true));
    game.At(e2e::GameFrame(kPuzzle + 60), Report("puzzle"));
    // And back into the puzzle: it starts afresh.
    game.At(e2e::GameFrame(kPuzzle + 61), LoadLevelNow("MGCode"));
    game.At(e2e::GameFrame(kPuzzle + 120), Report("digits"));
    game.CloseAtGameFrame(kPuzzle + 122);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCode", "probe: t_Code_Arrow_BR_Press [shown]", "probe: digits [",
                                      "Load Level Map scene2",
                                      "probe: puzzle [none]", "Load Level Map MGCode", "probe: digits [" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The drawer's lock is open."), 0);
}

TEST(CodeWheels, SkippedThroughTheDialogTheyRollToTheCodeAndTheDrawerOpens)
{
    constexpr int kRoom = kSceneShown + 40;
    constexpr int kPuzzle = kRoom + 60;
    // The skip button (the hint window's) and the skip dialog's yes.
    constexpr int kSkipX = 20 + 36, kSkipY = 684 + 36;
    constexpr int kYesX = 332 + 100, kYesY = 304 + 130;
    constexpr int kAsked = kPuzzle + 100;
    constexpr int kEnd = kAsked + 400;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) {
        VarDB::Instance()->SetInt("MGRandomSeed", 5);
        // A skip button that is ready a second into the puzzle.
        VarDB::Instance()->SetInt("MGSkipTime", 1);
        VarDB::Instance()->SetInt("HintDeactivateTime", 0);
    });
    game.At(e2e::GameFrame(kSceneShown), LoadLevelNow("scene2"));
    game.At(e2e::GameFrame(kRoom), e2e::ClickDesign(290, 452)); // the drawer
    game.At(e2e::GameFrame(kPuzzle), Report("puzzle"));
    // The button is clicked at frame 200, 70 frames into the puzzle, because MGSkipTime makes it
    // wait first. The dialog then has 30 frames to appear before it is probed.
    game.At(e2e::GameFrame(kAsked - 30), MoveThenClick(game, kAsked - 30, kSkipX, kSkipY));
    game.At(e2e::GameFrame(kAsked), Report("dialog"));
    game.At(e2e::GameFrame(kAsked), e2e::Capture("asked"));
    game.At(e2e::GameFrame(kAsked + 2), MoveThenClick(game, kAsked + 2, kYesX, kYesY));
    // While the wheels roll home the puzzle is still on.
    game.At(e2e::GameFrame(kAsked + 30), Report("dialog"));
    game.At(e2e::GameFrame(kAsked + 30), Report("puzzle"));
    for (int f = kAsked + 31; f < kEnd - 10; ++f)
        game.At(e2e::GameFrame(f), [](e2e::Pass& pass) {
            // The loop creates the same lambda each time, so this static is shared by all the
            // frames and the digits are logged and captured once.
            static bool said = false;
            MGCode* code = RunningCode();
            // Both conditions are needed: wheels at rest may still show the start digits, and a
            // probe during a roll would not show where they stop.
            if (said || !code || code->Lock().AnyMoving() || !code->IsSolved())
                return;
            said = true;
            Report("digits")(pass);
            pass.Capture("rolled");
        });
    // Back in the room, the drawer (open now) is clicked.
    const std::vector<e2e::Action> end = {
        [](e2e::Pass& pass) {
            Report("puzzle")(pass);
            Report("MGCode_Completed")(pass);
        },
        e2e::MoveDesign(290, 452), [](e2e::Pass&) {}, e2e::ClickDesign(290, 452) };
    e2e::EndAfterLeavingThePuzzle(game, end);
    // The steps fall on frames 620 to 623. The empty one keeps two frames between the move and the
    // click on the drawer, the same gap as in MoveThenClick.
    for (size_t step = 0; step < end.size(); ++step)
        game.At(e2e::GameFrame(kEnd - 10 + int(step)), end[step]);
    game.CloseAtGameFrame(kEnd);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    // The wheels must stand at 375 before the drawer opens, and MGCode_Completed must stay 0
    // because a skip is not counted as a solve.
    EXPECT_TRUE(e2e::InOrder(log, { "Game: Click item: Drawer", "Load Level Map MGCode", "probe: puzzle [MGCode]",
                                      "probe: dialog [shown]", "probe: dialog [closed]", "probe: puzzle [MGCode]",
                                      "probe: digits [375]", "The drawer's lock is open.", "Load Level Map scene2",
                                      "probe: puzzle [none]", "probe: MGCode_Completed [0]", "Game: Click item: Drawer",
                                      "Drawer: open" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The drawer's lock is open."), 1);
    e2e::ExpectNoWarnings(log);
    for (const char* name : { "asked", "rolled" }) {
        e2e::Image frame = run.Frame(name);
        // No picture named "rolled" is taken unless the wheels came to rest on the code, so this
        // also guards that step.
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("code_wheels_skip_") + name);
    }
}

} // namespace
