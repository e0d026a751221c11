// The cogwheel plate in the running demo: entered through its gallery door,
// mixed by slides at the first frame and solved by real clicks along a
// shortest way worked out from the cells shown, for a few mixes; each
// completion leads back to the gallery. A skip while a
// cell slides puts every cell home; leaving mid-slide counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "quest/Score.h"
#include "minigames/MGCogwheel.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;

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

using e2e::ExpectNoWarnings;

TEST(CogwheelPuzzle, MixedBySlidesAndSolvedByClicksWorkedOutFromTheCellsShownForEverySeed)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 6000;
    e2e::SeededSolves solves { "MGCogwheel", { 11, 3, 17 } };
    solves.atEnd = Report("MGCogwheel_Completed");
    e2e::SolveWithSeeds(game, solves);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::EverySeedInOrder(log, solves, { "Game: Click item: Door_MGCogwheel", "Load Level Map MGCogwheel",
                                          "probe: MGCogwheel plan", "The bell's cog turns.", "Load Level Map PuzzleGallery" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The bell's cog turns."), int(solves.seeds.size()));
    EXPECT_EQ(e2e::CountLines(log, "probe: MGCogwheel no effect"), 0);
    EXPECT_EQ(e2e::CountLines(log, "probe: MGCogwheel_Completed [3]"), 1) << run.Describe();
    ExpectNoWarnings(log);
    e2e::KeepSeededFrames(run, solves);
    // The target cog's place (bottom right) shows its green cog.
    EXPECT_TRUE(e2e::Near(run.Frame("MGCogwheel_11_solved").AtDesign(320 + 4 * 96 + 30, 216 + 3 * 96), { 70, 170, 90 }, 40));
}

// The player until its first click sets a cell sliding; then `then` once.
void UntilACellSlides(e2e::Game& game, e2e::Action then)
{
    auto player = e2e::PlayerFor("MGCogwheel");
    auto done = std::make_shared<bool>(false);
    game.At(e2e::EveryGameFrame(), [player, done, then](e2e::Pass& pass) {
        MGCogwheel* cogs = Running();
        if (*done || !cogs)
            return;
        if (cogs->Mixed() && cogs->Sliding()) {
            *done = true;
            LogLine("probe: sliding [yes]");
            then(pass);
            return;
        }
        player->Step(pass);
    });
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
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 11); });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCogwheel"));
    auto skipped = std::make_shared<int>(0);
    UntilACellSlides(game, [skipped](e2e::Pass& pass) {
        static YesDialog yes;
        MiniGame::SetSkipDialog(&yes);
        *skipped = pass.Frame();
    });
    game.At(e2e::EveryGameFrame(), [skipped](e2e::Pass& pass) {
        if (*skipped > 0 && pass.Frame() == *skipped + 3)
            Report("board")(pass);
    });
    auto probes = [](e2e::Pass& pass) {
        Report("puzzle")(pass);
        Report("MiniGameCompleted")(pass);
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(600), probes);
    game.CloseAtGameFrame(602);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCogwheel", "probe: sliding [yes]", "probe: board [solved home]",
                                      "The bell's cog turns.", "probe: puzzle [none]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
}

TEST(CogwheelPuzzle, LeavingWhileACellSlidesCountsNothing)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.At(e2e::GameFrame(1), [](e2e::Pass&) { VarDB::Instance()->SetInt("MGRandomSeed", 11); });
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCogwheel"));
    auto left = std::make_shared<int>(0);
    UntilACellSlides(game, [left](e2e::Pass& pass) {
        EnterLevel("scene1")(pass);
        *left = pass.Frame();
    });
    game.At(e2e::EveryGameFrame(), [left](e2e::Pass& pass) {
        if (*left > 0 && pass.Frame() == *left + 40) {
            Report("puzzle")(pass);
            Report("MiniGameCompleted")(pass);
        } else if (*left > 0 && pass.Frame() == *left + 42) {
            pass.Close();
        }
    });
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCogwheel", "probe: sliding [yes]", "Load Level Map scene1",
                                      "probe: puzzle [none]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The bell's cog turns."), 0);
}

} // namespace
