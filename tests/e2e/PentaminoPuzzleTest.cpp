// The pentomino board in the running demo: entered through its gallery
// door, the twelve figures are dragged by real input from where they are
// drawn into the places of the shipped map's tiling, and the completion
// runs once. A press released without a drag
// leaves the board as it was. Leaving in the middle of a drag counts
// nothing, the next entry starts afresh, and a skip lays the figures in
// the cross.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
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
// The middle of the long bar (figure 8, its corner at 184,220).
constexpr int kBarX = 184 + 22, kBarY = 220 + 110;

using e2e::EnterLevel;

// The board's free cells and placed figures, and where figure 8 lies.
std::optional<std::string> PentaminoProbes(const std::string& what)
{
    MGPentamino* game = e2e::RunningPuzzle<MGPentamino>();
    if (what == "board") {
        if (!game)
            return "-";
        int placed = 0;
        for (int n = 1; n <= 12; ++n)
            placed += game->FigureAt(n) && !game->FigureAt(n)->held.empty() ? 1 : 0;
        return std::to_string(game->Board().FreeCount()) + " free, " + std::to_string(placed) + " placed"
            + (game->Held() ? ", one held" : "");
    }
    if (what == "figure 8") {
        Node* item = game && game->FigureAt(8) ? game->FigureAt(8)->Item() : nullptr;
        return item ? std::to_string(int(item->GetPosX())) + "," + std::to_string(int(item->GetPosY())) : "-";
    }
    return std::nullopt;
}

e2e::Action Report(const std::string& what) { return e2e::Report(what, PentaminoProbes); }

using e2e::ExpectNoWarnings;

TEST(PentaminoPuzzle, RealDragsFillTheCrossFromTheGallery)
{
    constexpr int kDrags = kPuzzle + 10;
    constexpr int kEnd = kDrags + 1200;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("PuzzleGallery"));
    game.At(e2e::GameFrame(kGallery - 2), e2e::MoveDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kGallery), e2e::ClickDesign(kDoorX, kDoorY));
    game.At(e2e::GameFrame(kPuzzle), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzle), Report("board"));
    game.At(e2e::GameFrame(kPuzzle), Report("figure 8"));
    game.At(e2e::GameFrame(kPuzzle), e2e::Capture("start"));
    // A click on the long bar (press and release, no drag) leaves it lying.
    game.At(e2e::GameFrame(kPuzzle + 2), e2e::MoveDesign(kBarX, kBarY));
    game.At(e2e::GameFrame(kPuzzle + 4), e2e::ClickDesign(kBarX, kBarY));
    game.At(e2e::GameFrame(kPuzzle + 6), Report("board"));
    game.At(e2e::GameFrame(kPuzzle + 6), Report("figure 8"));
    // The pointer is left on the bar, which glows under it: the player puts
    // its hand aside before it looks. With the interface up, as a player
    // has it: every figure can be taken.
    // Eleven placed: the last figure is held on its way; then filled.
    auto dragger = e2e::PlayerFor("MGPentamino");
    dragger->capture = "pentamino_";
    auto said = std::make_shared<int>(0);
    for (int f = kDrags; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [dragger, said](e2e::Pass& pass) {
            if (*said == 2)
                return;
            // The cross filled: the frame before the puzzle goes.
            MGPentamino* game = e2e::RunningPuzzle<MGPentamino>();
            if (game && game->Solved()) {
                *said = 2;
                Report("board")(pass);
                pass.Capture("filled");
                return;
            }
            dragger->Step(pass);
            if (*said == 0 && dragger->moves == 11 && dragger->GesturesPlayed() == 3) {
                *said = 1;
                Report("board")(pass);
            }
        });
    auto probes = [](e2e::Pass& pass) {
        Report("puzzle")(pass);
        Report("MGPentamino_Completed")(pass);
        Report("MiniGameCompleted")(pass);
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kEnd), probes);
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map PuzzleGallery", "Load Level Map MGPentamino",
                                      "probe: puzzle [MGPentamino]", "probe: board [60 free, 0 placed]",
                                      "probe: figure 8 [184,220]", "probe: board [60 free, 0 placed]",
                                      "probe: figure 8 [184,220]", "probe: board [5 free, 11 placed, one held]",
                                      "The cross is filled.", "probe: board [0 free, 12 placed]",
                                      "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGPentamino_Completed [1]", "probe: MiniGameCompleted [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The cross is filled."), 1);
    EXPECT_EQ(e2e::CountLines(log, "probe: MGPentamino no effect"), 0);
    ExpectNoWarnings(log);
    for (const char* name : { "pentamino_mid" }) {
        e2e::Image frame = run.Frame(name);
        EXPECT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(name);
    }
    e2e::Image start = run.Frame("start");
    e2e::Image filled = run.Frame("filled");
    ASSERT_FALSE(start.Empty() || filled.Empty());
    start.KeepAsPng("pentamino_start");
    filled.KeepAsPng("pentamino_filled");
    // The top arm's first slot: bare wood at the start, the T's colour
    // once filled; the long bar's place beside the board empty then.
    EXPECT_TRUE(e2e::Near(start.AtDesign(446 + 22, 142 + 30), { 150, 112, 70 }, 40));
    EXPECT_TRUE(e2e::Near(filled.AtDesign(446 + 2 * 44 + 14, 142 + 34), { 70, 170, 170 }, 40));
    EXPECT_TRUE(e2e::Near(start.AtDesign(184 + 30, 220 + 130), { 140, 90, 190 }, 40));
    EXPECT_FALSE(e2e::Near(filled.AtDesign(184 + 30, 220 + 130), { 140, 90, 190 }, 40));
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
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGPentamino"));
    // Two figures placed, the third pressed and dragged half way.
    auto dragger = e2e::PlayerFor("MGPentamino");
    dragger->stopAt = 2;
    dragger->stopMidMove = 3;
    auto left = std::make_shared<int>(0);
    game.At(e2e::EveryGameFrame(), [dragger, left](e2e::Pass& pass) {
        if (pass.Frame() < kStart)
            return;
        if (*left == 0) {
            dragger->Step(pass);
            if (dragger->halted) {
                *left = pass.Frame();
                Report("board")(pass);
                EnterLevel("scene1")(pass);
            }
            return;
        }
        const int after = pass.Frame() - *left;
        if (after == 4) {
            e2e::ReleaseDesign(600, 600)(pass);
        } else if (after == 26) {
            Report("puzzle")(pass);
            EnterLevel("MGPentamino")(pass);
        } else if (after == 66) {
            Report("board")(pass);
            Report("figure 8")(pass);
        } else if (after == 68) {
            static YesDialog yes;
            MiniGame::SetSkipDialog(&yes);
        } else if (after == 72) {
            Report("figure 8")(pass);
            pass.Capture("skipped");
        } else if (after == 436) {
            Report("puzzle")(pass);
            Report("MGPentamino_Completed")(pass);
            Report("MiniGameCompleted")(pass);
        } else if (after == 438) {
            pass.Close();
        }
    });
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGPentamino", "probe: board [50 free, 2 placed, one held]",
                                      "Load Level Map scene1", "probe: puzzle [none]", "Load Level Map MGPentamino",
                                      "probe: board [60 free, 0 placed]", "probe: figure 8 [184,220]",
                                      "probe: figure 8 [534,186]", "The cross is filled.", "probe: puzzle [none]",
                                      "probe: MGPentamino_Completed [0]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The cross is filled."), 1);
    e2e::Image skipped = run.Frame("skipped");
    ASSERT_FALSE(skipped.Empty());
    skipped.KeepAsPng("pentamino_skipped");
}

} // namespace
