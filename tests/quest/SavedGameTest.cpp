// The saved game: the file written for a known state, reading it back, the
// player's other game, the checkpoint, failed writes, the checksum and the
// files it rejects.
#include "tests/quest/QuestFixture.h"
#include "tests/support/BoardObjects.h"

#include "app/PakFile.h"
#include "app/PlayerFiles.h"
#include "app/SaveWriter.h"
#include "quest/Document.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "tests/support/Players.h"
#include "widgets/MessageDialogManager.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using questtest::QuestFixture;

const char* const kLevels =
    "<Level id='a' itemFile='resources/quitem/a_item.xml' itemCountersFile='resources/quitem/a_count.xml'"
    "       levelMusicID='theme1'>"
    "  <Tasks ID='enterLevel' execOn='1'><task taskID='debugMessage' text='first time in a'/></Tasks>"
    "  <Tasks ID='lamp' on='0'/>"
    "</Level>"
    "<Level id='b' levelBackID='a' GameModeT='story'/>"
    "<Level id='c'/>";

class SavedGameTest : public QuestFixture {
    Owned<Score> scoreMade;
    // The diary and the guide, as the owner's players' step makes them.
    test::Documents documents;
    Owned<MessageDialogManager> messagesMade;
protected:
    test::Players profiles;
    void SetUp() override
    {
        QuestFixture::SetUp();
        scoreMade.Make();
        messagesMade.Make();
        VarDB::Instance()->SetString("ProjectName", "SavedGame_" + dir.path().filename().string());
        ASSERT_EQ(resources->SetupSaveFolder(), 0);
        // The save folder's log is not the one the fixture reads.
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
        saves = Platform::Utf8FromWide(resources->GetSaveFolder());
        WritePlayers(0);
        Write("quitem/a_item.xml",
            "<ItemList>"
            "<Door><MouseOver IsOver='exit'><OverState ID='exit'/><OverState ID='locked'/></MouseOver>"
            "  <MouseClick IsClick='open'/></Door>"
            "<Lamp><MouseOver><OverState ID='none'/></MouseOver><MouseClick/></Lamp>"
            "</ItemList>");
        Write("quitem/a_count.xml", "<Counters><Clock CounterID='Clock' Val='3' maxVal='50' IsSave='1'/></Counters>");
        // The diary's pages, as its window reads them at start-up.
        Write("diaryPages.xml", "<contents><page id='p1' mapfile='p1.xml'/><page id='p2' mapfile='p2.xml'/></contents>");
        ASSERT_TRUE(Document::DiaryInstance()->Load(folder + "diaryPages.xml"));
        Document::DiaryInstance()->ResetProgress();
        quest = LoadGame(kLevels);
    }
    void TearDown() override
    {
        profiles.Reset();
        messagesMade.Reset();
        Document::DiaryInstance()->Clear();
        Document::GuideInstance()->Clear();
        scoreMade.Reset();
        std::error_code ec;
        fs::remove_all(saves, ec);
        QuestFixture::TearDown();
    }

    // The players file with Ann as the current player.
    void WritePlayers(int32_t hash, const std::string& game = "normal")
    {
        std::ofstream(saves + "users.xml")
            << "<cPManager><mPlayers><Player mName='Ann' mId='Ann' mActivePlayer='1' mSaveFileHash='" << hash
            << "' mActiveGameID='" << game << "'/></mPlayers></cPManager>";
        ASSERT_TRUE(profiles.Reload().LoadFromFile(saves + "users.xml"));
    }
    UserPlayer& Ann() { return *profiles->PeekCurrentPlayer(); }
    std::string AnnFile() { return saves + "Ann.xml"; }
    std::string AnnSave() { return test::ReadFile(AnnFile()); }
    // Writes Ann's file by hand with a checksum that matches it.
    void HandWrite(const std::string& content)
    {
        std::ofstream(AnnFile()) << content;
        Ann().mSaveFileHash = SaveFileHash(content);
        Ann().mSaveFileCheckPending = true;
    }
    // A known state: in level b after a, the door changed, the clock moved,
    // a score and a diary page.
    void PlaySomething()
    {
        quest->LoadGameState("", "", "currentPlayer", true); // first level, fresh
        QULevelManager::Instance()->RunDeferredLevelTasks(); // the next frame
        QUItem* door = quest->GetItem("Door");
        door->SetOverState("locked");
        door->changed = true;
        quest->FindCounter("Clock")->SetVal(7);
        Document::DiaryInstance()->AddPage("p1");
        Document::DiaryInstance()->SetActivePage("p1");
        quest->LoadGameState("", "b", "currentPlayer", false);
    }

    QUItemManager* quest = nullptr;
    std::string saves;
};

