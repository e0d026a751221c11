// The stone memory in the running demo: after each round's playback real
// clicks repeat its sequence (a wrong click first replays the round); the
// last round solves it, the completion task runs once and leads back to
// the gallery. Leaving during the playback counts nothing.
#include "tests/e2e/GameHarness.h"
#include "tests/e2e/PuzzleKit.h"

#include "app/SystemDebug.h"
#include "menus/Score.h"
#include "minigames/MGSimon.h"
#include "minigames/MiniGameManager.h"
#include "quest/QUItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSceneShown = 30;
constexpr int kPuzzleShown = kSceneShown + 40;
// The demo's grid: 3 x 3 stones of 130 pixels from (317, 160).
constexpr int kColumns = 3, kCell = 130, kLeft = 512 - 3 * kCell / 2, kTop = 160;

MGSimon* RunningSimon()
{
    MiniGameManager* manager = MiniGameManager::Peek();
    return manager ? dynamic_cast<MGSimon*>(manager->Running()) : nullptr;
}

using e2e::EnterLevel;

void Probe(const std::string& what)
{
    std::string text;
    if (what == "puzzle") {
        text = e2e::RunningPuzzleName();
    } else if (what == "round") {
        MGSimon* simon = RunningSimon();
        text = simon ? std::to_string(simon->CurrentRound() + 1) + " stage " + std::to_string(simon->mStage) : "-";
    } else {
        text = std::to_string(Score::Instance()->GetIndexValue(what));
    }
    LogLine("probe: " + what + " [" + text + "]");
}

int StoneX(int place) { return kLeft + (place % kColumns) * kCell + kCell / 2; }
int StoneY(int place) { return kTop + (place / kColumns) * kCell + kCell / 2; }

// In the player's turn: onto the next stone, click two frames later, wait
// until the press has run out. Once, the first click of the first turn
// goes to a wrong stone.
struct Player {
    int phase = 0;
    int place = 0;
    int position = 0;
    size_t round = 0;
    bool wrongDone = false;
    int clicks = 0;
};

void PlayStep(Player& player, e2e::Pass& pass)
{
    MGSimon* simon = RunningSimon();
    if (!simon || simon->Solved())
        return;
    switch (player.phase) {
    case 0: {
        if (simon->mStage != 2)
            return;
        const std::vector<int>& sequence = simon->Sequence();
        player.position = simon->SequencePosition();
        player.round = size_t(simon->CurrentRound());
        if (player.position >= int(sequence.size()))
            return;
        player.place = sequence[size_t(player.position)];
        if (!player.wrongDone) {
            player.wrongDone = true;
            // A stone of the round that is not the next one.
            for (int other : simon->Sequence())
                if (other != player.place) {
                    player.place = other;
                    break;
                }
            Probe("round");
            LogLine("probe: a wrong stone");
        }
        e2e::MoveDesign(StoneX(player.place), StoneY(player.place))(pass);
        player.phase = 1;
        return;
    }
    case 1:
        player.phase = 2;
        return;
    case 2:
        e2e::ClickDesign(StoneX(player.place), StoneY(player.place))(pass);
        ++player.clicks;
        player.phase = 3;
        return;
    default:
        // The press ran out (the position moved on, the round changed or
        // the round replays).
        if (simon->mStage != 2 || simon->SequencePosition() != player.position
            || size_t(simon->CurrentRound()) != player.round)
            player.phase = 0;
        return;
    }
}

using e2e::ExpectNoWarnings;

TEST(SimonPuzzle, RealClicksRepeatEachRoundAfterAWrongOneReplaysIt)
{
    constexpr int kEnd = kPuzzleShown + 1500;
    e2e::Game game;
    game.maxGameFrames = 3000;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGSimon"));
    game.At(e2e::GameFrame(kPuzzleShown), [](e2e::Pass& pass) {
        Probe("puzzle");
        Probe("round");
        pass.Capture("flash");
    });
    auto player = std::make_shared<Player>();
    for (int f = kPuzzleShown + 1; f < kEnd; ++f)
        game.At(e2e::GameFrame(f), [player](e2e::Pass& pass) {
            MGSimon* simon = RunningSimon();
            static int lastRound = -1;
            static int lastStage = -1;
            if (simon && (simon->CurrentRound() != lastRound || (simon->mStage == 1 && lastStage == 2))) {
                lastRound = simon->CurrentRound();
                Probe("round");
            }
            if (simon)
                lastStage = simon->mStage;
            if (simon && simon->Solved()) {
                static bool said = false;
                if (!said) {
                    said = true;
                    LogLine("probe: solved");
                    pass.Capture("solved");
                }
                return;
            }
            PlayStep(*player, pass);
        });
    game.At(e2e::GameFrame(kEnd), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGSimon_Completed");
    });
    game.CloseAtGameFrame(kEnd + 2);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "Load Level Map MGSimon", "probe: puzzle [MGSimon]", "probe: round [1 stage",
                                      "probe: a wrong stone", "probe: round [1 stage 1]", "probe: round [2 stage",
                                      "probe: solved", "The shrine's stones are quiet again.",
                                      "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGSimon_Completed [1]" }))
        << run.Describe();
    EXPECT_EQ(e2e::CountLines(log, "The shrine's stones are quiet again."), 1);
    ExpectNoWarnings(log);
    for (const char* name : { "flash", "solved" }) {
        e2e::Image frame = run.Frame(name);
        ASSERT_FALSE(frame.Empty()) << name;
        frame.KeepAsPng(std::string("simon_") + name);
    }
}

TEST(SimonPuzzle, LeavingDuringThePlaybackCountsNothing)
{
    e2e::Game game;
    game.At(e2e::GameFrame(kSceneShown), EnterLevel("MGSimon"));
    auto left = std::make_shared<bool>(false);
    for (int f = kPuzzleShown; f < kPuzzleShown + 200; ++f)
        game.At(e2e::GameFrame(f), [left](e2e::Pass& pass) {
            MGSimon* simon = RunningSimon();
            // Into the playback: a stone of the sequence is down.
            if (*left || !simon || simon->mStage != 1 || simon->SequencePosition() < 1)
                return;
            *left = true;
            Probe("round");
            EnterLevel("PuzzleGallery")(pass);
        });
    game.At(e2e::GameFrame(kPuzzleShown + 220), [](e2e::Pass&) {
        Probe("puzzle");
        Probe("MGSimon_Completed");
        Probe("MiniGameCompleted");
    });
    game.CloseAtGameFrame(kPuzzleShown + 222);
    e2e::Result run = game.Run();

    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    std::vector<std::string> log = run.GameLog();
    EXPECT_TRUE(e2e::InOrder(log, { "probe: round [1 stage 1]", "Load Level Map PuzzleGallery", "probe: puzzle [none]",
                                      "probe: MGSimon_Completed [0]", "probe: MiniGameCompleted [0]" }))
        << run.Describe();
    ExpectNoWarnings(log);
}

} // namespace
