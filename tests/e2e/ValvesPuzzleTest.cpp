// The valves in the running demo: real clicks overshoot 40 (steam, the
// lever blows and every valve goes back), then turn the one setting that
// rests on 40, worked out from the valves shown and the shipped
// pressures; the completion task runs once and leads back to the
// gallery. Leaving while the lever is down counts nothing, and the puzzle
// starts afresh when entered again.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"
#include "tests/e2e/PuzzleScreen.h"
#include "tests/e2e/PuzzleSolvers.h"

#include "app/SystemDebug.h"
#include "quest/Score.h"
#include "minigames/MGValves.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;
using e2e::EnterLevel;

// The valves' positions, the lever and the gauge's reading.
std::optional<std::string> ValvesProbes(const std::string& what)
{
    if (what != "valves")
        return std::nullopt;
    MGValves* game = e2e::RunningPuzzle<MGValves>();
    return game ? std::to_string(game->Position(0)) + std::to_string(game->Position(1)) + std::to_string(game->Position(2))
            + " lever " + (game->LeverPulled() ? "down" : "up") + " reading " + std::to_string(game->Reading())
                : "-";
}

void Probe(const std::string& what) { e2e::Probe(what, ValvesProbes); }

using e2e::ExpectNoWarnings;

// The pressure each valve adds in each of its positions, as shipped.
using Pressures = std::array<std::array<int, 4>, 3>;
Pressures ShippedPressures()
{
    Pressures pressures {};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 4; ++k)
            pressures[size_t(v)][size_t(k)] =
                e2e::ShippedSetting("MGValves_Valve" + std::to_string(v + 1) + "_" + std::to_string(k + 1), 0);
    return pressures;
}
int PressureAt(const Pressures& pressures, const std::array<int, 3>& positions)
{
    int sum = 0;
    for (int v = 0; v < 3; ++v)
        sum += pressures[size_t(v)][size_t(positions[size_t(v)])];
    return sum;
}
// What the gauge reads with every valve at its start.
std::string StartReading()
{
    return std::to_string(std::min(PressureAt(ShippedPressures(), { 0, 0, 0 }), 50));
}
// Turns from every valve at its start that stay below 40 until the last,
// which goes past it (the valves to click, in order); empty when the
// shipped pressures allow none.
std::vector<int> OvershootTurns()
{
    const Pressures pressures = ShippedPressures();
    std::vector<int> turns;
    std::function<bool(std::array<int, 3>)> search = [&](std::array<int, 3> at) {
        for (int v = 0; v < 3; ++v) {
            if (at[size_t(v)] >= 3)
                continue;
            ++at[size_t(v)];
            const int now = PressureAt(pressures, at);
            turns.push_back(v);
            if (now > 40 || (now < 40 && search(at)))
                return true;
            turns.pop_back();
            --at[size_t(v)];
        }
        return false;
    };
    search({ 0, 0, 0 });
    return turns;
}

// A player that overshoots: the turns above, clicked one after the other.
std::shared_ptr<e2e::PuzzlePlayer> Overshooter()
{
    auto done = std::make_shared<bool>(false);
    const std::vector<int> turns = OvershootTurns();
    auto player = std::make_shared<e2e::PuzzlePlayer>("MGValves", [done, turns](const e2e::Image& frame) -> std::optional<e2e::View> {
        auto seen = e2e::SeeValves(frame);
        if (!seen)
            return std::nullopt;
        return e2e::View { seen->key, [done, turns, valves = seen->board.valves]() {
                              e2e::Plan plan;
                              for (int valve : turns)
                                  if (!*done)
                                      plan.push_back(e2e::ClickOn(valves[size_t(valve)]));
                              *done = true;
                              return plan;
                          } };
    });
    player->followThrough = true;
    return player;
}