TEST_F(SavedGameTest, AKnownStateIsWrittenAsTheGoldenFileAndReadsBackToTheSameFile)
{
    PlaySomething();
    const std::string golden = "<?xml version=\"1.0\"?>\n"
                               "<ActiveState>\n"
                               "    <game id=\"normal\" activeLevelID=\"b\">\n"
                               "        <Guide active=\"\"/>\n"
                               "        <Diary active=\"p1\">\n"
                               "            <page id=\"p1\"/>\n"
                               "        </Diary>\n"
                               "        <Inventory ActiveIItemID=\"\"/>\n"
                               "        <ListTasksID/>\n"
                               "        <ListHintsID/>\n"
                               "        <Playlists/>\n"
                               "    </game>\n"
                               "    <Levels>\n"
                               "        <Level levelID=\"a\" levelIsActive=\"1\" GameMode=\"0\">\n"
                               "            <ExecTasks>\n"
                               "                <Task ID=\"enterLevel\" execCount=\"1\"/>\n"
                               "                <Task ID=\"lamp\" execCount=\"-1\"/>\n"
                               "            </ExecTasks>\n"
                               "        </Level>\n"
                               "        <Level levelID=\"b\" levelIsActive=\"1\" GameMode=\"4\" levelBackID=\"a\"/>\n"
                               "        <Level levelID=\"c\"/>\n"
                               "    </Levels>\n"
                               "    <Counters>\n"
                               "        <Counter counterID=\"Clock\" Val=\"7\" Val1=\"0\" minVal=\"0\" maxVal=\"50\" "
                               "isActive=\"0\"/>\n"
                               "    </Counters>\n"
                               "    <Score/>\n"
                               "    <QUItems>\n"
                               "        <QUItem itemID=\"Door\" mouseOverState=\"locked\" mousePrevOverState=\"exit\" "
                               "mousePrevClickState=\"open\"/>\n"
                               "    </QUItems>\n"
                               "</ActiveState>\n";
    EXPECT_EQ(AnnSave(), golden);
    EXPECT_TRUE(Logged("first time in a"));
    EXPECT_EQ(Ann().mSaveFileHash, SaveFileHash(golden));
    EXPECT_NE(test::ReadFile(saves + "users.xml").find("mSaveFileHash=\"" + std::to_string(int32_t(SaveFileHash(golden))) + "\""),
        std::string::npos);

    // A second run: everything back from the file, and saved again the same.
    objects.EndQuestLogic();
    Document::DiaryInstance()->ResetProgress();
    quest = LoadGame(kLevels);
    ASSERT_TRUE(quest->LoadGameState("", "", "currentPlayer", true));
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "b");
    EXPECT_EQ(quest->FindItem("Door")->mouseOverState, "locked");
    EXPECT_EQ(quest->FindCounter("Clock")->Val, 7);
    EXPECT_EQ(Document::DiaryInstance()->GetActivePage(), "p1");
    EXPECT_EQ(AnnSave(), golden);
}

TEST_F(SavedGameTest, ThePlayersOtherGameIsKeptAndANewPlayerDoesNotInheritIt)
{
    const std::string other = "<game id=\"extra\" activeLevelID=\"c\"><Diary active=\"x\"/></game>";
    HandWrite("<ActiveState><game id=\"normal\" activeLevelID=\"b\"><Guide active=\"g2\"/></game>" + other
        + "<Levels/></ActiveState>");
    quest->LoadGameState("", "", "currentPlayer", true);
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "b");
    EXPECT_EQ(Document::GuideInstance()->GetActivePage(), "g2");
    quest->LoadGameState("", "a", "currentPlayer", false);
    const std::string saved = AnnSave();
    EXPECT_NE(saved.find("<game id=\"normal\" activeLevelID=\"a\">"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<game id=\"extra\" activeLevelID=\"c\">\n        <Diary active=\"x\"/>"), std::string::npos)
        << saved;
    EXPECT_LT(saved.find("id=\"normal\""), saved.find("id=\"extra\""));

    // Another player without a file starts afresh: the extra game above is
    // not written into her file.
    std::ofstream(saves + "users.xml")
        << "<cPManager><mPlayers><Player mName='Bea' mId='Bea' mActivePlayer='1'/></mPlayers></cPManager>";
    ASSERT_TRUE(profiles.Reload().LoadFromFile(saves + "users.xml"));
    quest->LoadGameState("", "", "currentPlayer", true);
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "a");
    EXPECT_EQ(test::ReadFile(saves + "Bea.xml").find("extra"), std::string::npos) << test::ReadFile(saves + "Bea.xml");
    // Nor does she read on in Ann's guide: hers opens on its contents.
    EXPECT_EQ(Document::GuideInstance()->GetActivePage(), "");
}

TEST_F(SavedGameTest, ACheckpointThatWasNeverWrittenFallsBackToThePlayersFile)
{
    HandWrite("<ActiveState><game id=\"normal\" activeLevelID=\"b\"/><Levels/></ActiveState>");
    quest->LoadGameState("x", "", "currentPlayerCheckpoint", true);
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "b");
    // With a checkpoint file, that one is read.
    std::ofstream(saves + "Ann_check.xml") << "<ActiveState><game id=\"normal\" activeLevelID=\"c\"/></ActiveState>";
    quest->LoadGameState("x", "", "currentPlayerCheckpoint", true);
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "c");
}

