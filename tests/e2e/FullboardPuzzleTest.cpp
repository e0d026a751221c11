// The gear floor in the running demo: entered through its gallery door,
// half covered by real clicks, rebuilt by the reset button, then covered
// by clicks worked out from the floor shown (a depth-first search); the
// completion runs once.
// A skip completes it without counting a solve; leaving while the gear
// rolls counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleScreen.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
#include "minigames/MGFullboard.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

using e2e::EnterLevel;

// The floor's board, the gear's marks and the puzzle's nodes.
std::optional<std::string> FloorProbes(const std::string& what)
{
    std::string text;
    MGFullboard* floor = e2e::RunningPuzzle<MGFullboard>();
    if (what == "board") {
        text = floor ? "open " + std::to_string(floor->Board().OpenCount()) + " chains "
                + std::to_string(floor->ChainCount()) + (floor->Board().Started() ? " started" : " waiting")
                     : "-";
    } else if (what == "marks") {
        // The faint gears left behind, each on a covered cell.
        int marks = 0, astray = 0;
        const e2e::ShippedNode* cell = e2e::Shipped("MGFullboard").Find("MGF_Cell");
        Node* templ = GameBoard::Instance()->gameMap->GetNode("MGF_Cell");
        Node* gear = GameBoard::Instance()->gameMap->GetNode("t_MGF_Gear");
        for (Node* node : GameBoard::Instance()->gameMap->AllNodes()) {
            if (!floor || !cell || !templ || !gear || node == gear || !node->visible || !node->registered
                || node->entity.transparency == 0 || node->GetSurface() != gear->GetSurface())
                continue;
            ++marks;
            const int c = int(std::lround((node->GetPosX() - float(cell->at.x)) / float(templ->GetWidth())));
            const int r = int(std::lround((node->GetPosY() - float(cell->at.y)) / float(templ->GetHeight())));
            const bool open = e2e::Shipped("MGFullboard").mg[size_t(std::clamp(r, 0, 4))].Attribute("elements")
                                  [size_t(std::clamp(c, 0, 4))]
                != '0';
            if (!CoverBoard::Inside(r, c) || !open || floor->Board().Open(r, c))
                ++astray;
        }
        text = std::to_string(marks) + " marks, " + std::to_string(astray) + " astray";
    } else if (what == "nodes") {
        // The level map's nodes on the puzzle's layers.
        MiniGameManager* manager = MiniGameManager::Peek();
        size_t count = 0;
        for (int layer = 4; layer <= 8 && manager && manager->map; ++layer)
            count += manager->map->GetLayer(layer).size();
        text = std::to_string(count);
    } else {
        return std::nullopt;
    }
    return text;
}

e2e::Action Report(const std::string& what) { return e2e::Report(what, FloorProbes); }

using e2e::ExpectNoWarnings;

TEST(FullboardPuzzle, HalfCoveredResetAndThenCoveredByClicksWorkedOutFromTheFloorShown)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("PuzzleGallery"));
    game.At(e2e::GameFrame(kGallery - 2), e2e::MoveDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kGallery), e2e::ClickDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kPuzzle), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzle), Report("board"));
    game.At(e2e::GameFrame(kPuzzle), Report("nodes"));
    // Four clicks, the reset button, then the whole floor.
    auto half = e2e::PlayerFor("MGFullboard");
    half->stopAt = 4;
    half->capture = "fullboard_";
    auto whole = e2e::PlayerFor("MGFullboard");
    whole->capture = "fullboard_whole_";
    auto reset = std::make_shared<int>(0);
    game.At(e2e::EveryGameFrame(), [half, whole, reset](e2e::Pass& pass) {
        if (pass.Frame() <= kPuzzle || !e2e::RunningPuzzle<MGFullboard>())
            return;
        if (!half->halted) {
            half->Step(pass);
            return;
        }
        const int step = (*reset)++;
        if (step == 0) {
            Report("board")(pass);
            Report("marks")(pass);
            Report("nodes")(pass);
            pass.Capture("half");
        } else if (step == 1) {
            e2e::MoveDesign(kResetX, kResetY)(pass);
        } else if (step == 3) {
            e2e::ClickDesign(kResetX, kResetY)(pass);
        } else if (step == 7) {
            Report("board")(pass);
            Report("nodes")(pass);
        } else if (step > 7) {
            whole->Step(pass);
        }
    });
    auto probes = [](e2e::Pass& pass) {
        Report("puzzle")(pass);
        Report("MGFullboard_Completed")(pass);
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(2000), probes);
    game.CloseAtGameFrame(2002);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map PuzzleGallery", "Load Level Map MGFullboard",
                                      "probe: puzzle [MGFullboard]", "probe: board [open 23 chains 0 waiting]",
                                      "probe: MGFullboard plan [", " started]", " astray]",
                                      "probe: board [open 23 chains 0 waiting]", "probe: MGFullboard plan [",
                                      "The gear has covered the floor.",
                                      "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGFullboard_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The gear has covered the floor."), 1);
    EXPECT_EQ(e2e::CountLines(log, "probe: MGFullboard no effect"), 0);
    // Four clicks: the start and three moves left marks on the cells the
    // gear came over, none elsewhere (at least one a move).
    const int marks = e2e::FindLine(log, "probe: marks [");
    ASSERT_GE(marks, 0);
    EXPECT_NE(log[size_t(marks)].find(" 0 astray]"), std::string::npos) << log[size_t(marks)];
    EXPECT_EQ(log[size_t(marks)].find("probe: marks [0 marks") , std::string::npos) << log[size_t(marks)];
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
    for (const char* name :
        { "fullboard_start", "half", "fullboard_whole_start", "fullboard_whole_mid", "fullboard_whole_solved" }) {
        e2e::Image frame = run.Frame(name);
        EXPECT_FALSE(frame.Empty()) << name << "\n" << run.Describe();
        frame.KeepAsPng(std::string(name) == "half" ? "fullboard_half" : name);
    }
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
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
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
    auto player = e2e::PlayerFor("MGFullboard");
    auto left = std::make_shared<int>(0);
    game.At(e2e::EveryGameFrame(), [player, left](e2e::Pass& pass) {
        if (pass.Frame() <= kStart + 310)
            return;
        if (*left == 0) {
            MGFullboard* floor = e2e::RunningPuzzle<MGFullboard>();
            if (floor && floor->GearMoving()) {
                LogLine("probe: rolling [yes]");
                EnterLevel("scene1")(pass);
                *left = pass.Frame();
            } else {
                player->Step(pass);
            }
        } else if (pass.Frame() == *left + 43) {
            Report("puzzle")(pass);
            Report("MiniGameCompleted")(pass);
        } else if (pass.Frame() == *left + 45) {
            pass.Close();
        }
    });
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
