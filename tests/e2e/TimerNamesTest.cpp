// Names that game data gives its timers in the running demo: a quest
// counter named like the clock the puzzles keep ("MiniGameTimer") counts on
// a timer of its own. Before, it made that timer at start, the puzzle took
// it over, and the counter's restarts turned the puzzle's clock back every
// few tenths of a second: a solved puzzle waited for its completion time
// for ever and the player was stuck in it.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;

std::string Source(const std::string& relative) { return test::ReadFile(std::string(TV_SOURCE_DIR) + "/resources/" + relative); }

// A counter that runs from the start of the game, round after round: each
// round ends when its timer reaches 0.3 s and starts it again.
const char* const kCounters = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<Counters>\n"
                              "  <MiniGameTimer CounterID=\"MiniGameTimer\" Val=\"0\" minVal=\"-1\" maxVal=\"100\" "
                              "Active=\"1\">\n"
                              "    <Tasks ID=\"task\"><cTask counterID=\"MiniGameTimer\" taskID=\"updateTime\"/></Tasks>\n"
                              "    <Tasks ID=\"again\" min=\"3\" max=\"100\">\n"
                              "      <task taskID=\"debugMessage\" text=\"MiniGameTimer: a new round\"/>\n"
                              "      <task taskID=\"startCounter\" text=\"MiniGameTimer\"/>\n"
                              "    </Tasks>\n"
                              "  </MiniGameTimer>\n"
                              "</Counters>\n";

TEST(TimerNames, ACounterNamedLikeThePuzzlesClockLeavesItAlone)
{
    constexpr int kEnd = kPuzzleShown + 600;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    const std::string levels = Source("quitem/LevelList.xml");
    const std::string level = "<Level id=\"MGLightall\" ";
    const size_t at = levels.find(level);
    ASSERT_NE(at, std::string::npos);
    game.Box().WriteResource("quitem/LevelList.xml",
        std::string(levels).insert(at + level.size(), "itemCountersFile=\"resources/quitem/clock_counters.xml\" "));
    game.Box().WriteResource("quitem/clock_counters.xml", kCounters);

    game.At(e2e::GameFrame(kSceneShown), e2e::EnterLevel("MGLightall"));
    auto solver = e2e::PlayerFor("MGLightall");
    auto solved = std::make_shared<bool>(false);
    game.At(e2e::EveryGameFrame(), [solver, solved](e2e::Pass& pass) {
        if (pass.Frame() >= kPuzzleShown + 2 && !*solved)
            *solved = solver->Step(pass);
    });
    e2e::EndAfterLeavingThePuzzle(game, e2e::Report("MGLightall_Completed"));
    game.At(e2e::GameFrame(kEnd), e2e::Report("MGLightall_Completed"));
    game.CloseAtGameFrame(kEnd + 2);
    const e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGLightall", "Every lamp of the hatch is lit.",
                                      "Load Level Map PuzzleGallery", "probe: MGLightall_Completed [1]" }))
        << run.Describe();
    // The counter kept counting its rounds meanwhile.
    EXPECT_GE(e2e::CountLines(log, "MiniGameTimer: a new round"), 10) << run.Describe();
}

} // namespace
