// The ring fountain in the running demo: real clicks (left forward, right
// back) worked out from the rings' angles and the dark symbols turn the
// rings through the settings of all six symbols; each
// symbol completes once, the completion task runs once and leads back to
// the gallery. (Leaving while a ring turns: PuzzleRunsTest.cpp.)
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
#include "minigames/MGFontain.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;

using e2e::EnterLevel;
using e2e::ExpectNoWarnings;
using e2e::Probe;

TEST(FountainPuzzle, RealClicksTurnTheRingsUntilEverySymbolShines)
{
    constexpr int kEnd = kPuzzleShown + 1500;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGFontain"));
    game.At(e2e::GameFrame(kPuzzleShown), [](e2e::Pass& pass) {
        Probe("puzzle");
        Probe("symbols");
        pass.Capture("start");
    });
    // The settings as the puzzle is documented (the players' own run reads
    // them off the keys beside the symbols).
    auto turner = e2e::FountainByTheBook();
    turner->capture = "fountain_";
    auto said = std::make_shared<int>(0);
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [turner, said](e2e::Pass& pass) {
            MGFontain* fountain = e2e::RunningPuzzle<MGFontain>();
            if (!fountain)
                return;
            if (fountain->Rules().Solved()) {
                // Solved completes at once: the frame as the last flight starts.
                if (++*said == 1) {
                    LogLine("probe: solved after " + std::to_string(turner->moves) + " turns");
                    pass.Capture("solved");
                }
                return;
            }
            turner->Step(pass);
        });
    auto probes = [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGFontain_Completed");
        Probe("MiniGameCompleted");
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kEnd), probes);
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGFontain", "probe: puzzle [MGFontain]", "probe: symbols [......]",
                                      "probe: solved after", "The fountain's six symbols shine.",
                                      "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGFontain_Completed [1]", "probe: MiniGameCompleted [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The fountain's six symbols shine."), 1);
    // A press while a symbol's spark flies does not turn its ring, by the
    // puzzle's rules; the player, which reads the rings off the screen,
    // does not tell that spark from a board at rest and presses again, so
    // presses without effect are not counted here.
    ExpectNoWarnings(log);
    for (const char* name : { "start", "fountain_start", "fountain_mid", "solved" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string(name).rfind("fountain_", 0) == 0 ? std::string(name) : std::string("fountain_") + name);
    }
}

} // namespace
