// The valves in the running demo: real clicks overshoot 40 (steam, the
// lever blows and every valve goes back), then turn the one setting that
// rests on 40; the completion task runs once and leads back to the
// gallery. Leaving while the lever is down counts nothing, and the puzzle
// starts afresh when entered again.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "menus/Score.h"
#include "minigames/MGValves.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;
constexpr int kValveY = 560;
int ValveX(int valve) { return 512 + (valve - 2) * 200; }

MGValves* RunningValves()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGValves*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

void Probe(const std::string& what)
{
    std::string text;
    if (what == "puzzle") {
        text = e2e::RunningPuzzleName();
    } else if (what == "valves") {
        MGValves* game = RunningValves();
        text = game ? std::to_string(game->Position(0)) + std::to_string(game->Position(1))
                + std::to_string(game->Position(2)) + " lever " + (game->LeverPulled() ? "down" : "up")
                + " reading " + std::to_string(game->Reading())
                     : "-";
    } else {
        text = std::to_string(Score::Instance()->GetIndexValue(what));
    }
    LogLine("probe: " + what + " [" + text + "]");
}

// Steps run one after another: a click on a valve (1-3) moves the mouse
// there and clicks two frames later; 0 waits for the lever to blow and come
// back up with the needle at rest.
struct Clicker {
    std::vector<int> steps;
    size_t next = 0;
    int phase = 0;
};

void ClickStep(Clicker& clicker, e2e::Pass& pass)
{
    MGValves* game = RunningValves();
    if (!game || clicker.next >= clicker.steps.size())
        return;
    const int step = clicker.steps[clicker.next];
    const bool resting = game->NeedleAngle() == game->NeedleTarget();
    if (step == 0) {
        if (clicker.phase == 0 && game->LeverPulled()) {
            clicker.phase = 1;
            Probe("valves");
            pass.Capture("blown");
        } else if (clicker.phase == 1 && !game->LeverPulled() && resting) {
            clicker.phase = 0;
            ++clicker.next;
            Probe("valves");
        }
        return;
    }
    if (clicker.phase == 0) {
        e2e::MoveDesign(ValveX(step), kValveY)(pass);
        clicker.phase = 1;
    } else if (clicker.phase == 1) {
        clicker.phase = 2;
    } else {
        e2e::ClickDesign(ValveX(step), kValveY)(pass);
        clicker.phase = 0;
        ++clicker.next;
    }
}

using e2e::ExpectNoWarnings;

TEST(ValvesPuzzle, AnOvershootBlowsTheLeverThenFortySolvesIt)
{
    constexpr int kEnd = kPuzzleShown + 900;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGValves"));
    game.At(e2e::GameFrame(kPuzzleShown), [](e2e::Pass& pass) {
        Probe("puzzle");
        Probe("valves");
        pass.Capture("start");
    });
    // 24 + 21 + 2 = 47: steam and the blow-off; then 21 + 0 + 19 = 40.
    auto clicker = std::make_shared<Clicker>();
    clicker->steps = { 2, 2, 2, 1, 1, 1, 0, 1, 1, 1, 3, 3, 3 };
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [clicker](e2e::Pass& pass) {
            MGValves* valves = RunningValves();
            if (valves && valves->SteamOn()) {
                static bool said = false;
                if (!said) {
                    said = true;
                    Probe("valves");
                    LogLine("probe: steam");
                }
            }
            if (valves && valves->Solved()) {
                static bool said = false;
                if (!said) {
                    said = true;
                    Probe("valves");
                    LogLine("probe: solved");
                    pass.Capture("solved");
                }
                return;
            }
            ClickStep(*clicker, pass);
        });
    game.At(e2e::GameFrame(kEnd), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGValves_Completed");
    });
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGValves", "probe: puzzle [MGValves]",
                                      "probe: valves [000 lever up reading 2]", "probe: steam",
                                      "probe: valves [000 lever down", "probe: valves [000 lever up reading 0]",
                                      "probe: valves [303 lever up reading 40]", "probe: solved",
                                      "The boiler's gauge stands on 40.", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGValves_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The boiler's gauge stands on 40."), 1);
    ExpectNoWarnings(log);
    for (const char* name : { "start", "blown", "solved" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("valves_") + name);
    }
}

TEST(ValvesPuzzle, LeavingWhileTheLeverIsDownCountsNothingAndItStartsAfresh)
{
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGValves"));
    auto clicker = std::make_shared<Clicker>();
    clicker->steps = { 2, 2, 2, 1, 1, 1, 0 };
    auto left = std::make_shared<bool>(false);
    for (int f = kPuzzleShown + 1; f < kPuzzleShown + 400; ++f)
        game.At(e2e::GameFrame(f), [clicker, left](e2e::Pass& pass) {
            MGValves* valves = RunningValves();
            if (*left || !valves)
                return;
            if (valves->LeverPulled()) {
                *left = true;
                Probe("valves");
                EnterLevel("PuzzleGallery")(pass);
                return;
            }
            ClickStep(*clicker, pass);
        });
    game.At(e2e::GameFrame(kPuzzleShown + 420), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGValves_Completed");
        Probe("MiniGameCompleted");
    });
    game.At(e2e::GameFrame(kPuzzleShown + 422), EnterLevel("MGValves"));
    game.At(e2e::GameFrame(kPuzzleShown + 470), [](e2e::Pass&) { Probe("valves"); });
    game.CloseAtGameFrame(kPuzzleShown + 472);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: valves [000 lever down", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGValves_Completed [0]",
                                      "probe: MiniGameCompleted [0]", "Load Level Map MGValves",
                                      "probe: valves [000 lever up reading 2]" }))
        << run.Describe();
    ExpectNoWarnings(log);
}

} // namespace
