// Scores and achievements: the rules file, rank tables, the in-a-row
// counters, the notice at once or at the next level entry, save and load.
#include "quest/Score.h"

#include "scene/GameModes.h"
#include "tests/quest/QuestFixture.h"

#include <climits>

namespace {

// Records the calls in place of a real window. Filling and showing are kept apart, so a test can
// tell a notice that was filled but still waits (an entry in filled, shown at 0) from one that has
// appeared.
struct FakeNotice : RankNotice {
    void SetRank(const std::string& ranking, const std::string& rank) override { filled.push_back(ranking + "/" + rank); }
    void ShowNotice() override { ++shown; }
    void HideNotice() override { ++hidden; }
    std::vector<std::string> filled;
    int shown = 0;
    int hidden = 0;
};

// Makes the score object after the base fixture is up and releases it before the base goes down.
// The quest logic starts in Quest mode, so hints and penalties count as made outside a
// hidden-object scene until a test switches the mode.
class ScoreTest : public questtest::QuestFixture {
    Owned<Score> scoreMade;
protected:
    void SetUp() override
    {
        QuestFixture::SetUp();
        scoreMade.Make();
        objects.MakeQuestLogic().gameMode = GameMode::Quest;
    }
    void TearDown() override
    {
        scoreMade.Reset();
        QuestFixture::TearDown();
    }
    // Parses the rules with the notice attached.
    bool Rules(const std::string& body, bool enabled = true)
    {
        // The notice and the enabled flag must be set before Parse, because Parse already
        // evaluates the ranks: with kHintRules the reached rank is "gold" right after an enabled
        // parse and "none" after a disabled one.
        score = Score::Instance();
        score->notice = &notice;
        score->enabled = enabled;
        doc.Parse(("<score>" + body + "</score>").c_str());
        // False means that at least one element was faulty, not that nothing was read: the sound
        // elements stay in place, so a test may still inspect the score.
        return score->Parse(doc.FirstChildElement("score"));
    }
    std::set<std::string> Achieved(size_t ranking)
    {
        // The map is keyed by the ranking's address, so the ranking is looked up by position
        // first. A position or key that does not exist throws and fails the test.
        return score->GetAchievedRanks().at(score->Rankings().at(ranking).get());
    }
    std::string Reached(size_t ranking)
    {
        // A null pointer means that no rank of the ranking holds; it becomes "none" so that tests
        // compare plain strings.
        const ScoreRank* rank = score->Rankings().at(ranking)->reached;
        return rank ? rank->id : "none";
    }