TEST_F(SavedGameTest, AFailedWriteKeepsTheOldFileTheChecksumAndThePlayersFile)
{
    // Either the save itself or the players file that takes its checksum
    // cannot be written (their temporary names are taken by folders).
    for (const char* blocked : { "Ann.xml.new.tmp", "users.xml.tmp" }) {
        SCOPED_TRACE(blocked);
        quest->LoadGameState("", "", "currentPlayer", true);
        const std::string before = AnnSave();
        const uint32_t hash = Ann().mSaveFileHash;
        const std::string players = test::ReadFile(saves + "users.xml");
        ASSERT_EQ(hash, SaveFileHash(before));

        fs::create_directories(saves + blocked);
        quest->FindCounter("Clock")->SetVal(9);
        EXPECT_FALSE(quest->SaveGame(""));
        EXPECT_EQ(AnnSave(), before);
        EXPECT_EQ(Ann().mSaveFileHash, hash);
        EXPECT_EQ(test::ReadFile(saves + "users.xml"), players);
        EXPECT_FALSE(fs::exists(AnnFile() + ".new"));
        EXPECT_TRUE(Logged("the game could not be saved to " + AnnFile()));
        // The player is told once, with the folder and the reason; a second
        // failure says nothing new.
        const std::wstring notice = resources->TakeSaveFailureNotice();
        EXPECT_NE(notice.find(Platform::WideFromUtf8(Platform::ShortenedForDisplay(saves))), std::wstring::npos)
            << Platform::Utf8FromWide(notice);
        EXPECT_NE(notice.find(Platform::WideFromUtf8(std::strerror(EISDIR))), std::wstring::npos)
            << Platform::Utf8FromWide(notice);
        EXPECT_FALSE(quest->SaveGame(""));
        EXPECT_TRUE(resources->TakeSaveFailureNotice().empty());

        // The level change reads what could not be written, not the older file.
        quest->LoadGameState("", "b", "currentPlayer", false);
        EXPECT_EQ(quest->FindCounter("Clock")->Val, 9);
        EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "b");
        fs::remove_all(saves + blocked);
        ASSERT_TRUE(quest->SaveGame(""));
        EXPECT_NE(AnnSave().find("Val=\"9\""), std::string::npos);
        EXPECT_EQ(Ann().mSaveFileHash, SaveFileHash(AnnSave()));
        // Once a save succeeded, the next failure is told again.
        EXPECT_TRUE(resources->TakeSaveFailureNotice().empty());
        resources->ReportSaveFailure("again");
        EXPECT_FALSE(resources->TakeSaveFailureNotice().empty());
        resources->ReportSaveSuccess();
    }
}

// The game never writes a saved game or a players file larger than it reads
// back: such a save is refused with a warning, the last good one stays and
// is what the next run reads.
TEST_F(SavedGameTest, ASaveLargerThanTheGameReadsBackIsNeverWritten)
{
    const std::string huge(kMaxPlayerFileBytes + 1, 'x');
    struct Case {
        const char* name;
        std::function<void()> grow;
        std::string refused;
    };
    const Case cases[] = {
        { "the saved game", [&] { quest->GetItem("Door")->changeSurface = huge; }, AnnFile() + ".new" },
        { "the players file", [&] { Ann().mDifficultyLevel = huge; }, saves + "users.xml" },
    };
    for (const bool background : { false, true })
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (background ? ", by the save writer" : ", at once"));
            fs::remove(AnnFile());
            MessageDialogManager::Instance()->queue.clear();
            WritePlayers(0);
            objects.EndQuestLogic();
            quest = LoadGame(kLevels);
            quest->LoadGameState("", "", "currentPlayer", true);
            quest->FindCounter("Clock")->SetVal(5);
            ASSERT_TRUE(quest->SaveGame(""));
            const std::string before = AnnSave();
            const std::string players = test::ReadFile(saves + "users.xml");
            const uint32_t hash = Ann().mSaveFileHash;

            quest->FindCounter("Clock")->SetVal(6);
            quest->GetItem("Door")->changed = true;
            c.grow();
            quest->saveInBackground = background;
            const bool saved = quest->SaveGame("");
            quest->saveInBackground = false;
            SaveWriter::Instance()->WaitIdle();
            EXPECT_TRUE(background || !saved);
            EXPECT_EQ(AnnSave(), before);
            EXPECT_EQ(test::ReadFile(saves + "users.xml"), players);
            EXPECT_EQ(Ann().mSaveFileHash, hash);
            EXPECT_FALSE(fs::exists(AnnFile() + ".new"));
            EXPECT_TRUE(Logged("Not written: " + c.refused + " (it would take "));
            EXPECT_TRUE(Logged("the game could not be saved to " + AnnFile()));
            resources->ReportSaveSuccess();

            // The next run reads the last good save.
            ASSERT_TRUE(profiles.Reload().LoadFromFile(saves + "users.xml"));
            objects.EndQuestLogic();
            quest = LoadGame(kLevels);
            MessageDialogManager::Instance()->queue.clear();
            quest->LoadGameState("", "", "currentPlayer", true);
            EXPECT_EQ(quest->FindCounter("Clock")->Val, 5);
            EXPECT_TRUE(MessageDialogManager::Instance()->queue.empty());
        }
}