TEST(ValvesPuzzle, AnOvershootBlowsTheLeverThenFortySolvesIt)
{
    constexpr int kEnd = kPuzzleShown + 900;
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGValves"));
    game.At(e2e::GameFrame(kPuzzleShown), [](e2e::Pass& pass) {
        Probe("puzzle");
        Probe("valves");
        pass.Capture("start");
    });
    // First an overshoot, steam and the blow-off; then the player works out
    // a setting of 40 from the shipped pressures.
    ASSERT_FALSE(OvershootTurns().empty()) << "the shipped pressures never pass 40 without resting on it first";
    auto overshoot = Overshooter();
    auto clicker = e2e::PlayerFor("MGValves");
    clicker->capture = "valves_";
    auto blow = std::make_shared<int>(0);
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [overshoot, clicker, blow](e2e::Pass& pass) {
            MGValves* valves = e2e::RunningPuzzle<MGValves>();
            if (valves && valves->SteamOn()) {
                static bool said = false;
                if (!said) {
                    said = true;
                    Probe("valves");
                    LogLine("probe: steam");
                }
            }
            // The lever blows, and comes back up with the needle at rest.
            if (valves && *blow == 0 && valves->LeverPulled()) {
                *blow = 1;
                Probe("valves");
                pass.Capture("blown");
            } else if (valves && *blow == 1 && !valves->LeverPulled()
                && valves->NeedleAngle() == valves->NeedleTarget()) {
                *blow = 2;
                Probe("valves");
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
            if (!overshoot->solved)
                overshoot->Step(pass);
            else
                clicker->Step(pass);
        });
    auto probes = [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGValves_Completed");
    };
    e2e::EndAfterLeavingThePuzzle(game, probes);
    game.At(e2e::GameFrame(kEnd), probes);
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGValves", "probe: puzzle [MGValves]",
                                      "probe: valves [000 lever up reading " + StartReading() + "]", "probe: steam",
                                      "probe: valves [000 lever down", "probe: valves [000 lever up reading 0]",
                                      " lever up reading 40]", "probe: solved", "The boiler's gauge stands on 40.",
                                      "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGValves_Completed [1]" }))
        << run.Describe();
    // The valves rest where the shipped pressures add up to 40.
    const int solved = e2e::FindLine(log, " lever up reading 40]");
    ASSERT_GE(solved, 0) << run.Describe();
    const std::string& line = log[size_t(solved)];
    const size_t at = line.find("probe: valves [");
    ASSERT_NE(at, std::string::npos) << line;
    std::array<int, 3> positions {};
    for (int v = 0; v < 3; ++v)
        positions[size_t(v)] = std::clamp(line[at + 15 + size_t(v)] - '0', 0, 3);
    EXPECT_EQ(PressureAt(ShippedPressures(), positions), 40) << line;
    EXPECT_EQ(e2e::CountLines(log, "The boiler's gauge stands on 40."), 1);
    EXPECT_EQ(e2e::CountLines(log, "probe: MGValves no effect"), 0);
    ExpectNoWarnings(log);
    for (const char* name : { "valves_start", "valves_mid" }) {
        e2e::Image frame = run.Frame(name);
        EXPECT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(name);
    }
    for (const char* name : { "start", "blown", "solved" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("valves_") + name);
    }
}

TEST(ValvesPuzzle, LeavingWhileTheLeverIsDownCountsNothingAndItStartsAfresh)
{
    e2e::Game game;
    // Room for a loaded machine, under the test runner's 600 s.
    game.timeoutSeconds = 400;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGValves"));
    ASSERT_FALSE(OvershootTurns().empty()) << "the shipped pressures never pass 40 without resting on it first";
    auto clicker = Overshooter();
    // The pass the player left in (0: not yet); what follows counts from it.
    auto left = std::make_shared<int>(0);
    game.At(e2e::EveryGameFrame(), [clicker, left](e2e::Pass& pass) {
        if (pass.Frame() <= kPuzzleShown)
            return;
        if (*left == 0) {
            MGValves* valves = e2e::RunningPuzzle<MGValves>();
            if (!valves)
                return;
            if (valves->LeverPulled()) {
                *left = pass.Frame();
                Probe("valves");
                EnterLevel("PuzzleGallery")(pass);
                return;
            }
            clicker->Step(pass);
            return;
        }
        const int since = pass.Frame() - *left;
        if (since == 20) {
            Probe("puzzle");
            Probe("MGValves_Completed");
            Probe("MiniGameCompleted");
        } else if (since == 22) {
            EnterLevel("MGValves")(pass);
        } else if (since == 70) {
            Probe("valves");
        } else if (since == 72) {
            pass.Close();
        }
    });
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: valves [000 lever down", "Load Level Map PuzzleGallery",
                                      "probe: puzzle [none]", "probe: MGValves_Completed [0]",
                                      "probe: MiniGameCompleted [0]", "Load Level Map MGValves",
                                      "probe: valves [000 lever up reading " + StartReading() + "]" }))
        << run.Describe();
    ExpectNoWarnings(log);
}

} // namespace
