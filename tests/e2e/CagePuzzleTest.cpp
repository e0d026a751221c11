// The coloured rings in the running demo: real left and right clicks turn
// the rings back through the mix until each outer ring shows its colour;
// the completion task runs once and leads back to the gallery. Leaving
// while a ring turns counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "menus/Score.h"
#include "minigames/MGCage.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;
constexpr double kRadius = 100.0; // the gems' distance from their ring's middle in the demo

MGCage* RunningCage()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGCage*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

void Probe(const std::string& what)
{
    std::string text;
    if (what == "puzzle") {
        text = e2e::RunningPuzzleName();
    } else {
        text = std::to_string(Score::Instance()->GetIndexValue(what));
    }
    LogLine("probe: " + what + " [" + text + "]");
}

// Where a gem of the ring is drawn that no other ring's gem covers (the
// centre's gems lie on top of the overlaps).
bool GemSpot(MGCage& cage, int ring, int& x, int& y)
{
    for (int place = 0; place < CageRings::kPlaces; ++place) {
        if (ring != CageRings::kCentre && cage.Rings().Partner(ring, place).ring >= 0)
            continue;
        Node* node = cage.PieceNode(ring, place);
        if (!node)
            return false;
        const double a = double(node->GetAngleZ()) * 3.14159265358979323846 / 180.0;
        x = int(std::lround(node->GetPosX() + kRadius * std::sin(a)));
        y = int(std::lround(node->GetPosY() - kRadius * std::cos(a)));
        return true;
    }
    return false;
}

// Each turn: onto a gem of the ring (twice, the hover follows the cursor's
// hit area a frame late), click with the button of the turn, wait until
// the ring rests.
struct Turner {
    bool planned = false;
    std::vector<CageRings::Turn> plan;
    size_t next = 0;
    int phase = 0;
    int x = 0, y = 0;
    size_t historyBefore = 0;
};

void TurnStep(Turner& turner, e2e::Pass& pass)
{
    MGCage* cage = RunningCage();
    if (!cage || cage->mStage != 2)
        return;
    if (!turner.planned) {
        turner.planned = true;
        // The mix backwards.
        for (auto it = cage->History().rbegin(); it != cage->History().rend(); ++it)
            turner.plan.push_back({ it->ring, -it->angle });
        LogLine("probe: turns planned [" + std::to_string(turner.plan.size()) + "]");
    }
    if (turner.next >= turner.plan.size())
        return;
    const CageRings::Turn turn = turner.plan[turner.next];
    switch (turner.phase) {
    case 0:
        if (!cage->NoRingTurning() || !GemSpot(*cage, turn.ring, turner.x, turner.y))
            return;
        e2e::MoveDesign(turner.x, turner.y)(pass);
        break;
    case 1:
        e2e::MoveDesign(turner.x + 1, turner.y)(pass);
        break;
    case 3:
        turner.historyBefore = cage->History().size();
        if (turn.angle > 0)
            e2e::ClickDesign(turner.x + 1, turner.y)(pass);
        else
            e2e::RightClickDesign(turner.x + 1, turner.y)(pass);
        break;
    case 4:
        if (cage->History().size() != turner.historyBefore + 1
            || !(cage->History().back() == turn)) {
            LogLine("probe: no turn");
            turner.phase = 0;
            return;
        }
        break;
    case 5:
        if (!cage->NoRingTurning())
            return;
        turner.phase = 0;
        ++turner.next;
        return;
    default:
        break;
    }
    ++turner.phase;
}

using e2e::ExpectNoWarnings;

TEST(CagePuzzle, RealClicksTurnTheRingsBackUntilEachShowsItsColour)
{
    constexpr int kEnd = kPuzzleShown + 2400;
    e2e::Game game;
    game.maxGameFrames = 4000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCage"));
    game.At(e2e::GameFrame(kPuzzleShown), [](e2e::Pass& pass) {
        Probe("puzzle");
        pass.Capture("start");
    });
    auto turner = std::make_shared<Turner>();
    auto said = std::make_shared<bool>(false);
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [turner, said](e2e::Pass& pass) {
            MGCage* cage = RunningCage();
            if (cage && cage->mStage == 4 && !*said) {
                *said = true;
                LogLine("probe: solved after " + std::to_string(turner->next) + " turns");
                pass.Capture("solved");
                return;
            }
            if (turner->next == 3 && turner->phase == 4)
                pass.Capture("turning");
            TurnStep(*turner, pass);
        });
    game.At(e2e::GameFrame(kEnd), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGCage_Completed");
    });
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGCage", "probe: puzzle [MGCage]", "probe: turns planned",
                                      "probe: solved after", "Each ring of the cage shows its own colour.",
                                      "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGCage_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "Each ring of the cage shows its own colour."), 1);
    EXPECT_EQ(e2e::CountLines(log, "probe: no turn"), 0);
    ExpectNoWarnings(log);
    for (const char* name : { "start", "turning", "solved" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("cage_") + name);
    }
}

TEST(CagePuzzle, LeavingWhileARingTurnsCountsNothing)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGCage"));
    auto turner = std::make_shared<Turner>();
    auto left = std::make_shared<bool>(false);
    for (int f = kPuzzleShown + 1; f < kPuzzleShown + 200; ++f)
        game.At(e2e::GameFrame(f), [turner, left](e2e::Pass& pass) {
            MGCage* cage = RunningCage();
            if (*left || !cage)
                return;
            if (!cage->NoRingTurning()) {
                *left = true;
                LogLine("probe: turning");
                EnterLevel("PuzzleGallery")(pass);
                return;
            }
            TurnStep(*turner, pass);
        });
    game.At(e2e::GameFrame(kPuzzleShown + 220), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGCage_Completed");
        Probe("MiniGameCompleted");
    });
    game.CloseAtGameFrame(kPuzzleShown + 222);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: turning", "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGCage_Completed [0]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    ExpectNoWarnings(log);
}

} // namespace