TEST_F(SavedGameTest, ASaveCutShortBetweenItsTwoFilesIsFinishedOrDroppedNeverBroken)
{
    // A save is written beside the player's file, then the players file takes
    // its checksum, then it replaces the player's file. A kill between the
    // steps leaves one of these.
    const std::string older = "<ActiveState><game id=\"normal\" activeLevelID=\"c\"/></ActiveState>";
    const std::string newer = "<ActiveState><game id=\"normal\" activeLevelID=\"b\"/></ActiveState>";
    struct Case {
        const char* name;
        bool checksumOfNewer;
        const char* level;
    };
    const Case cases[] = {
        { "killed before the players file", false, "c" },
        { "killed before the move", true, "b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandWrite(older);
        std::ofstream(AnnFile() + ".new") << newer;
        if (c.checksumOfNewer)
            Ann().mSaveFileHash = SaveFileHash(newer);
        fs::remove(AnnFile() + ".broken");
        MessageDialogManager::Instance()->queue.clear();

        quest->LoadGameState("", "", "currentPlayer", true);
        EXPECT_EQ(QULevelManager::Instance()->currentLevelId, c.level);
        EXPECT_FALSE(fs::exists(AnnFile() + ".new"));
        EXPECT_FALSE(fs::exists(AnnFile() + ".broken"));
        EXPECT_TRUE(MessageDialogManager::Instance()->queue.empty());
        EXPECT_EQ(Ann().mSaveFileHash, SaveFileHash(AnnSave()));
    }
    EXPECT_FALSE(Warned("User save file is broken"));
}

TEST_F(SavedGameTest, AKillBetweenAnyTwoStepsOfALevelChangeLeavesAGameThatWasSaved)
{
    // A level change saves the level it leaves, then the level it enters,
    // then the players file; each save of the player's file goes in steps.
    // At every point between two steps, and just before every call that
    // changes a file (steps or not), the save folder is copied as a kill
    // there would leave it, and each copy is then started from as the next
    // run of the game would.
    using Files = std::map<std::string, std::string>;
    auto folder = [this] {
        Files files;
        for (const fs::directory_entry& entry : fs::directory_iterator(saves))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = test::ReadFile(entry.path().string());
        return files;
    };
    auto restartFrom = [this](const Files& files) {
        SaveWriter::Instance()->WaitIdle();
        for (const fs::directory_entry& entry : fs::directory_iterator(saves))
            fs::remove_all(entry.path());
        for (const auto& [name, content] : files)
            std::ofstream(saves + name, std::ios::binary) << content;
        profiles.Reload();
        if (fs::exists(saves + "users.xml"))
            ASSERT_TRUE(profiles->LoadFromFile(saves + "users.xml"));
        else
            WritePlayers(0);
        objects.EndQuestLogic();
        quest = LoadGame(kLevels);
        MessageDialogManager::Instance()->queue.clear();
        quest->LoadGameState("", "", "currentPlayer", true);
    };
    // What the game was at each save, in the order they were made.
    const std::vector<std::pair<std::string, int>> saved = { { "a", 3 }, { "a", 8 }, { "b", 8 } };
    auto savedIndex = [&](const std::string& level, int clock) {
        for (size_t i = 0; i < saved.size(); ++i)
            if (saved[i] == std::make_pair(level, clock))
                return int(i);
        return -1;
    };

    struct Snapshot {
        std::string step;
        Files files;
    };
    for (const bool background : { false, true }) {
        SCOPED_TRACE(background ? "written by the save writer" : "written at once");
        restartFrom({}); // a new player's first level, saved
        ASSERT_EQ(QULevelManager::Instance()->currentLevelId, "a");
        ASSERT_EQ(quest->FindCounter("Clock")->Val, 3);

        std::vector<Snapshot> snapshots;
        std::mutex taking;
        size_t declared = 0;
        SaveWriter::SetStepHook([&](const char* step) {
            std::lock_guard<std::mutex> lock(taking);
            ++declared;
            snapshots.push_back({ step, folder() });
        });
        // And before every call that changes a file of the save folder,
        // whether or not the writer declares a step there.
        SetFileCallHook([&](const char* call, const std::string& path) {
            if (path.rfind(saves, 0) != 0)
                return;
            std::lock_guard<std::mutex> lock(taking);
            snapshots.push_back({ std::string("before ") + call + " " + path.substr(saves.size()), folder() });
        });
        quest->FindCounter("Clock")->SetVal(8);
        quest->saveInBackground = background;
        quest->LoadGameState("", "b", "currentPlayer", false);
        quest->saveInBackground = false;
        if (background)
            resources->SavePlayersInBackground();
        else
            resources->SavePlayers(false);
        SaveWriter::Instance()->WaitIdle();
        SaveWriter::SetStepHook(nullptr);
        SetFileCallHook(nullptr);
        snapshots.push_back({ "every save done", folder() });
        ASSERT_EQ(declared, 6u) << "three steps for each of the two saves";
        // Each save writes its file beside the old one and the players
        // file (create, write, rename each) and moves its file into place;
        // the players file is written once more at the end.
        EXPECT_GE(snapshots.size(), declared + 2 * 7 + 3 + 1);

        int last = 0;
        for (const Snapshot& snapshot : snapshots) {
            SCOPED_TRACE(snapshot.step);
            const int brokenBefore = test::CountContaining(LogLines(), "User save file is broken");
            restartFrom(snapshot.files);
            const std::string level = QULevelManager::Instance()->currentLevelId;
            const int clock = quest->FindCounter("Clock")->Val;
            const int index = savedIndex(level, clock);
            EXPECT_GE(index, last) << "resumed in " << level << " with the clock at " << clock;
            last = std::max(last, index);
            EXPECT_EQ(test::CountContaining(LogLines(), "User save file is broken"), brokenBefore);
            EXPECT_TRUE(MessageDialogManager::Instance()->queue.empty());
            EXPECT_FALSE(fs::exists(AnnFile() + ".broken"));
            EXPECT_EQ(Ann().mSaveFileHash, SaveFileHash(AnnSave()));
        }
        EXPECT_EQ(last, int(saved.size()) - 1) << "the last save is what the end resumes";
    }
}

TEST_F(SavedGameTest, ARejectedFileIsKeptAsBrokenAndTheGameStartsAfresh)
{
    struct Case {
        const char* name;
        bool checksumMatches;
        const char* content;
    };
    const Case cases[] = {
        { "edited by hand", false, "<ActiveState><game id=\"normal\" activeLevelID=\"b\"/></ActiveState>" },
        { "not well-formed", true, "<ActiveState><game id=\"normal\" activeLevelID=\"b\">" },
        { "wrong root", true, "<Other/>" },
    };
    // Each rejected file is kept beside the ones kept before, never over
    // them.
    const char* const kept[] = { ".broken", ".broken.2", ".broken.3" };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandWrite(c.content);
        if (!c.checksumMatches)
            Ann().mSaveFileHash ^= 1;
        MessageDialogManager::Instance()->queue.clear();
        quest->LoadGameState("", "", "currentPlayer", true);
        EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "a");
        EXPECT_EQ(test::ReadFile(AnnFile() + kept[round++]), c.content);
        ASSERT_EQ(MessageDialogManager::Instance()->queue.size(), 1u);
        EXPECT_EQ(MessageDialogManager::Instance()->queue.front().text, "BrokenUserSave");
        // The fresh game is saved with its own checksum.
        EXPECT_NE(AnnSave().find("activeLevelID=\"a\""), std::string::npos);
        EXPECT_EQ(Ann().mSaveFileHash, SaveFileHash(AnnSave()));
    }
    EXPECT_TRUE(Warned("User save file is broken"));
    EXPECT_EQ(test::ReadFile(AnnFile() + ".broken"), cases[0].content);
}

