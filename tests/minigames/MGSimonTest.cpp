// The stone memory on a map of plain nodes: the flash and the playback,
// the player's presses, a wrong press replaying the round, presses ignored
// during the playback, rounds with nothing to press, the win, the skip and
// a missing stone.
#include "minigames/MGSimon.h"
#include "minigames/MiniGameManager.h"

#include "app/TimerManager.h"
#include "app/VarDB.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "tests/quest/QuestFixture.h"

#include <gtest/gtest.h>

namespace {

class SimonTest : public questtest::QuestFixture {
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        VarDB::Instance()->SetInt("MGCompleteTime", 300);
        VarDB::Instance()->SetInt("MGRandomSeed", 3);
        objects.MakeTimers().ResumeAll();
        manager.map = &map;
        manager.runLevelTask = [this](const std::string& name) { tasks.push_back(name); };
    }
    void TearDown() override
    {
        manager.Clear();
        if (quest)
            quest->gameMap = nullptr;
        map.Clear();
        QuestFixture::TearDown();
    }
    Node* Add(const std::string& name)
    {
        Node* node = new Node(name);
        node->layer = 6;
        node->hitMask = name.rfind("t_", 0) != 0;
        map.AddNode(node);
        node->Register();
        return node;
    }
    // A rows x columns grid of stones (all four nodes, but `missing`), the
    // map's "mg" section, then the start.
    void Start(int rows, int columns, const std::string& mg, const std::string& missing = "")
    {
        Write("maps/MGSimon.xml", "<map><nodes/>" + mg + "</map>");
        quest = LoadGame("<Level id=\"MGSimon\" nodeMapFile=\"resources/maps/MGSimon.xml\" GameModeT=\"mini\"/>");
        QULevelManager::Instance()->SetActiveLevel("MGSimon");
        quest->gameMap = &map;
        quest->gameMode = GameMode::Mini;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const std::string place = std::to_string(r) + std::to_string(c);
                for (const std::string& name :
                    { "MGS_Pressed_Stone_" + place, "t_MGS_Stone_Shadow_" + place, "t_MGS_Stone_" + place,
                        "t_MGS_Symbol_" + place })
                    if (name != missing)
                        Add(name);
            }
        auto owned = std::make_unique<MGSimon>();
        simon = owned.get();
        manager.Register("MGSimon", std::move(owned));
        manager.SetActiveMiniGame("MGSimon");
    }
    void Frames(int count, uint32_t ms = 20)
    {
        for (int i = 0; i < count; ++i) {
            manager.Update(0, 0, true);
            TimerManager::Instance()->Update(ms);
        }
    }
    // Frames until the player's turn (false when it does not come).
    bool UntilTurn(int limit = 500)
    {
        for (int i = 0; i < limit && simon->mStage != 2; ++i)
            Frames(1);
        return simon->mStage == 2;
    }
    Node* Stone(int place)
    {
        const int columns = 2;
        return map.GetNode("MGS_Pressed_Stone_" + std::to_string(place / columns) + std::to_string(place % columns));
    }
    // Presses the round's sequence from the current position, each press
    // let run out.
    void PressRest()
    {
        const std::vector<int> sequence = simon->Sequence();
        for (size_t i = size_t(simon->SequencePosition()); i < sequence.size(); ++i) {
            simon->OnMouseDown(Stone(sequence[i]), 0);
            Frames(10);
        }
    }

    QUItemManager* quest = nullptr;
    LMap map;
    MiniGameManager manager;
    MGSimon* simon = nullptr;
    std::vector<std::string> tasks;
};

const char* const kTwoRounds = "<mg rows='2' columns='2' PressButtonTime='100' RoundDelayTime='200'>"
                               "<round CodeLength='3' PressButtonTime='100'><row buttons='11'/><row buttons='11'/></round>"
                               "<round CodeLength='5'><row buttons='10'/><row buttons='01'/></round></mg>";

