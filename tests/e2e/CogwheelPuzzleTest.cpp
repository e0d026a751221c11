// The cogwheel plate in the running demo: entered through its gallery door,
// mixed by slides at the first frame and solved by real clicks along the
// shortest way a search finds; the completion runs once. A skip while a
// cell slides puts every cell home; leaving mid-slide counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "menus/Score.h"
#include "minigames/MGCogwheel.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kGallery = kSceneShown + 40;
constexpr int kPuzzle = kGallery + 60;
// The gallery's door of the cogwheels: the third of the first row.
constexpr int kDoorX = 152 + 180 * 2, kDoorY = 170;

MGCogwheel* Running()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGCogwheel*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

e2e::Action Report(const std::string& what)
{
    return [what](e2e::Pass&) {
        std::string text;
        MGCogwheel* cogs = Running();
        if (what == "puzzle") {
            text = e2e::RunningPuzzleName();
        } else if (what == "board") {
            text = cogs ? std::string(cogs->Board().Solved() ? "solved" : "mixed")
                    + (cogs->Board().AllHome() ? " home" : "")
                    + (cogs->Mixed() ? "" : " unmixed")
                        : "-";
        } else {
            text = std::to_string(Score::Instance()->GetIndexValue(what));
        }
        LogLine("probe: " + what + " [" + text + "]");
    };
}

// The solver in every frame from `first` until `last`; once it has
// solved the plate, that frame is captured as "solved".
void Solve(e2e::Game& game, int first, int last)
{
    auto solver = std::make_shared<e2e::CogwheelSolver>();
    auto captured = std::make_shared<bool>(false);
    for (int f = first; f < last; ++f)
        game.At(e2e::GameFrame(f), [solver, captured](e2e::Pass& pass) {
            if (solver->Step(pass) && !*captured) {
                *captured = true;
                pass.Capture("solved");
            }
        });
}

using e2e::ExpectNoWarnings;

TEST(CogwheelPuzzle, MixedBySlidesAndSolvedByRealClicksFromTheGallery)
{
    constexpr int kSolverEnd = kPuzzle + 700;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 11); });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("PuzzleGallery"));
    game.At(e2e::GameFrame(kGallery - 2), e2e::MoveDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kGallery), e2e::ClickDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kPuzzle), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzle), Report("board"));
    game.At(e2e::GameFrame(kPuzzle), e2e::Capture("mixed"));
    Solve(game, kPuzzle + 1, kSolverEnd);
    auto probes = [](e2e::Pass& pass) {
        Report("puzzle")(pass);
        Report("MGCogwheel_Completed")(pass);
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kSolverEnd + 200), probes);
    game.CloseAtGameFrame(kSolverEnd + 202);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map PuzzleGallery", "Load Level Map MGCogwheel",
                                      "probe: puzzle [MGCogwheel]", "probe: board [mixed]", "probe: clicks",
                                      "The bell's cog turns.", "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGCogwheel_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The bell's cog turns."), 1);
    ExpectNoWarnings(log);
    e2e::Image mixed = run.Frame("mixed");
    ASSERT_FALSE(mixed.Empty());
    mixed.KeepAsPng("cogwheel_mixed");
    e2e::Image solved = run.Frame("solved");
    ASSERT_FALSE(solved.Empty());
    solved.KeepAsPng("cogwheel_solved");
    // The target cog's place (bottom right) shows its green cog in both.
    EXPECT_TRUE(e2e::Near(solved.AtDesign(320 + 4 * 96 + 30, 216 + 3 * 96), { 70, 170, 90 }, 40));
}

// Says yes to the skip at once.
struct YesDialog : MiniGameSkipDialog {
    void Prepare() override {}
    void RequestShowDialog() override {}
    bool Answer() const override { return true; }
    void ClearAnswer() override {}
    bool IsDialogShown() const override { return false; }
    bool IsDialogVisible() const override { return false; }
};

TEST(CogwheelPuzzle, ASkipWhileACellSlidesPutsEveryCellHomeAndCountsNoSolve)
{
    constexpr int kClick = kSceneShown + 40;
    e2e::Game game;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 11); });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCogwheel"));
    Solve(game, kClick, kClick + 8);
    game.At(e2e::GameFrame(kClick + 9), [](e2e::Pass&) {
        static YesDialog yes;
        MGCogwheel* cogs = Running();
        LogLine(std::string("probe: sliding [") + (cogs && cogs->Sliding() ? "yes" : "no") + "]");
        MiniGame::SetSkipDialog(&yes);
    });
    game.At(e2e::GameFrame(kClick + 12), Report("board"));
    auto probes = [](e2e::Pass& pass) {
        Report("puzzle")(pass);
        Report("MiniGameCompleted")(pass);
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kClick + 200), probes);
    game.CloseAtGameFrame(kClick + 202);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCogwheel", "probe: sliding [yes]", "probe: board [solved home]",
                                      "The bell's cog turns.", "probe: puzzle [none]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
}

TEST(CogwheelPuzzle, LeavingWhileACellSlidesCountsNothing)
{
    constexpr int kClick = kSceneShown + 40;
    e2e::Game game;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 11); });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCogwheel"));
    Solve(game, kClick, kClick + 8);
    game.At(e2e::GameFrame(kClick + 9), [](e2e::Pass&) {
        MGCogwheel* cogs = Running();
        LogLine(std::string("probe: sliding [") + (cogs && cogs->Sliding() ? "yes" : "no") + "]");
    });
    game.At(e2e::GameFrame(kClick + 10), EnterLevel("scene1"));
    game.At(e2e::GameFrame(kClick + 50), Report("puzzle"));
    game.At(e2e::GameFrame(kClick + 50), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kClick + 52);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCogwheel", "probe: sliding [yes]", "Load Level Map scene1",
                                      "probe: puzzle [none]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The bell's cog turns."), 0);
}

} // namespace