// The player's file is checked before any read, also when a checkpoint or a
// chosen file is read: a file changed outside the game is not trusted, so
// the game starts afresh.
TEST_F(SavedGameTest, ThePlayersFileIsCheckedBeforeACheckpointOrAQuickLoad)
{
    const std::string chosen = saves + "chosen.xml";
    std::ofstream(chosen) << "<ActiveState><game id=\"normal\" activeLevelID=\"c\"/></ActiveState>";
    std::ofstream(saves + "Ann_check.xml") << "<ActiveState><game id=\"normal\" activeLevelID=\"c\"/></ActiveState>";
    struct Case {
        const char* mode;
        std::string file;
    };
    const Case cases[] = { { "currentPlayerCheckpoint", "x" }, { "quickLoad", chosen } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        HandWrite("<ActiveState><game id=\"normal\" activeLevelID=\"b\"/></ActiveState>");
        quest->LoadGameState(c.file, "", c.mode, true);
        ASSERT_EQ(QULevelManager::Instance()->currentLevelId, "c") << "a trusted file is read";
        HandWrite("<ActiveState><game id=\"normal\" activeLevelID=\"b\"/></ActiveState>");
        Ann().mSaveFileHash ^= 1;
        quest->LoadGameState(c.file, "", c.mode, true);
        EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "a");
    }
}

// A save that cannot be written belongs to its player: another player made
// current does not get it, neither does the first profile made after a game
// played without one.
TEST_F(SavedGameTest, AnUnwrittenSaveIsNeverHandedToAnotherPlayer)
{
    std::ofstream(saves + "users.xml") << "<cPManager><mPlayers>"
                                          "<Player mName='Ann' mId='Ann' mActivePlayer='1'/><Player mName='Bea' mId='Bea'/>"
                                          "</mPlayers></cPManager>";
    ASSERT_TRUE(profiles.Reload().LoadFromFile(saves + "users.xml"));
    quest->LoadGameState("", "", "currentPlayer", true);
    quest->LoadGameState("", "b", "currentPlayer", false);
    fs::create_directories(saves + "Ann.xml.new.tmp");
    quest->FindCounter("Clock")->SetVal(9);
    EXPECT_FALSE(quest->SaveGame(""));

    quest->RestartGame("new", L"Bea");
    EXPECT_EQ(Ann().mName, L"Bea");
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "a");
    EXPECT_EQ(quest->FindCounter("Clock")->Val, 3);
    EXPECT_EQ(test::ReadFile(saves + "Bea.xml").find("Val=\"9\""), std::string::npos) << test::ReadFile(saves + "Bea.xml");

    // No player at all: the state of the game stays in memory for its level
    // changes, and goes when a first profile is made.
    profiles.Reset();
    quest->FindCounter("Clock")->SetVal(11);
    quest->LoadGameState("", "b", "currentPlayer", false);
    EXPECT_EQ(quest->FindCounter("Clock")->Val, 11);
    ASSERT_TRUE(profiles.Reload().AddPlayer(L"Cid"));
    quest->LoadGameState("", "", "currentPlayer", true);
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "a") << "Cid has no saved game: she starts afresh";
}