TEST_F(SimonTest, TheRoundFlashesPlaysItsSequenceThenThePlayerRepeatsItRoundByRound)
{
    Start(2, 2, kTwoRounds);
    ASSERT_TRUE(simon->Ready());
    Frames(2);
    // The flash: every enabled stone pressed.
    EXPECT_EQ(simon->mStage, 1);
    EXPECT_FALSE(map.GetNode("t_MGS_Stone_00")->visible);
    EXPECT_EQ(map.GetNode("t_MGS_Symbol_00")->GetScaleX(), 0.97f);
    ASSERT_EQ(simon->Sequence().size(), 3u);
    // Presses during the flash and the playback are ignored.
    simon->OnMouseDown(Stone(simon->Sequence()[0]), 0);
    ASSERT_TRUE(UntilTurn());
    EXPECT_EQ(simon->SequencePosition(), 0);
    EXPECT_TRUE(map.GetNode("t_MGS_Stone_00")->visible);
    PressRest();
    // Round 2 enables the diagonal only: the other stones pressed, symbol
    // hidden.
    EXPECT_EQ(simon->CurrentRound(), 1);
    ASSERT_TRUE(UntilTurn());
    EXPECT_FALSE(map.GetNode("t_MGS_Symbol_01")->visible);
    EXPECT_FALSE(map.GetNode("t_MGS_Stone_01")->visible);
    EXPECT_TRUE(map.GetNode("t_MGS_Symbol_11")->visible);
    ASSERT_EQ(simon->Sequence().size(), 5u);
    for (int place : simon->Sequence())
        EXPECT_TRUE(place == 0 || place == 3) << place;
    // A disabled stone is not a wrong press.
    simon->OnMouseDown(Stone(1), 0);
    EXPECT_EQ(simon->mStage, 2);
    PressRest();
    EXPECT_TRUE(simon->Solved());
    EXPECT_FALSE(simon->mPressEnabled || simon->mHoverEnabled);
    Frames(10);
    EXPECT_TRUE(tasks.empty());
    Frames(20);
    EXPECT_EQ(tasks, std::vector<std::string> { "MGSimon_Complete" });
}

TEST_F(SimonTest, AWrongPressReplaysTheWholeRoundAndEarlierPressesDoNotCount)
{
    Start(2, 2, "<mg rows='2' columns='2' PressButtonTime='60'><round CodeLength='4'><row buttons='11'/>"
                "<row buttons='11'/></round></mg>");
    ASSERT_TRUE(UntilTurn());
    const std::vector<int> sequence = simon->Sequence();
    simon->OnMouseDown(Stone(sequence[0]), 0);
    Frames(5);
    EXPECT_EQ(simon->SequencePosition(), 1);
    // Any stone but the next one.
    const int wrong = (sequence[1] + 1) % 4;
    simon->OnMouseDown(Stone(wrong), 0);
    EXPECT_EQ(simon->mStage, 1);
    ASSERT_TRUE(UntilTurn());
    EXPECT_EQ(simon->SequencePosition(), 0);
    EXPECT_EQ(simon->Sequence(), sequence) << "the same sequence replays";
    PressRest();
    EXPECT_TRUE(simon->Solved());
}

TEST_F(SimonTest, RoundsWithNothingToPressAreOverAtOnce)
{
    // No stone enabled in the first round, a length of 0 in the second.
    Start(2, 2, "<mg rows='2' columns='2'><round><row buttons='00'/><row buttons='00'/></round>"
                "<round CodeLength='0'><row buttons='11'/><row buttons='11'/></round></mg>");
    Frames(3);
    EXPECT_TRUE(simon->Solved());
    Frames(30);
    EXPECT_EQ(tasks, std::vector<std::string> { "MGSimon_Complete" });
}

TEST_F(SimonTest, TheSkipRaisesTheLastRoundsStonesAndCompletesInASecond)
{
    Start(2, 2, kTwoRounds);
    ASSERT_TRUE(UntilTurn());
    simon->AutoSolve();
    EXPECT_EQ(simon->CurrentRound(), 1);
    EXPECT_EQ(simon->mStage, 4);
    EXPECT_EQ(simon->completeTime, 1000u);
    EXPECT_TRUE(map.GetNode("t_MGS_Stone_00")->visible);
    EXPECT_FALSE(simon->mPressEnabled);
}

TEST_F(SimonTest, AMissingStoneLeavesThePuzzleStill)
{
    Start(2, 2, kTwoRounds, "t_MGS_Symbol_10");
    EXPECT_TRUE(Warned("Game: MGSimon Initialize buttons failed!!!"));
    EXPECT_FALSE(simon->Ready());
    Frames(20);
    EXPECT_EQ(simon->mStage, 0);
}

} // namespace
