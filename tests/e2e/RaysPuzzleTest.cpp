// The rays and lenses puzzle in the running demo: a solver drags the
// movable lenses with real presses, moves and releases onto their solved
// places, two rounds with the fade between them; a skip during the fade
// shows the solution of the pieces on the board, fully opaque.
#include "tests/e2e/GameHarness.h"

#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "menus/Score.h"
#include "minigames/MGRaysropes.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr int kSceneShown = 30;

MGRaysropes* RunningRays()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGRaysropes*>(manager->Running()) : nullptr;
}

e2e::Action EnterRays()
{
    return [](e2e::Pass&) {
        VarDB::Instance()->SetInt("MGRandomSeed", 35);
        QUTask task;
        task.taskID = "loadLevel";
        task.text = "MGRaysropes";
        QUItemManager::Instance()->RunEffectTask(task, false);
    };
}

e2e::Action Report(const std::string& what)
{
    return [what](e2e::Pass&) {
        std::string text;
        MGRaysropes* rays = RunningRays();
        if (what == "puzzle") {
            MiniGameManager* manager = MiniGameManager::Peek();
            text = manager && manager->Running() ? manager->ActiveName() : "none";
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

// Drags one lens at a time onto its solved place: the cursor onto it, a
// press, a first move that starts the drag, a move by the whole way, a release there.
struct DragSolver {
    int phase = 0;
    int fromX = 0, fromY = 0, toX = 0, toY = 0;
    int drags = 0;
};

void SolveStep(DragSolver& solver, e2e::Pass& pass)
{
    MGRaysropes* rays = RunningRays();
    if (!rays || !rays->mDragEnabled || rays->RoundChangeRunning())
        return;
    switch (solver.phase) {
    case 0: {
        for (int lens = 0; lens < int(rays->Round().movable.size()); ++lens) {
            Node* node = rays->LensNode(lens);
            const LensPoint to = rays->SolutionOf(lens);
            // Within a few pixels lights the same (the lens radius is 20).
            if (!node || (std::abs(node->GetPosX() - float(to.x)) < 6.0f && std::abs(node->GetPosY() - float(to.y)) < 6.0f))
                continue;
            solver.fromX = int(node->GetPosX());
            solver.fromY = int(node->GetPosY());
            solver.toX = to.x;
            solver.toY = to.y;
            e2e::MoveDesign(solver.fromX, solver.fromY)(pass);
            solver.phase = 1;
            return;
        }
        return;
    }
    case 1:
        // The press comes a frame after the cursor arrived: the play
        // cursor's hit area follows the mouse a frame late.
        e2e::PressDesign(solver.fromX, solver.fromY)(pass);
        solver.phase = 2;
        return;
    case 2:
        e2e::MoveDesign(solver.fromX + 3, solver.fromY)(pass);
        solver.phase = 3;
        return;
    case 3:
        e2e::MoveDesign(solver.toX + 3, solver.toY)(pass);
        solver.phase = 4;
        return;
    default:
        e2e::ReleaseDesign(solver.toX + 3, solver.toY)(pass);
        ++solver.drags;
        solver.phase = 0;
        return;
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

TEST(RaysPuzzle, TwoRoundsSolvedByDragsWithTheFadeBetweenThem)
{
    constexpr int kPuzzleShown = kSceneShown + 40;
    constexpr int kEnd = kPuzzleShown + 600;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterRays());
    game.At(e2e::GameFrame(kPuzzleShown), Report("puzzle"));
    game.At(e2e::GameFrame(kPuzzleShown), Report("round"));
    game.At(e2e::GameFrame(kPuzzleShown), e2e::Capture("scattered"));
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [](e2e::Pass& pass) {
            static DragSolver solver;
            static int fadeFrames = 0;
            static size_t lastRound = 0;
            MGRaysropes* rays = RunningRays();
            if (!rays)
                return;
            if (rays->RoundChangeRunning()) {
                // 200 ms into the fade out: the pieces are half gone.
                if (++fadeFrames == 10) {
                    const auto [low, high] = PiecesAlpha(*rays);
                    LogLine("probe: fading [" + std::string(low > 0 && high < 255 ? "partly" : "no") + "]");
                    pass.Capture("fade");
                }
                return;
            }
            if (rays->ShownRound() != lastRound) {
                lastRound = rays->ShownRound();
                const auto [low, high] = PiecesAlpha(*rays);
                LogLine("probe: round [" + std::to_string(lastRound + 1) + "] alpha [" + std::to_string(low) + "]");
                pass.Capture("round2");
            }
            if (!rays->mDragEnabled) {
                static bool said = false;
                if (!said) {
                    said = true;
                    LogLine("probe: all rounds lit after " + std::to_string(solver.drags) + " drags");
                    pass.Capture("lit");
                }
                return;
            }
            SolveStep(solver, pass);
        });
    game.At(e2e::GameFrame(kEnd), Report("puzzle"));
    game.At(e2e::GameFrame(kEnd), Report("MGRaysropes_Completed"));
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGRaysropes", "probe: puzzle [MGRaysropes]", "probe: round [1]",
                                      "probe: fading [partly]", "probe: round [2] alpha [255]",
                                      "probe: all rounds lit after", "Every lens of the observatory is lit.",
                                      "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGRaysropes_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Every lens of the observatory is lit."), 1);
    for (const std::string& line : log)
        if (line.find("!Warning") != std::string::npos && line.find("scripts/demo.lua") == std::string::npos
            && line.find("WindowMiniGameDialog") == std::string::npos)
            ADD_FAILURE() << line;

    for (const char* name : { "scattered", "fade", "round2", "lit" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("rays_") + name);
    }
    // Halfway through the fade a lit target of the first round is dimmer
    // than a lit target of the second at full strength.
    e2e::Image fade = run.Frame("fade");
    e2e::Image lit = run.Frame("lit");
    EXPECT_LT(e2e::Brightness(fade.AtDesign(400, 300)) + 20, e2e::Brightness(lit.AtDesign(356, 380)));
}

TEST(RaysPuzzle, ASkipDuringTheFadeShowsTheBoardsOwnSolutionFullyOpaque)
{
    constexpr int kPuzzleShown = kSceneShown + 40;
    constexpr int kEnd = kPuzzleShown + 400;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterRays());
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [](e2e::Pass& pass) {
            static DragSolver solver;
            static int fadeFrames = 0;
            static YesDialog yes;
            static int afterSkip = -1;
            MGRaysropes* rays = RunningRays();
            if (!rays)
                return;
            if (afterSkip >= 0) {
                if (++afterSkip == 5) {
                    const auto [low, high] = PiecesAlpha(*rays);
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
            if (rays->RoundChangeRunning()) {
                if (++fadeFrames == 12) {
                    const auto [low, high] = PiecesAlpha(*rays);
                    LogLine("probe: skip at alpha [" + std::to_string(low) + "]");
                    MiniGame::SetSkipDialog(&yes);
                    afterSkip = 0;
                }
                return;
            }
            SolveStep(solver, pass);
        });
    game.At(e2e::GameFrame(kEnd), Report("puzzle"));
    game.At(e2e::GameFrame(kEnd), Report("MGRaysropes_Completed"));
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGRaysropes", "probe: skip at alpha",
                                      "probe: after the skip round [1] alpha [255..255] placed [yes]",
                                      "Every lens of the observatory is lit.", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGRaysropes_Completed [0]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Every lens of the observatory is lit."), 1);
    e2e::Image skipped = run.Frame("skipped");
    ASSERT_FALSE(skipped.Empty());
    skipped.KeepAsPng("rays_skipped_in_the_fade");
}

} // namespace