// A level change while saving is held keeps what was played: the state of
// the level being left stays in memory and is written once the change is
// over.
TEST_F(SavedGameTest, ALevelChangeWhileSavingIsHeldKeepsWhatWasPlayed)
{
    quest->LoadGameState("", "", "currentPlayer", true);
    const std::string before = AnnSave();
    quest->FindCounter("Clock")->SetVal(8);
    quest->GetItem("Door")->SetOverState("locked");
    quest->GetItem("Door")->changed = true;
    quest->saveBlockCount = 1;
    EXPECT_FALSE(quest->SaveGame(""));
    EXPECT_EQ(AnnSave(), before);

    quest->LoadGameState("", "b", "currentPlayer", false);
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "b");
    EXPECT_EQ(quest->saveBlockCount, 0);
    EXPECT_EQ(quest->FindCounter("Clock")->Val, 8);
    EXPECT_EQ(quest->FindItem("Door")->mouseOverState, "locked");
    EXPECT_NE(AnnSave().find("Val=\"8\""), std::string::npos) << AnnSave();
    EXPECT_EQ(Ann().mSaveFileHash, SaveFileHash(AnnSave()));
}

// A level change writes its saves on the save writer: the level is entered
// from the state in memory at once, and the files end as a save written at
// once leaves them; a write that fails there is handled as one that failed
// at once, when its end is known.
TEST_F(SavedGameTest, ALevelChangesSavesWrittenInTheBackgroundEndAsSavesWrittenAtOnce)
{
    auto change = [this](const std::string& level) {
        quest->saveInBackground = true;
        quest->LoadGameState("", level, "currentPlayer", false);
        resources->SavePlayersInBackground();
        quest->saveInBackground = false;
    };
    quest->LoadGameState("", "", "currentPlayer", true);
    quest->FindCounter("Clock")->SetVal(8);
    change("b");
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "b");
    EXPECT_EQ(quest->FindCounter("Clock")->Val, 8);
    SaveWriter::Instance()->WaitIdle();
    EXPECT_NE(AnnSave().find("Val=\"8\""), std::string::npos) << AnnSave();
    EXPECT_NE(AnnSave().find("activeLevelID=\"b\""), std::string::npos) << AnnSave();
    EXPECT_EQ(Ann().mSaveFileHash, SaveFileHash(AnnSave()));
    EXPECT_NE(test::ReadFile(saves + "users.xml").find("mSaveFileHash=\"" + std::to_string(int32_t(Ann().mSaveFileHash))),
        std::string::npos);
    EXPECT_FALSE(fs::exists(AnnFile() + ".new"));

    // The save itself, or the players file, cannot be written.
    for (const char* blocked : { "Ann.xml.new.tmp", "users.xml.tmp" }) {
        SCOPED_TRACE(blocked);
        const std::string before = AnnSave();
        const uint32_t hash = Ann().mSaveFileHash;
        const std::string players = test::ReadFile(saves + "users.xml");
        fs::create_directories(saves + blocked);
        quest->FindCounter("Clock")->SetVal(9);
        change("c");
        SaveWriter::Instance()->WaitIdle();
        EXPECT_EQ(AnnSave(), before);
        EXPECT_EQ(Ann().mSaveFileHash, hash);
        EXPECT_EQ(test::ReadFile(saves + "users.xml"), players);
        EXPECT_FALSE(fs::exists(AnnFile() + ".new"));
        EXPECT_TRUE(Logged("the game could not be saved to " + AnnFile()));
        EXPECT_FALSE(resources->TakeSaveFailureNotice().empty());
        // What was played is still there for the next change and save.
        fs::remove_all(saves + blocked);
        quest->LoadGameState("", "b", "currentPlayer", false);
        EXPECT_EQ(quest->FindCounter("Clock")->Val, 9);
        EXPECT_NE(AnnSave().find("Val=\"9\""), std::string::npos) << AnnSave();
        EXPECT_EQ(Ann().mSaveFileHash, SaveFileHash(AnnSave()));
        resources->ReportSaveSuccess();
    }
}

