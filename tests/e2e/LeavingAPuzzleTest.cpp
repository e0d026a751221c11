// Leaving a solved puzzle as a player does: the book pairs solved by their
// clicks in a real window, the maps loaded in the background. The puzzle
// shows its win, the cover fades over it and the gallery comes in under
// the cover; the gallery's windows (its item bar, back button, task list)
// never show over the puzzle, neither during the win nor as it fades.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/Sight.h"
#include "tests/e2e/XServer.h"

#include "app/SystemDebug.h"
#include "quest/QULevelManager.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The windows of a quest level that the puzzle's frame does not have.
const std::vector<std::string> kQuestWindows = { "Inventory", "static", "decor", "TasksList", "Notes" };

std::string ShownQuestWindows()
{
    std::string shown;
    for (const std::string& name : kQuestWindows)
        if (WindowShown(name))
            shown += " " + name;
    return shown;
}

TEST(LeavingAPuzzle, TheGallerysWindowsComeOnlyWithTheGalleryNotOverThePuzzle)
{
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    e2e::Game game;
    game.PlayOn(x);
    game.levelLoadsAtOnce = false;
    game.maxGameFrames = 7000;
    const std::string level = "MGColors";
    struct Watch {
        int solvedAt = -1;
        int captures = 0;
    };
    auto watch = std::make_shared<Watch>();
    e2e::SeededSolves solves { level, { 5 } };
    solves.onSolved = [watch](e2e::Pass& pass) { watch->solvedAt = pass.Frame(); };
    // From the win until the gallery is entered: every pass says which of
    // the gallery's windows show, and every fifth pass's frame is kept.
    game.At(e2e::EveryGameFrame(), [watch, level](e2e::Pass& pass) {
        if (watch->solvedAt < 0 || QULevelManager::Instance()->currentLevelId != level)
            return;
        const std::string shown = ShownQuestWindows();
        if (!shown.empty())
            LogLine("probe: over the puzzle" + shown);
        if ((pass.Frame() - watch->solvedAt) % 5 == 0)
            pass.Capture("leaving_" + std::to_string(watch->captures++));
    });
    e2e::SolveWithSeeds(game, solves);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    ASSERT_TRUE(e2e::InOrder(log,
        { "Load Level Map " + level, "probe: seed 5 solved " + level, "Load Level Map PuzzleGallery",
            "probe: seed 5 back in the gallery" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "probe: over the puzzle"), 0) << run.Describe();
    // What the player sees: where the gallery's item bar stands the win
    // and the fading puzzle show what the solved board showed there, only
    // darker; the bar's frame would draw light lines across it.
    const e2e::Image solved = run.Frame(level + "_5_solved");
    ASSERT_FALSE(solved.Empty()) << run.Describe();
    const e2e::Box bar { 352, 672, 672, 768 };
    const std::array<int, 3> before = e2e::MeanColour(solved, bar);
    int looked = 0;
    for (int i = 0; i < 200; ++i) {
        const e2e::Image frame = run.Frame("leaving_" + std::to_string(i));
        if (frame.Empty())
            break;
        ++looked;
        const std::array<int, 3> now = e2e::MeanColour(frame, bar);
        for (size_t c = 0; c < 3; ++c)
            EXPECT_LE(now[c], before[c] + 6) << "leaving frame " << i << " channel " << c;
        if (i == 4)
            frame.KeepAsPng("leaving_" + level + "_win");
    }
    EXPECT_GT(looked, 10);
}

} // namespace
