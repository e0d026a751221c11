// The ring fountain in the running demo: real clicks (left forward, right
// back) turn the rings through the settings of all six symbols; each
// symbol completes once, the completion task runs once and leads back to
// the gallery. Leaving while a ring turns counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "menus/Score.h"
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
// A point on each ring, right of the basin's centre (512, 400).
constexpr int kRingX[3] = { 512 + 195, 512 + 140, 512 + 85 };
constexpr int kRingY = 400;

MGFontain* RunningFountain()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGFontain*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

void Probe(const std::string& what)
{
    std::string text;
    if (what == "puzzle") {
        text = e2e::RunningPuzzleName();
    } else if (what == "symbols") {
        if (MGFontain* fountain = RunningFountain())
            for (const auto& symbol : fountain->Rules().Symbols())
                text += symbol.completed ? "x" : ".";
    } else {
        text = std::to_string(Score::Instance()->GetIndexValue(what));
    }
    LogLine("probe: " + what + " [" + text + "]");
}

// Each turn: onto the ring (twice, the hover follows the cursor's hit area
// a frame late), press; then wait until the rings rest and were checked.
struct Turner {
    int phase = 0;
    int ring = 0;
    bool right = false;
    float before = 0.0f;
    int turns = 0;
    int missed = 0;
};

// The next turn toward the first symbol not yet complete (the shorter
// way round); false when there is none.
bool PlanTurn(const MGFontain& fountain, Turner& turner)
{
    for (const auto& symbol : fountain.Rules().Symbols()) {
        if (symbol.completed)
            continue;
        for (int ring = 0; ring < FountainRings::kRings; ++ring) {
            const int turns = FountainRings::TurnsTo(
                FountainRings::Reading(fountain.RingAngle(ring)), symbol.angles[size_t(ring)]);
            if (turns != 0) {
                turner.ring = ring;
                turner.right = turns > 3;
                return true;
            }
        }
    }
    return false;
}

void TurnStep(Turner& turner, e2e::Pass& pass)
{
    MGFontain* fountain = RunningFountain();
    if (!fountain)
        return;
    switch (turner.phase) {
    case 0:
        if (!fountain->AllIdle() || fountain->CheckPending() || !PlanTurn(*fountain, turner))
            return;
        e2e::MoveDesign(kRingX[turner.ring], kRingY)(pass);
        break;
    case 1:
        e2e::MoveDesign(kRingX[turner.ring] + 1, kRingY)(pass);
        break;
    case 3:
        turner.before = fountain->RingAngle(turner.ring);
        if (turner.right)
            e2e::RightClickDesign(kRingX[turner.ring] + 1, kRingY)(pass);
        else
            e2e::ClickDesign(kRingX[turner.ring] + 1, kRingY)(pass);
        break;
    case 5:
        if (fountain->RingAngle(turner.ring) == turner.before) {
            ++turner.missed;
            LogLine("probe: no turn");
        } else {
            ++turner.turns;
        }
        turner.phase = 0;
        return;
    default:
        break;
    }
    ++turner.phase;
}

using e2e::ExpectNoWarnings;

TEST(FountainPuzzle, RealClicksTurnTheRingsUntilEverySymbolShines)
{
    constexpr int kEnd = kPuzzleShown + 1500;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGFontain"));
    game.At(e2e::GameFrame(kPuzzleShown), [](e2e::Pass& pass) {
        Probe("puzzle");
        Probe("symbols");
        pass.Capture("start");
    });
    auto turner = std::make_shared<Turner>();
    auto said = std::make_shared<int>(0);
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [turner, said](e2e::Pass& pass) {
            MGFontain* fountain = RunningFountain();
            if (!fountain)
                return;
            if (fountain->Rules().Solved()) {
                // Solved completes at once: the frame as the last flight starts.
                if (++*said == 1) {
                    LogLine("probe: solved after " + std::to_string(turner->turns) + " turns");
                    pass.Capture("solved");
                }
                return;
            }
            if (*said == 0 && turner->turns == 3 && turner->phase == 0)
                pass.Capture("turned");
            TurnStep(*turner, pass);
        });
    game.At(e2e::GameFrame(kEnd), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGFontain_Completed");
        Probe("MiniGameCompleted");
    });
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
    EXPECT_EQ(e2e::CountLines(log, "probe: no turn"), 0) << "every press turned its ring at the first try";
    ExpectNoWarnings(log);
    for (const char* name : { "start", "turned", "solved" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("fountain_") + name);
    }
}

TEST(FountainPuzzle, LeavingWhileARingTurnsCountsNothing)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGFontain"));
    auto turner = std::make_shared<Turner>();
    auto left = std::make_shared<bool>(false);
    for (int f = kPuzzleShown + 1; f < kPuzzleShown + 200; ++f)
        game.At(e2e::GameFrame(f), [turner, left](e2e::Pass& pass) {
            MGFontain* fountain = RunningFountain();
            if (*left || !fountain)
                return;
            if (!fountain->AllIdle()) {
                *left = true;
                LogLine("probe: turning");
                EnterLevel("PuzzleGallery")(pass);
                return;
            }
            TurnStep(*turner, pass);
        });
    game.At(e2e::GameFrame(kPuzzleShown + 220), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGFontain_Completed");
        Probe("MiniGameCompleted");
    });
    game.At(e2e::GameFrame(kPuzzleShown + 230), EnterLevel("MGFontain"));
    game.At(e2e::GameFrame(kPuzzleShown + 280), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("symbols");
    });
    game.CloseAtGameFrame(kPuzzleShown + 282);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: turning", "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGFontain_Completed [0]", "probe: MiniGameCompleted [0]",
                                      "probe: puzzle [MGFontain]", "probe: symbols [......]" }))
        << run.Describe();
    ExpectNoWarnings(log);
}

} // namespace