// A script's named save never takes a name the game keeps for the players.
TEST_F(SavedGameTest, ScriptSavesRefuseThePlayersOwnFileNames)
{
    std::ofstream(saves + "users.xml") << "<cPManager><mPlayers>"
                                          "<Player mName='Ann' mId='Ann' mActivePlayer='1'/><Player mName='Bea' mId='Bea'/>"
                                          "</mPlayers></cPManager>";
    ASSERT_TRUE(profiles.Reload().LoadFromFile(saves + "users.xml"));
    quest->LoadGameState("", "", "currentPlayer", true);
    const std::string players = test::ReadFile(saves + "users.xml");
    for (const char* name : { "users.xml", "USERS.XML", "Ann.xml", "ann.xml", "Bea.xml", "Bea_check.xml",
             "SaveActiveStateGame.xml", "sysdebug.log", "debug.log", "instance.lock", "Ann.xml.tmp", "Ann.xml.new",
             "Ann.xml.broken", "users.xml.broken.2" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(quest->SaveGame(name));
        EXPECT_TRUE(Warned(std::string("Game: refused saved-game file name, a file the game keeps for the players: ") + name));
    }
    EXPECT_EQ(test::ReadFile(saves + "users.xml"), players);
    EXPECT_FALSE(fs::exists(saves + "Bea.xml"));
    EXPECT_TRUE(quest->SaveGame("Cid.xml"));
}

// Switching games or players saves what was played since the last save.
TEST_F(SavedGameTest, SavingThePlayersWithTheGameSavesTheGameFirst)
{
    quest->LoadGameState("", "", "currentPlayer", true);
    quest->FindCounter("Clock")->SetVal(12);
    GameBoard& board = objects.MakeGameBoard();
    board.gameStarted = false;
    ASSERT_TRUE(resources->SavePlayers(true));
    EXPECT_EQ(AnnSave().find("Val=\"12\""), std::string::npos) << "nothing is saved before play has started";
    board.gameStarted = true;
    ASSERT_TRUE(resources->SavePlayers(true));
    EXPECT_NE(AnnSave().find("Val=\"12\""), std::string::npos);
    EXPECT_EQ(Ann().mSaveFileHash, SaveFileHash(AnnSave()));
    board.gameStarted = false;
}

TEST_F(SavedGameTest, FileNamesFromScriptsStayInTheSaveFolder)
{
    quest->LoadGameState("", "", "currentPlayer", true);
    for (const char* name : { "../x.xml", "sub/x.xml", "..", "/tmp/../etc/x.xml" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(quest->SaveGame(name));
        EXPECT_TRUE(Warned(std::string("Game: refused saved-game file name, nothing saved: ") + name));
    }
    EXPECT_FALSE(fs::exists(fs::path(saves).parent_path().parent_path() / "x.xml"));
    EXPECT_TRUE(quest->SaveGame("activity.xml"));
    EXPECT_TRUE(fs::exists(saves + "activity.xml"));
}

TEST_F(SavedGameTest, SavingIsRefusedWhileBlockedOrWithoutAPlayerFile)
{
    quest->saveBlockCount = 1;
    EXPECT_FALSE(quest->SaveGame(""));
    quest->saveBlockCount = 0;
    // After a script call cut short by the quit the game holds half of a
    // handler: no save of the run writes it, the player's own or a named one.
    quest->cutByQuit = true;
    EXPECT_FALSE(quest->SaveGame(""));
    EXPECT_FALSE(quest->SaveGame("copy.xml"));
    EXPECT_FALSE(fs::exists(AnnFile()));
    quest->cutByQuit = false;
    Ann().mSavePath.clear();
    if (profiles->GetDefaultPlayer()->mSavePath.empty())
        EXPECT_FALSE(quest->SaveGame(""));
    EXPECT_FALSE(fs::exists(AnnFile()));
}

// A level whose entry enters a level again would be entered for ever: the
// entries without the player's input are counted, the one past the most is
// refused with a warning (once), and a key or a button counts afresh.
TEST_F(SavedGameTest, LevelsEnteredOverAndOverWithoutInputAreRefused)
{
    for (int i = 0; i < QUItemManager::kMostLevelEntriesWithoutInput; ++i)
        ASSERT_TRUE(quest->LoadGameState("", i % 2 ? "a" : "b", "currentPlayer", false)) << i;
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "a");
    EXPECT_FALSE(quest->LoadGameState("", "b", "currentPlayer", false));
    EXPECT_FALSE(quest->LoadGameState("", "b", "currentPlayer", false));
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "a");
    const std::vector<std::string> warnings = Warnings();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                  "Game: level change refused: 16 levels were entered in a row without the player pressing a key or a "
                  "button (does a level's entry enter a level again?): b"),
        1);
    quest->levelEntriesWithoutInput = 0;
    EXPECT_TRUE(quest->LoadGameState("", "b", "currentPlayer", false));
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "b");
}

TEST_F(SavedGameTest, AnUnknownLevelIsRefusedInPlayAndASavedOneResumesAtTheFirstLevel)
{
    quest->LoadGameState("", "", "currentPlayer", true);
    quest->LoadGameState("", "b", "currentPlayer", false);
    EXPECT_FALSE(quest->LoadGameState("", "nowhere", "currentPlayer", false));
    EXPECT_TRUE(Warned("Game: Unknown level: nowhere"));
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "b");

    HandWrite("<ActiveState><game id=\"normal\" activeLevelID=\"gone\"/></ActiveState>");
    quest->LoadGameState("", "", "currentPlayer", true);
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "a");

    // In the bonus game, at the bonus game's first level.
    VarDB::Instance()->SetString("ExtraGameFirstLevel", "c");
    WritePlayers(0, "extra");
    HandWrite("<ActiveState><game id=\"extra\" activeLevelID=\"gone\"/></ActiveState>");
    quest->LoadGameState("", "", "currentPlayer", true);
    EXPECT_EQ(QULevelManager::Instance()->currentLevelId, "c");
}

