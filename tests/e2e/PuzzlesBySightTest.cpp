// Every puzzle of the gallery played as a player plays it: the game in a
// real X11 window, its door clicked through the X server, the moves worked
// out from the frames the game draws, read with the shipped pictures and
// layout (never the running puzzle's pieces nor its stored solution), each
// click sent through the server at a player's pace, to the win and back to
// the gallery, where the puzzle counts as completed.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/XServer.h"

#include "app/SystemDebug.h"
#include "minigames/MiniGameManager.h"
#include "quest/Score.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Puzzles()
{
    std::vector<std::string> names;
    for (const MiniGameEntry& entry : MiniGameTable())
        names.push_back(entry.name);
    return names;
}

class PuzzlesBySight : public ::testing::TestWithParam<std::string> {};

TEST_P(PuzzlesBySight, PlayedFromItsGalleryDoorToItsWinByWhatTheScreenShows)
{
    const std::string level = GetParam();
    e2e::XServer x;
    if (!x.Start())
        GTEST_SKIP() << x.Why();
    e2e::Game game;
    game.PlayOn(x);
    game.maxGameFrames = 7000;
    const int seed = 5;
    e2e::SeededSolves solves { level, { seed } };
    // Back in the gallery: the puzzle's completion counted and its door
    // ticked (its player may not see the win: a puzzle that leaves as its
    // last move lands, or the stone memory, whose player plays round after
    // round until it leaves).
    solves.atEnd = [level](e2e::Pass&) {
        LMap* map = GameBoard::Instance()->gameMap.get();
        Node* tick = map ? map->GetNode("t_Tick_" + level) : nullptr;
        LogLine("probe: " + level + "_Completed [" + std::to_string(Score::Instance()->GetIndexValue(level + "_Completed"))
            + "] tick [" + (tick && tick->visible ? "shown" : "hidden") + "]");
    };
    e2e::SolveWithSeeds(game, solves);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_FALSE(run.forcedClose) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    EXPECT_EQ(e2e::CountLines(log, "stuck in"), 0) << run.Describe();
    EXPECT_TRUE(e2e::InOrder(log,
        { "Game: Click item: Door_" + level, "Load Level Map " + level, "Load Level Map PuzzleGallery",
            "probe: seed " + std::to_string(seed) + " back in the gallery",
            "probe: " + level + "_Completed [1] tick [shown]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "X input:"), 0) << run.Describe();
    e2e::ExpectNoWarnings(log);
    for (const char* what : { "start", "solved" })
        run.Frame(level + "_" + std::to_string(seed) + "_" + what).KeepAsPng("bysight_" + level + "_" + what);
}

INSTANTIATE_TEST_SUITE_P(Gallery, PuzzlesBySight, ::testing::ValuesIn(Puzzles()),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
