// The gear floor in the running demo: entered through its gallery door,
// half covered by real clicks, rebuilt by the reset button, then covered
// along the clicks a depth-first search finds; the completion runs once.
// A skip completes it without counting a solve; leaving while the gear
// rolls counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "menus/Score.h"
#include "minigames/MGFullboard.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"
#include "scene/LMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kGallery = kSceneShown + 40;
constexpr int kPuzzle = kGallery + 60;
// The gallery's door of the gear floor: the second of the third row.
constexpr int kDoorX = 152 + 180 * 1, kDoorY = 150 + 148 * 2;
// The reset button under the board.
constexpr int kResetX = 512, kResetY = 164 - 44 + 5 * 88 + 44;

MGFullboard* Running()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGFullboard*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

e2e::Action Report(const std::string& what)
{
    return [what](e2e::Pass&) {
        std::string text;
        MGFullboard* floor = Running();
        if (what == "puzzle") {
            text = e2e::RunningPuzzleName();
        } else if (what == "board") {
            text = floor ? "open " + std::to_string(floor->Board().OpenCount()) + " chains "
                    + std::to_string(floor->ChainCount()) + (floor->Board().Started() ? " started" : " waiting")
                         : "-";
        } else if (what == "nodes") {
            // The level map's nodes on the puzzle's layers.
            MiniGameManager* manager = MiniGameManager::Peek();
            size_t count = 0;
            for (int layer = 4; layer <= 8 && manager && manager->map; ++layer)
                count += manager->map->GetLayer(layer).size();
            text = std::to_string(count);
        } else {
            text = std::to_string(Score::Instance()->GetIndexValue(what));
        }
        LogLine("probe: " + what + " [" + text + "]");
    };
}

// The solver in every frame from `first` until `last`, clicking at most
// `count` cells (-1: all).
void Clicks(e2e::Game& game, int first, int last, int count)
{
    auto solver = std::make_shared<e2e::FullboardSolver>();
    solver->count = count;
    for (int f = first; f < last; ++f)
        game.At(e2e::GameFrame(f), [solver](e2e::Pass& pass) { solver->Step(pass); });
}

using e2e::ExpectNoWarnings;

TEST(FullboardPuzzle, HalfCoveredResetAndThenCoveredByRealClicksFromTheGallery)
{
    constexpr int kHalf = kPuzzle + 160;
    constexpr int kReset = kHalf + 10;
    constexpr int kSolverEnd = kReset + 500;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("PuzzleGallery"));
    game.At(e2e::GameFrame(kGallery - 2), e2e::MoveDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kGallery), e2e::ClickDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kPuzzle), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzle), Report("board"));
    game.At(e2e::GameFrame(kPuzzle), Report("nodes"));
    Clicks(game, kPuzzle + 1, kHalf, 4);
    game.At(e2e::GameFrame(kHalf), Report("board"));
    game.At(e2e::GameFrame(kHalf), Report("nodes"));
    game.At(e2e::GameFrame(kHalf), e2e::Capture("half"));
    game.At(e2e::GameFrame(kReset - 2), e2e::MoveDesign(kResetX, kResetY));
    game.At(e2e::GameFrame(kReset), e2e::ClickDesign(kResetX, kResetY));
    game.At(e2e::GameFrame(kReset + 4), Report("board"));
    game.At(e2e::GameFrame(kReset + 4), Report("nodes"));
    Clicks(game, kReset + 5, kSolverEnd, -1);
    auto probes = [](e2e::Pass& pass) {
        Report("puzzle")(pass);
        Report("MGFullboard_Completed")(pass);
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kSolverEnd + 10), probes);
    game.CloseAtGameFrame(kSolverEnd + 12);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map PuzzleGallery", "Load Level Map MGFullboard",
                                      "probe: puzzle [MGFullboard]", "probe: board [open 23 chains 0 waiting]",
                                      "probe: clicks [11]", "probe: board [open 12 chains 10 started]",
                                      "probe: board [open 23 chains 0 waiting]", "probe: clicks [11]",
                                      "The gear has covered the floor.", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGFullboard_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The gear has covered the floor."), 1);
    ExpectNoWarnings(log);
    // The reset takes the pieces it laid and the board's copies out of the
    // map: as many nodes as at the start, fewer than half-way.
    std::vector<int> nodes;
    for (const std::string& line : log)
        if (size_t at = line.find("probe: nodes ["); at != std::string::npos)
            nodes.push_back(std::stoi(line.substr(at + 14)));
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_GT(nodes[1], nodes[0]);
    EXPECT_EQ(nodes[2], nodes[0]);
    e2e::Image half = run.Frame("half");
    ASSERT_FALSE(half.Empty());
    half.KeepAsPng("fullboard_half");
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

TEST(FullboardPuzzle, ASkipCompletesWithoutASolveAndLeavingWhileTheGearRollsCountsNothing)
{
    constexpr int kStart = kSceneShown + 40;
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGFullboard"));
    // The mouse over the floor (not on the frame's rim), so the puzzle's
    // clock runs.
    game.At(e2e::GameFrame(kSceneShown + 2), e2e::MoveDesign(512, 600));
    game.At(e2e::GameFrame(kStart), [](e2e::Pass&) {
        static YesDialog yes;
        MiniGame::SetSkipDialog(&yes);
    });
    game.At(e2e::GameFrame(kStart + 300), Report("puzzle"));
    game.At(e2e::GameFrame(kStart + 300), Report("MiniGameCompleted"));
    game.At(e2e::GameFrame(kStart + 301), [](e2e::Pass&) { MiniGame::SetSkipDialog(nullptr); });
    // Again, and away while the gear rolls.
    game.At(e2e::GameFrame(kStart + 302), EnterLevel("MGFullboard"));
    Clicks(game, kStart + 340, kStart + 346, 2);
    game.At(e2e::GameFrame(kStart + 346), [](e2e::Pass&) {
        MGFullboard* floor = Running();
        LogLine(std::string("probe: rolling [") + (floor && floor->GearMoving() ? "yes" : "no") + "]");
    });
    game.At(e2e::GameFrame(kStart + 347), EnterLevel("scene1"));
    game.At(e2e::GameFrame(kStart + 390), Report("puzzle"));
    game.At(e2e::GameFrame(kStart + 390), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kStart + 392);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGFullboard", "The gear has covered the floor.",
                                      "probe: puzzle [none]", "probe: MiniGameCompleted [0]", "Load Level Map MGFullboard",
                                      "probe: rolling [yes]", "Load Level Map scene1", "probe: puzzle [none]",
                                      "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The gear has covered the floor."), 1);
}

} // namespace