    tinyxml2::XMLDocument doc;
    Score* score = nullptr;
    FakeNotice notice;
};

// With 0 hints both conditions hold and gold, the later rank, is reached; 1 to 4 hints leave
// silver; at 5 neither holds. No rank depends on QuestHintUsed, which serves the save test as a
// second counter.
const char* kHintRules = "<index id='HintUsed'/><index id='QuestHintUsed'/>"
                         "<ranking id='hints'>"
                         "<rank id='silver'><condition index='HintUsed' operation='&lt;' bound='5'/></rank>"
                         "<rank id='gold'><condition index='HintUsed' operation='&lt;' bound='1'/></rank>"
                         "</ranking>";

TEST_F(ScoreTest, RanksFollowTheCountersOnlyWhenEnabled)
{
    ASSERT_TRUE(Rules(kHintRules, false));
    EXPECT_EQ(Reached(0), "none");
    // The empty string is in the set before a rank has been achieved, so a set with one entry
    // still means no rank.
    EXPECT_EQ(Achieved(0), std::set<std::string>({ "" }));
    score->OnHintUsed();
    // The counter moves even while scoring is off; the ranks and the notice are what stand still.
    EXPECT_EQ(score->GetIndexValue("HintUsed"), 1);
    EXPECT_TRUE(notice.filled.empty());

    // Parsing again starts the counter over: HintUsed stood at 1, and gold needs a value below 1.
    ASSERT_TRUE(Rules(kHintRules, true));
    EXPECT_EQ(Reached(0), "gold");
    EXPECT_EQ(Achieved(0), std::set<std::string>({ "", "silver", "gold" }));
    EXPECT_FALSE(score->newRank) << "the rules' own first evaluation announces nothing";
    score->OnHintUsed();
    // One hint takes the value from 0 to 1, so 1 < 1 fails and 1 < 5 holds. Falling to a lower
    // rank fills the notice just as a rise would.
    EXPECT_EQ(Reached(0), "silver");
    EXPECT_EQ(notice.filled, std::vector<std::string>({ "hints/silver" }));
    EXPECT_TRUE(score->noticeReady);
    EXPECT_EQ(notice.shown, 0) << "without immediate info the notice waits for the next level";
    score->ShowRankInfo();
    EXPECT_EQ(notice.shown, 1);
    EXPECT_FALSE(score->noticeReady);
    // The first call used up noticeReady, so a second level entry shows nothing more.
    score->ShowRankInfo();
    EXPECT_EQ(notice.shown, 1);
}

TEST_F(ScoreTest, ImmediateInfoShowsAtOnce)
{
    ASSERT_TRUE(Rules(kHintRules));
    score->immediateInfo = true;
    score->OnHintUsed();
    EXPECT_EQ(notice.shown, 1);
    // Showing empties the pending pair, here inside OnHintUsed itself, without a call to
    // ShowRankInfo.
    EXPECT_TRUE(score->pendingRanking.empty());
}

TEST_F(ScoreTest, AnOffCounterHoldsEveryConditionAndEmptyRanksNeverQualify)
{
    // Three edge cases, one per ranking: a counter switched off, whose condition holds though its
    // value was never set to 99; a rank without conditions, which does not count as fulfilled; and
    // a counter at its starting 0, which meets a bound of 0.
    ASSERT_TRUE(Rules("<index id='Free' on='0'/><index id='HOCompleted'/>"
                      "<ranking id='a'><rank id='one'><condition index='Free' operation='=' bound='99'/></rank></ranking>"
                      "<ranking id='b'><rank id='empty'/></ranking>"
                      "<ranking id='c'><rank id='zero'><condition index='HOCompleted' operation='&gt;=' bound='0'/>"
                      "</rank></ranking>"));
    EXPECT_EQ(Reached(0), "one");
    EXPECT_EQ(Reached(1), "none");
    EXPECT_EQ(Reached(2), "zero");
    // The pair of the last change stays pending through the load.
    EXPECT_EQ(score->pendingRanking, "c");
    EXPECT_EQ(score->pendingRank, "zero");
}

TEST_F(ScoreTest, FaultyElementsAreSkippedAlone)
{
    // The nameless index, the unknown counter, the operation '!' and the missing bound are the
    // faults. Parsing returns false but goes on past them.
    EXPECT_FALSE(Rules("<index id='A'/><index/><index id='B'/>"
                       "<ranking id='r1'>"
                       "<rank id='x'><condition index='Nope' operation='=' bound='0'/>"
                       "<condition index='A' operation='=' bound='0'/></rank>"
                       "<rank id='y'><condition index='B' operation='=' bound='0'/></rank>"
                       "</ranking>"
                       "<ranking id='r2'><rank id='z'><condition index='A' operation='!' bound='0'/></rank></ranking>"
                       "<ranking id='r3'><rank id='w'><condition index='A' operation='='/></rank></ranking>"));
    EXPECT_TRUE(score->HasIndex("A"));
    // B follows the nameless index and is still registered.
    EXPECT_TRUE(score->HasIndex("B"));
    ASSERT_EQ(score->Rankings().size(), 3u);
    const ScoreRanking& r1 = *score->Rankings()[0];
    // Rank y keeps its place in the ranking even though its condition is not read.
    ASSERT_EQ(r1.ranks.size(), 2u);
    EXPECT_EQ(r1.ranks[0]->conditions.size(), 1u) << "only the faulty condition is dropped";
    EXPECT_TRUE(r1.ranks[1]->conditions.empty()) << "ranks after a fault get no conditions";
    EXPECT_TRUE(score->Rankings()[1]->ranks.empty()) << "rankings after a fault get no ranks";
    EXPECT_TRUE(Warned("Game: Unknown score index: Nope"));
    EXPECT_TRUE(Warned("Game: Load map error: Invalid attribute id"));
}

TEST_F(ScoreTest, MissingFileAndUnknownCountersWarn)
{
    score = Score::Instance();
    VarDB::Instance()->SetString("ScoreConfigFile", "missing.xml");
    EXPECT_FALSE(score->LoadConfig());
    EXPECT_TRUE(Warned("Game: Load score config error: Can't open file " + folder + "missing.xml"));
    score->ChangeIndexValue("HintUsed", 1, true, false);
    // An unknown counter reads as 0, so the warning is the one sign that the change went nowhere.
    EXPECT_EQ(score->GetIndexValue("HintUsed"), 0);
    EXPECT_TRUE(Warned("Game: Unknown score index: HintUsed"));

    Write("Score.xml", "<nothing/>");
    VarDB::Instance()->SetString("ScoreConfigFile", "Score.xml");
    // A file that can be read but has no score element fails the load as well.
    EXPECT_FALSE(score->LoadConfig());
    Write("Score.xml", "<score><index id='X' debug='1'/><index id='Y'/></score>");
    // LoadConfig takes the enabled flag from this variable, so it has to be set before the call.
    VarDB::Instance()->SetInt("ScoreEnabled", 1);
    EXPECT_TRUE(score->LoadConfig());
    EXPECT_TRUE(score->enabled);
    score->ChangeIndexValue("X", 4, false, false);
    // The debug text lists X, which is marked debug='1', and leaves Y out.
    EXPECT_EQ(score->GetDebugText(), "X : 4\n");
}

TEST_F(ScoreTest, CountersSaturate)
{
    ASSERT_TRUE(Rules("<index id='N'/>"));
    score->ChangeIndexValue("N", INT_MAX, false, true);
    score->ChangeIndexValue("N", 5, false, false);
    EXPECT_EQ(score->GetIndexValue("N"), INT_MAX);
    // The last argument true sets the value, false adds to it. Were this an addition, INT_MAX +
    // INT_MIN would give -1 and the next step -2, not INT_MIN.
    score->ChangeIndexValue("N", INT_MIN, false, true);
    score->ChangeIndexValue("N", -1, false, false);
    EXPECT_EQ(score->GetIndexValue("N"), INT_MIN);
}

TEST_F(ScoreTest, HiddenObjectScenesCountInARow)
{
    // The counters have to be declared, since a change to an undeclared one is dropped with a
    // warning.
    ASSERT_TRUE(Rules("<index id='HOCompleted'/><index id='HOCompleted_InRow_NoHint'/>"
                      "<index id='HOCompleted_InRow_NoPenalty'/><index id='HOCompleted_InRow_NoHint_NoPenalty'/>"
                      "<index id='HintUsed'/><index id='HOHintUsed'/><index id='RandomClickPenalty'/>"
                      "<index id='HORandomClickPenalty'/>"));
    QUItemManager::Instance()->gameMode = GameMode::Hog;
    score->OnHOCompleted();
    score->OnHOCompleted();
    for (const char* id : { "HOCompleted_InRow_NoHint", "HOCompleted_InRow_NoPenalty", "HOCompleted_InRow_NoHint_NoPenalty" })
        EXPECT_EQ(score->GetIndexValue(id), 2) << id;
    // A hint spoils the scene completed after it: both NoHint runs fall from 2 to 0, while the
    // NoPenalty run goes on to 3.
    score->OnHintUsed();
    score->OnHOCompleted();
    EXPECT_EQ(score->GetIndexValue("HOCompleted_InRow_NoHint"), 0);
    EXPECT_EQ(score->GetIndexValue("HOCompleted_InRow_NoHint_NoPenalty"), 0);
    EXPECT_EQ(score->GetIndexValue("HOCompleted_InRow_NoPenalty"), 3);
    score->OnRandomClickPenalty();
    score->OnHOCompleted();
    // The hint was used up by the previous completion, so this run starts again at 1 although the
    // penalty breaks the other one.
    EXPECT_EQ(score->GetIndexValue("HOCompleted_InRow_NoHint"), 1);
    EXPECT_EQ(score->GetIndexValue("HOCompleted_InRow_NoPenalty"), 0);
    EXPECT_EQ(score->GetIndexValue("HOCompleted"), 4);
    EXPECT_EQ(score->GetIndexValue("HORandomClickPenalty"), 1);

    QUItemManager::Instance()->gameMode = GameMode::Quest;
    score->OnRandomClickPenalty();
    // Outside a hidden-object scene the penalty raises the general counter from 1 to 2 and leaves
    // the scene's own at 1.
    EXPECT_EQ(score->GetIndexValue("RandomClickPenalty"), 2);
    EXPECT_EQ(score->GetIndexValue("HORandomClickPenalty"), 1);
}

TEST_F(ScoreTest, SaveLoadAndReset)
{
    ASSERT_TRUE(Rules(kHintRules));
    score->ChangeIndexValue("HintUsed", 3, false, true);
    tinyxml2::XMLDocument saved;
    tinyxml2::XMLElement* element = saved.NewElement("Score");
    saved.InsertEndChild(element);
    score->SaveState(*element);
    // The compact mode writes no line breaks or indents, so the saved text can be compared
    // exactly. Counters at 0 are written too.
    tinyxml2::XMLPrinter printer(nullptr, true);
    saved.Print(&printer);
    EXPECT_STREQ(printer.CStr(), "<Score><index id=\"HintUsed\" value=\"3\"/><index id=\"QuestHintUsed\" value=\"0\"/></Score>");

    // Set after the save and absent from the older one below, so the 9 can survive only if loading
    // leaves unnamed counters alone.
    score->ChangeIndexValue("QuestHintUsed", 9, false, true);
    tinyxml2::XMLDocument older;
    older.Parse("<Score><index id='HintUsed' value='2'/><index id='Gone' value='1'/><index value='4'/></Score>");
    score->LoadState(older.FirstChildElement("Score"));
    EXPECT_EQ(score->GetIndexValue("HintUsed"), 2);
    EXPECT_EQ(score->GetIndexValue("QuestHintUsed"), 9) << "a counter the save does not name keeps its value";
    EXPECT_TRUE(Warned("Game: Unknown score index: Gone"));
    // The loaded value 2 is not below 1 but is below 5. The rank is worked out again on loading,
    // without being announced.
    EXPECT_EQ(Reached(0), "silver");
    EXPECT_FALSE(score->newRank);

    score->OnHintUsed();
    score->OnHintUsed();
    // The third hint brings 2 to 5, where 5 < 5 fails too. Losing the last rank also prepares a
    // notice.
    score->OnHintUsed();
    EXPECT_EQ(Reached(0), "none");
    EXPECT_TRUE(score->noticeReady);
    score->Reset();
    EXPECT_FALSE(score->noticeReady) << "a notice of the old game is not shown in the new one";
    EXPECT_EQ(score->GetIndexValue("HintUsed"), 0);
    // Reset evaluates the ranks with the counters back at 0, which gives gold again.
    EXPECT_EQ(Reached(0), "gold");
    score->ShowRankInfo();
    EXPECT_EQ(notice.shown, 0);
}

TEST_F(ScoreTest, WithoutTheNoticeWindowNothingIsPrepared)
{
    ASSERT_TRUE(Rules(kHintRules));
    score->notice = nullptr;
    score->OnHintUsed();
    EXPECT_FALSE(score->noticeReady);
    // Has no expectation of its own: the call must simply return with no notice attached.
    score->ShowRankInfo();
}

} // namespace

