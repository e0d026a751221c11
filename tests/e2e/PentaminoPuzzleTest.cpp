// The pentomino board in the running demo: entered through its gallery
// door, the twelve figures are dragged by real input into the cross's one
// tiling and the completion runs once. A press released without a drag
// leaves the board as it was. Leaving in the middle of a drag counts
// nothing, the next entry starts afresh, and a skip lays the figures in
// the cross.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "menus/Score.h"
#include "minigames/MGPentamino.h"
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
// The gallery's door of the pentominoes: the third of the fourth row.
constexpr int kDoorX = 152 + 180 * 2, kDoorY = 150 + 148 * 3;

MGPentamino* Running()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGPentamino*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

e2e::Action Report(const std::string& what)
{
    return [what](e2e::Pass&) {
        std::string text;
        MGPentamino* game = Running();
        if (what == "puzzle") {
            text = e2e::RunningPuzzleName();
        } else if (what == "board") {
            if (game) {
                int placed = 0;
                for (int n = 1; n <= 12; ++n)
                    placed += game->FigureAt(n) && !game->FigureAt(n)->held.empty() ? 1 : 0;
                text = std::to_string(game->Board().FreeCount()) + " free, " + std::to_string(placed) + " placed"
                    + (game->Held() ? ", one held" : "");
            } else {
                text = "-";
            }
        } else if (what == "figure 8") {
            Node* item = game && game->FigureAt(8) ? game->FigureAt(8)->Item() : nullptr;
            text = item ? std::to_string(int(item->GetPosX())) + "," + std::to_string(int(item->GetPosY())) : "-";
        } else {
            text = std::to_string(Score::Instance()->GetIndexValue(what));
        }
        LogLine("probe: " + what + " [" + text + "]");
    };
}

using e2e::ExpectNoWarnings;

TEST(PentaminoPuzzle, RealDragsFillTheCrossFromTheGallery)
{
    constexpr int kDrags = kPuzzle + 10;
    constexpr int kDone = kDrags + 12 * 5 + 4;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("PuzzleGallery"));
    game.At(e2e::GameFrame(kGallery - 2), e2e::MoveDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kGallery), e2e::ClickDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kPuzzle), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzle), Report("board"));
    game.At(e2e::GameFrame(kPuzzle), Report("figure 8"));
    game.At(e2e::GameFrame(kPuzzle), e2e::Capture("start"));
    // A click on the long bar (press and release, no drag) leaves it lying.
    game.At(e2e::GameFrame(kPuzzle + 2), e2e::MoveDesign(18 + 22, 40 + 100));
    game.At(e2e::GameFrame(kPuzzle + 4), e2e::ClickDesign(18 + 22, 40 + 100));
    game.At(e2e::GameFrame(kPuzzle + 6), Report("board"));
    game.At(e2e::GameFrame(kPuzzle + 6), Report("figure 8"));
    // With the interface up, as a player has it: every figure can be taken.
    auto dragger = std::make_shared<e2e::PentaminoSolver>();
    for (int f = kDrags; f < kDone; ++f)
        game.At(e2e::GameFrame(f), [dragger](e2e::Pass& pass) { dragger->Step(pass); });
    // Eleven placed: the last figure is held on its way.
    game.At(e2e::GameFrame(kDrags + 11 * 5 + 3), Report("board"));
    game.At(e2e::GameFrame(kDone), Report("board"));
    game.At(e2e::GameFrame(kDone), e2e::Capture("filled"));
    auto probes = [](e2e::Pass& pass) {
        Report("puzzle")(pass);
        Report("MGPentamino_Completed")(pass);
        Report("MiniGameCompleted")(pass);
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kDone + 250), probes);
    game.CloseAtGameFrame(kDone + 252);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map PuzzleGallery", "Load Level Map MGPentamino",
                                      "probe: puzzle [MGPentamino]", "probe: board [60 free, 0 placed]",
                                      "probe: figure 8 [18,18]", "probe: board [60 free, 0 placed]",
                                      "probe: figure 8 [18,18]", "probe: board [5 free, 11 placed, one held]",
                                      "The cross is filled.", "probe: board [0 free, 12 placed]",
                                      "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGPentamino_Completed [1]", "probe: MiniGameCompleted [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The cross is filled."), 1);
    ExpectNoWarnings(log);
    e2e::Image start = run.Frame("start");
    e2e::Image filled = run.Frame("filled");
    ASSERT_FALSE(start.Empty() || filled.Empty());
    start.KeepAsPng("pentamino_start");
    filled.KeepAsPng("pentamino_filled");
    // The top arm's first slot: bare wood at the start, the T's colour
    // once filled; the long bar's place beside the board empty then.
    EXPECT_TRUE(e2e::Near(start.AtDesign(446 + 22, 142 + 30), { 150, 112, 70 }, 40));
    EXPECT_TRUE(e2e::Near(filled.AtDesign(446 + 2 * 44 + 14, 142 + 34), { 70, 170, 170 }, 40));
    EXPECT_TRUE(e2e::Near(start.AtDesign(18 + 30, 40 + 130), { 140, 90, 190 }, 40));
    EXPECT_FALSE(e2e::Near(filled.AtDesign(18 + 30, 40 + 130), { 140, 90, 190 }, 40));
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