// The level the start is expected to enter, read ahead from the player's
// file so that it can be built during the loading screen, is the level the
// start then enters, whatever the file holds.
TEST_F(SavedGameTest, TheLevelReadAheadForTheStartIsTheOneTheStartEnters)
{
    VarDB::Instance()->SetString("ExtraGameFirstLevel", "c");
    struct Case {
        const char* game; // the player's active game
        const char* file; // Ann's file; null: none
        const char* level;
    };
    const Case cases[] = {
        { "normal", nullptr, "a" },
        { "normal", "<ActiveState><game id=\"normal\" activeLevelID=\"b\"/><Levels/></ActiveState>", "b" },
        { "normal", "<ActiveState><game id=\"normal\" activeLevelID=\"gone\"/></ActiveState>", "a" },
        { "normal", "<ActiveState><game id=\"extra\" activeLevelID=\"b\"/></ActiveState>", "c" },
        { "extra", "<ActiveState><game id=\"normal\" activeLevelID=\"a\"/><game id=\"extra\" activeLevelID=\"b\"/>"
                   "</ActiveState>", "b" },
        { "extra", "<ActiveState><game id=\"extra\" activeLevelID=\"gone\"/></ActiveState>", "c" },
        { "normal", "<ActiveState><game id=", "a" },
        { "normal", "<Other/>", "a" },
    };
    for (const Case& c : cases) {
        WritePlayers(0, c.game);
        std::error_code ec;
        fs::remove(AnnFile(), ec);
        if (c.file)
            HandWrite(c.file);
        const std::string guess = quest->StartLevelId();
        quest->LoadGameState("", "", "currentPlayer", true);
        EXPECT_EQ(guess, c.level) << (c.file ? c.file : "no file");
        EXPECT_EQ(QULevelManager::Instance()->currentLevelId, guess) << (c.file ? c.file : "no file");
    }
}

// The text of save number n: the first save with the clock's value n.
std::string SaveNumber(const std::string& first, int n)
{
    std::string text = first;
    const std::string marker = "<Counter counterID=\"Clock\" Val=\"3\"";
    size_t at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, marker.size(), "<Counter counterID=\"Clock\" Val=\"" + std::to_string(n) + "\"");
    return text;
}

TEST_F(SavedGameTest, AKilledSaveLeavesTheOldFileOrTheNewOneNeverAMix)
{
    quest->LoadGameState("", "", "currentPlayer", true);
    ASSERT_TRUE(quest->SaveGame(""));
    const std::string first = AnnSave();
    ASSERT_NE(first.find("<Counter counterID=\"Clock\" Val=\"3\""), std::string::npos);

    std::mt19937 random(25);
    int next = 1; // every child starts its saves here, so each file is known
    for (int round = 0; round < 200; ++round) {
        const int from = next;
        next += 100000;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            for (int n = from;; ++n) {
                quest->FindCounter("Clock")->Val = n;
                quest->SaveGame("");
                if (n == from) // the first save is down: the killing may start
                    (void)!write(ready[1], "x", 1);
            }
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // Somewhere in the saves that follow.
        const long delay = long(random() % 5000); // up to 5 ms
        timespec wait { 0, delay * 1000 };
        nanosleep(&wait, nullptr);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        const std::string text = AnnSave();
        tinyxml2::XMLDocument parsed;
        ASSERT_EQ(parsed.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS) << "round " << round;
        const tinyxml2::XMLElement* counter =
            parsed.RootElement()->FirstChildElement("Counters")->FirstChildElement("Counter");
        ASSERT_NE(counter, nullptr);
        const int n = counter->IntAttribute("Val", -1);
        ASSERT_EQ(text, SaveNumber(first, n)) << "round " << round;
        ASSERT_GE(n, from) << "round " << round;
        tinyxml2::XMLDocument players;
        ASSERT_EQ(players.LoadFile((saves + "users.xml").c_str()), tinyxml2::XML_SUCCESS) << "round " << round;
        // The players file's checksum names the player's file, or the save
        // waiting beside it that the next reading puts in its place.
        const uint32_t listed = uint32_t(players.RootElement()
                                             ->FirstChildElement("mPlayers")
                                             ->FirstChildElement("Player")
                                             ->IntAttribute("mSaveFileHash"));
        const bool pendingListed =
            fs::exists(AnnFile() + ".new") && SaveFileHash(test::ReadFile(AnnFile() + ".new")) == listed;
        ASSERT_TRUE(SaveFileHash(text) == listed || pendingListed) << "round " << round;
    }
}

TEST_F(SavedGameTest, TheChecksumOfTheProfile)
{
    struct Case {
        std::string bytes;
        uint32_t hash;
    };
    const Case cases[] = {
        { "", 0u },
        { "a", 0x9E377A1Au },
        { "abc", 0xFB515711u },
        { "acb", 0xFB515451u },
        { std::string("\xff", 1), 0x9E377AB8u },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveFileHash(c.bytes), c.hash) << c.bytes;
    EXPECT_EQ(int32_t(0xFB515711u), -78555375);

    // A missing file and an empty one both give 0; a file gives its bytes'.
    EXPECT_EQ(Ann().ComputeSaveFileHash(), 0u);
    std::ofstream(AnnFile()).flush();
    EXPECT_EQ(Ann().ComputeSaveFileHash(), 0u);
    std::ofstream(AnnFile()) << "abc";
    EXPECT_EQ(Ann().ComputeSaveFileHash(), 0xFB515711u);

    // Checked once per change: a mismatch is reported once.
    Ann().mSaveFileHash = 1;
    Ann().mSaveFileCheckPending = true;
    EXPECT_FALSE(Ann().CheckSaveFile());
    EXPECT_FALSE(Ann().CheckSaveFile());
    EXPECT_EQ(MessageDialogManager::Instance()->queue.size(), 1u);
    EXPECT_TRUE(Ann().mTutorialEnable);
}

} // namespace