TEST(PentaminoPuzzle, LeavingMidDragCountsNothingAndTheSkipLaysTheFiguresInTheCross)
{
    constexpr int kStart = kSceneShown + 40;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGPentamino"));
    // Two figures placed, the third pressed and dragged half way.
    auto dragger = std::make_shared<e2e::PentaminoSolver>();
    dragger->last = 3;
    for (int f = kStart; f < kStart + 14; ++f)
        game.At(e2e::GameFrame(f), [dragger](e2e::Pass& pass) { dragger->Step(pass); });
    game.At(e2e::GameFrame(kStart + 14), Report("board"));
    game.At(e2e::GameFrame(kStart + 14), EnterLevel("scene1"));
    game.At(e2e::GameFrame(kStart + 18), [](e2e::Pass& pass) { e2e::ReleaseDesign(600, 600)(pass); });
    game.At(e2e::GameFrame(kStart + 40), Report("puzzle"));
    game.At(e2e::GameFrame(kStart + 40), EnterLevel("MGPentamino"));
    game.At(e2e::GameFrame(kStart + 80), Report("board"));
    game.At(e2e::GameFrame(kStart + 80), Report("figure 8"));
    game.At(e2e::GameFrame(kStart + 82), [](e2e::Pass&) {
        static YesDialog yes;
        MiniGame::SetSkipDialog(&yes);
    });
    game.At(e2e::GameFrame(kStart + 86), Report("figure 8"));
    game.At(e2e::GameFrame(kStart + 86), e2e::Capture("skipped"));
    game.At(e2e::GameFrame(kStart + 300), Report("puzzle"));
    game.At(e2e::GameFrame(kStart + 300), Report("MGPentamino_Completed"));
    game.At(e2e::GameFrame(kStart + 300), Report("MiniGameCompleted"));
    game.CloseAtGameFrame(kStart + 302);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGPentamino", "probe: board [50 free, 2 placed, one held]",
                                      "Load Level Map scene1", "probe: puzzle [none]", "Load Level Map MGPentamino",
                                      "probe: board [60 free, 0 placed]", "probe: figure 8 [18,18]",
                                      "probe: figure 8 [534,186]", "The cross is filled.", "probe: puzzle [none]",
                                      "probe: MGPentamino_Completed [0]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The cross is filled."), 1);
    e2e::Image skipped = run.Frame("skipped");
    ASSERT_FALSE(skipped.Empty());
    skipped.KeepAsPng("pentamino_skipped");
}

} // namespace
