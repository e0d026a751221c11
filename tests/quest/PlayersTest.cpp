// Player profiles: adding, removing and switching, ids that must stay safe
// file names, play time, restarts, the difficulty and its base values.
#include "quest/UserPlayersManager.h"

#include "quest/Document.h"
#include "menus/WidgetDifficulties.h"
#include "engine/gui/GUIElement.h"
#include "widgets/InventoryMap.h"
#include "scene/GameModes.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/BoardObjects.h"
#include "tests/support/Players.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Gives each test a save folder and a fresh set of players. The dot on players acts on the wrapper
// (Reload, Reset), the arrow reaches the manager inside it.
class PlayersTest : public questtest::QuestFixture {
protected:
    // The diary and the guide, as the owner's players' step makes them.
    test::Documents documents;
    void SetUp() override
    {
        // The base comes first: the lines below use its dir and resources.
        QuestFixture::SetUp();
        VarDB::Instance()->SetString("ProjectName", "Players_" + dir.path().filename().string());
        // The project name, which contains the test's own directory name, is set before this call.
        // A failure here ends SetUp, and the test body does not run.
        ASSERT_EQ(resources->SetupSaveFolder(), 0);
        // The save folder's log is not the one the fixture reads.
        SystemDebug::Instance()->Open(0, L"sysdebug.log", Platform::WideFromUtf8(dir.str() + "/"));
        saves = Platform::Utf8FromWide(resources->GetSaveFolder());
        players.Reload();
    }
    void TearDown() override
    {
        // The players go while their folder still exists. The diary is shared by the whole
        // process, so its pages would otherwise reach the next test.
        players.Reset();
        Document::DiaryInstance()->Clear();
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not stop the rest of the teardown.
        fs::remove_all(saves, ec);
        QuestFixture::TearDown();
    }
    // Replaces the players file with the given entries and loads it. A failed assertion returns
    // from this helper only; the calling test goes on.
    void WriteUsers(const std::string& entries)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is loaded.
        std::ofstream(saves + "users.xml") << "<cPManager><mPlayers>" << entries << "</mPlayers></cPManager>";
        ASSERT_TRUE(players->LoadFromFile(saves + "users.xml"));
    }
    std::string Users() { return test::ReadFile(saves + "users.xml"); }
    // Gives "none" when no player is current, so a test can compare without a null check.
    std::string Current()
    {
        auto player = players->PeekCurrentPlayer();
        return player ? Platform::Utf8FromWide(player->mName) : "none";
    }

    test::Players players;
    // Ends with a separator: file names are appended to it directly.
    std::string saves;
};

TEST_F(PlayersTest, AddingProfiles)
{
    // The cases run in order against one manager, so each result depends on the profiles added
    // before it.
    struct Case {
        const wchar_t* name;
        bool added;
        const char* why;
    };
    // An id is built from the name, with a space written as its character code: "a b" becomes
    // a32b, which the case before has taken. Nine cases succeed, which fills the list before p9.
    const Case cases[] = {
        { L"Anna", true, "the first" },
        { L"anna", false, "the same name ignoring case" },
        { L"USERS", false, "would be named like the players file" },
        { L"Anna2", true, "another name" },
        { L"a32b", true, "a name that is its own id" },
        { L"a b", false, "its id a32b is taken" },
        { L"\u00c9mile", true, "a name beyond ASCII" },
        { L"\u00e9MILE", false, "the same name with other accented case" },
        { L"x_check", true, "its id is not a checkpoint" },
        { L"p5", true, "" },
        { L"p6", true, "" },
        { L"p7", true, "" },
        { L"p8", true, "the ninth" },
        { L"p9", false, "the tenth with PlayersMax 9" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(players->AddPlayer(c.name), c.added) << Platform::Utf8FromWide(c.name) << ": " << c.why;
    // Adding a profile does not switch to it; the first one stays current.
    EXPECT_EQ(Current(), "Anna");
    // A name ending like a checkpoint gets a mark appended to its id, so its file name differs
    // from a checkpoint's.
    EXPECT_EQ(players->FindPlayer(L"x_check")->mId, L"x_check!");
    EXPECT_EQ(players->FindPlayer(L"a32b")->GetSaveFilePath(), resources->GetSaveFolder() + L"a32b.xml");
}

TEST_F(PlayersTest, TheFirstProfileTakesTheDefaultsAndIsWrittenAtOnce)
{
    // The variable is in place before Reload, and the first profile then starts in full screen.
    VarDB::Instance()->SetInt("OptionsFullScreen", 1);
    players.Reload();
    ASSERT_TRUE(players->AddPlayer(L"Anna"));
    auto anna = players->FindPlayer(L"Anna");
    EXPECT_TRUE(anna->mFullScreen);
    EXPECT_FLOAT_EQ(anna->mMusicVol, 0.75f);
    // A crash now still finds Anna in the players file.
    EXPECT_NE(Users().find("mName=\"Anna\" mActivePlayer=\"1\""), std::string::npos);

    // These changes are made on the object alone and never saved, yet Bob takes over two of them.
    // A new profile copies the current player's screen mode and volume, while the system cursor
    // setting starts afresh.
    anna->mFullScreen = false;
    anna->mSoundVol = 0.5f;
    anna->mUseSystemCursor = true;
    ASSERT_TRUE(players->AddPlayer(L"Bob"));
    auto bob = players->FindPlayer(L"Bob");
    EXPECT_FALSE(bob->mFullScreen);
    EXPECT_FLOAT_EQ(bob->mSoundVol, 0.5f);
    EXPECT_FALSE(bob->mUseSystemCursor);
    EXPECT_EQ(Current(), "Anna");
}

TEST_F(PlayersTest, AStoredIdThatIsNoSafeFileNameIsRebuilt)
{
    // Four kinds of stored id: one that leaves the folder, a plain one, one already used by Ann,
    // and one that would name the players file itself.
    WriteUsers("<Player mName='Eve' mId='../evil' mActivePlayer='0'/>"
               "<Player mName='Ann' mId='Ann' mActivePlayer='1'/>"
               "<Player mName='Ann2' mId='Ann' mActivePlayer='0'/>"
               "<Player mName='Bo' mId='users'/>");
    auto eve = players->FindPlayer(L"Eve");
    EXPECT_EQ(eve->mId, L"Eve");
    EXPECT_EQ(eve->GetSaveFilePath(), resources->GetSaveFolder() + L"Eve.xml");
    EXPECT_TRUE(Warned("Players file: the id \"../evil\" of Eve is no safe file name; Eve is used"));
    EXPECT_EQ(players->FindPlayer(L"Bo")->mId, L"Bo");

    // Deleting stays inside the save folder.
    const std::string outside = saves + "../evil.xml";
    // Both candidates exist before the removal: the file the stored id pointed to and the one the
    // rebuilt id names. Only the second may disappear.
    std::ofstream(outside) << "not the player's";
    std::ofstream(saves + "Eve.xml") << "<ActiveState/>";
    EXPECT_TRUE(players->RemovePlayer(L"Eve"));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(saves + "Eve.xml"));
    // This file lies beside the save folder, which TearDown does not reach.
    fs::remove(outside);
    // The players file no longer lists Eve, at once.
    EXPECT_EQ(Users().find("Eve"), std::string::npos);

    // A save file another profile uses stays.
    std::ofstream(saves + "Ann.xml") << "<ActiveState/>";
    // Ann2 was listed with Ann's id, so this removal must not take Ann's game along.
    EXPECT_TRUE(players->RemovePlayer(L"Ann2"));
    EXPECT_TRUE(fs::exists(saves + "Ann.xml"));
    // An unknown name removes nothing and is reported as false.
    EXPECT_FALSE(players->RemovePlayer(L"Nobody"));
}

// Names and ids that the players file could not keep, or that name files
// the game keeps for itself or that no file system takes.
TEST_F(PlayersTest, NamesAndIdsAPlayersFileCannotSmuggleIn)
{
    // Lengths are tried in three ways: 10000 plain letters, 200 accented letters that take 400
    // bytes in UTF-8, and an id of 400 digits. A limit counted in characters would judge the
    // second one too short by half.
    const std::string longName(10000, 'n');
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xc3\xa9";
    const std::string digits(400, '7');
    // Of the eight entries the first two have no usable name and are skipped, which leaves the six
    // expected below.
    WriteUsers("<Player/>"
               "<Player mName=' ' mId='blank'/>"
               "<Player mName='A&#1;n&#x9;n' mActivePlayer='1'/>"
               "<Player mName='&#x202E;Eve&#x2066;' mId='Eve'/>"
               "<Player mName='Sal' mId='SaveActiveStateGame'/>"
               "<Player mName='Dee' mId='" + digits + "'/>"
               "<Player mName='" + longName + "'/>"
               "<Player mName='" + accents + "'/>");
    std::string listed;
    for (const auto& [name, player] : players->GetPlayers())
        listed += Platform::Utf8FromWide(name).substr(0, 12) + "|";
    EXPECT_EQ(players->GetPlayers().size(), 6u) << listed;
    EXPECT_TRUE(Logged("!Warning: Players file: a player without a name is skipped"));
    EXPECT_TRUE(Logged("!Warning: Players file: a player with a blank name is skipped"));
    // The control character and the tab were dropped from the name, and the entry's active flag
    // still applies to what is left.
    ASSERT_TRUE(players->FindPlayer(L"Ann"));
    EXPECT_EQ(Current(), "Ann");
    // The characters that turn the writing direction are dropped from the name as well, so it can
    // be found by its visible letters.
    ASSERT_TRUE(players->FindPlayer(L"Eve"));
    // Sal's stored id is a name the game keeps for itself and Dee's is too long; both are rebuilt
    // from the player's name.
    EXPECT_EQ(players->FindPlayer(L"Sal")->mId, L"Sal");
    EXPECT_EQ(players->FindPlayer(L"Dee")->mId, L"Dee");
    for (const auto& [name, player] : players->GetPlayers()) {
        SCOPED_TRACE(Platform::Utf8FromWide(name).substr(0, 20));
        // Counted in bytes, as file systems do. With ".xml" and ".new.tmp" the longest name has
        // 101 + 12 = 113 bytes, below the usual limit of 255.
        EXPECT_LE(Platform::Utf8FromWide(player->mId).size(), 101u);
        // Every file the game writes for the player gets a name the file
        // system takes.
        const std::string file = Platform::Utf8FromWide(player->GetSaveFilePath()) + ".new.tmp";
        // A stream that cannot open its file reports nothing by itself, hence the check on the
        // next line.
        std::ofstream(file) << "x";
        EXPECT_TRUE(fs::exists(file));
        fs::remove(file);
    }

    // Written back, the file holds nothing an XML reader refuses.
    ASSERT_TRUE(players->SaveToFile(saves + "users.xml"));
    const std::string written = Users();
    // The bytes are read as unsigned; as signed ones the accented letters would be negative and
    // fail the comparison.
    for (unsigned char c : written)
        EXPECT_TRUE(c >= 0x20 || c == '\n') << int(c);
    // These three bytes are U+202E in UTF-8, the character in Eve's entry.
    EXPECT_EQ(written.find("\xe2\x80\xae"), std::string::npos);

    // The game refuses such names when they are added.
    EXPECT_FALSE(players->AddPlayer(L"\u202eBob"));
    EXPECT_FALSE(players->AddPlayer(L"B\nob"));
    // The plain name is still free: the two refused attempts left no Bob behind.
    EXPECT_TRUE(players->AddPlayer(L"Bob"));
}

// A hand-edited file gives two players one id (ignoring case): each gets a
// saved game of its own, and neither game is lost.
TEST_F(PlayersTest, PlayersSharingAnIdEachKeepTheirOwnSavedGame)
{
    // The two games differ in their level alone, which is enough to give them different checksums
    // and to tell whose game a file holds.
    const std::string annaGame = "<ActiveState><game id=\"normal\" activeLevelID=\"a\"/></ActiveState>";
    const std::string beaGame = "<ActiveState><game id=\"normal\" activeLevelID=\"b\"/></ActiveState>";
    // The players file stores the checksum as a signed 32-bit decimal number, so values in the
    // upper half are written with a minus sign.
    auto hash = [](const std::string& text) { return std::to_string(int32_t(SaveFileHash(text))); };

    // One file, written last by Bea: she keeps it; Anna, whose game it
    // overwrote, gets an id of her own.
    std::ofstream(saves + "anna.xml") << beaGame;
    WriteUsers("<Player mName='Anna' mId='anna' mActivePlayer='1' mSaveFileHash='" + hash(annaGame) + "'/>"
               "<Player mName='Bea' mId='anna' mSaveFileHash='" + hash(beaGame) + "'/>");
    EXPECT_EQ(players->FindPlayer(L"Bea")->mId, L"anna");
    // The id built from her name, "Anna", equals "anna" when case is ignored, so a number is
    // added.
    EXPECT_EQ(players->FindPlayer(L"Anna")->mId, L"Anna~2");
    EXPECT_EQ(test::ReadFile(saves + "anna.xml"), beaGame);
    EXPECT_TRUE(Logged("!Warning: Players file: Anna and Bea share the saved game id \"anna\""));
    // The next stage needs a folder without this file.
    fs::remove(saves + "anna.xml");

    // Ids that differ only in case: two files here; each player takes its
    // own along.
    players.Reload();
    // Two files exist only where the file system tells case apart, which this stage relies on.
    std::ofstream(saves + "Anna.xml") << annaGame;
    std::ofstream(saves + "anna.xml") << beaGame;
    WriteUsers("<Player mName='Anna' mId='Anna' mActivePlayer='1' mSaveFileHash='" + hash(annaGame) + "'/>"
               "<Player mName='Bea' mId='anna' mSaveFileHash='" + hash(beaGame) + "'/>");
    auto anna = players->FindPlayer(L"Anna");
    auto bea = players->FindPlayer(L"Bea");
    EXPECT_EQ(anna->mId, L"Anna");
    // Bea's id now comes from her name, and her game is found under the new file name.
    EXPECT_EQ(bea->mId, L"Bea");
    EXPECT_EQ(test::ReadFile(saves + "Anna.xml"), annaGame);
    EXPECT_EQ(test::ReadFile(saves + "Bea.xml"), beaGame);
    // The stored checksum still fits the file under each player's id, so neither was handed the
    // other's game.
    EXPECT_TRUE(anna->CheckSaveFile());
    EXPECT_TRUE(bea->CheckSaveFile());
    // Read again (a run stopped before the players file was written), the
    // same ids and files come out.
    players.Reload();
    // Read as it lies on disk, not written anew by WriteUsers. Bea.xml is already there this time
    // and must come through with her game intact.
    ASSERT_TRUE(players->LoadFromFile(saves + "users.xml"));
    EXPECT_EQ(players->FindPlayer(L"Bea")->mId, L"Bea");
    EXPECT_EQ(test::ReadFile(saves + "Bea.xml"), beaGame);
    EXPECT_EQ(test::ReadFile(saves + "Anna.xml"), annaGame);
    // The next stage expects a Bea.xml made from Anna's game, so the one from this stage must be
    // gone.
    for (const char* file : { "Anna.xml", "Bea.xml", "users.xml" })
        fs::remove(saves + file);

    // One file whose checksum both hold (the same game, copied by hand):
    // the first keeps it, the other gets a copy, and neither loses it.
    players.Reload();
    std::ofstream(saves + "anna.xml") << annaGame;
    // Both entries carry the checksum of the one file, so it cannot decide between them and the
    // order in the list does.
    WriteUsers("<Player mName='Anna' mId='anna' mActivePlayer='1' mSaveFileHash='" + hash(annaGame) + "'/>"
               "<Player mName='Bea' mId='anna' mSaveFileHash='" + hash(annaGame) + "'/>");
    // Looked up again, because the old pointers belong to the players from before the reload.
    anna = players->FindPlayer(L"Anna");
    bea = players->FindPlayer(L"Bea");
    EXPECT_EQ(anna->mId, L"anna");
    EXPECT_EQ(bea->mId, L"Bea");
    EXPECT_EQ(test::ReadFile(saves + "anna.xml"), annaGame);
    EXPECT_EQ(test::ReadFile(saves + "Bea.xml"), annaGame);
    EXPECT_TRUE(anna->CheckSaveFile());
    EXPECT_TRUE(bea->CheckSaveFile());
}

TEST_F(PlayersTest, HandEditedEntries)
{
    // Volumes outside 0 to 1 are brought to the nearer end: 7 becomes 1 and -1 becomes 0. No end
    // is nearer to nan, so it gives way to the default, while 0.25 is kept.
    WriteUsers("<Player mName='A' mActivePlayer='1' mMusicVol='7' mSoundVol='-1'/>"
               "<Player mName='B' mActivePlayer='1' mMusicVol='nan' mSoundVol='0.25'/>"
               "<Player mName='C' mActivePlayer='0'/>");
    EXPECT_EQ(Current(), "B"); // the later active one
    EXPECT_FLOAT_EQ(players->FindPlayer(L"A")->mMusicVol, 1.0f);
    EXPECT_FLOAT_EQ(players->FindPlayer(L"A")->mSoundVol, 0.0f);
    EXPECT_FLOAT_EQ(players->FindPlayer(L"B")->mMusicVol, players->GetDefaultPlayer()->mMusicVol);
    EXPECT_FLOAT_EQ(players->FindPlayer(L"B")->mSoundVol, 0.25f);
}

TEST_F(PlayersTest, SwitchingCreditsThePlayTimeAndResetsTheDiary)
{
    // Play time is in milliseconds; A starts with one second.
    WriteUsers("<Player mName='A' mActivePlayer='1' mPlayTime='1000'/><Player mName='B' mActivePlayer='0'/>");
    TimerManager* timers = TimerManager::Instance();
    timers->ResumeAll();
    players->UpdatePlayTime(); // the clock starts
    timers->Update(300000);
    Document::DiaryInstance()->AddPage("p1");
    // No UpdatePlayTime comes before the switch, so the switch itself must credit the time that is
    // still open: 1000 + 300000 = 301000 for A and nothing for B.
    players->SetCurrentPlayer(L"B");
    EXPECT_EQ(players->FindPlayer(L"A")->mPlayTime, 301000u);
    EXPECT_EQ(players->FindPlayer(L"B")->mPlayTime, 0u);
    EXPECT_EQ(Current(), "B");
    // The page added for A is gone, so B does not see A's diary.
    EXPECT_EQ(Document::DiaryInstance()->GetActivePage(), "");
    timers->Update(2000);
    // Again without a call to UpdatePlayTime: the two seconds since the switch are already in the
    // value, and it shows as 0:00:02.
    EXPECT_EQ(players->GetCurrentPlayer()->mPlayTime, 2000u);
    EXPECT_EQ(players->GetCurrentPlayer()->GetPlayedTimeText(), L"0:00:02");

    // An unknown name leaves B current.
    players->SetCurrentPlayer(L"Nobody");
    EXPECT_EQ(Current(), "B");
    EXPECT_TRUE(players->IsNormalGameActive());
    EXPECT_FALSE(players->IsExtraGameActive());
    // Which game is active follows from this id alone; the two answers swap as soon as it changes.
    players->GetCurrentPlayer()->mActiveGameID = "extra";
    EXPECT_FALSE(players->IsNormalGameActive());
    EXPECT_TRUE(players->IsExtraGameActive());
}

TEST_F(PlayersTest, RestartAdvancesTheHiddenObjectGroup)
{
    struct Case {
        // The value of FixedHOItemGroupID; with 1 a restart moves the group on, with 0 it stays.
        int fixed;
        const char* game;
        // The normal game's group before the restart. The extra game's always starts at "2".
        const char* group;
        // The group in effect after the restart. It begins as "x", so an "x" here means that
        // nothing was written.
        const char* inEffect;
        const char* normal;
        const char* extra;
    };
    // Groups go round from 1 to 3: "1" becomes "2" and "3" becomes "1". "0" and "abc" are no
    // groups, so the restart leaves them and the one in effect alone. In the last case the extra
    // game is active: its "2" becomes "3" and the normal group stays.
    const Case cases[] = {
        { 1, "normal", "3", "1", "1", "2" },
        { 1, "normal", "1", "2", "2", "2" },
        { 0, "normal", "3", "3", "3", "2" },
        { 1, "normal", "0", "x", "0", "2" },
        { 1, "normal", "abc", "x", "abc", "2" },
        { 1, "extra", "3", "3", "3", "3" },
    };
    for (const Case& c : cases) {
        VarDB::Instance()->SetInt("FixedHOItemGroupID", c.fixed);
        UserPlayer player(L"P");
        player.mActiveGameID = c.game;
        player.mHOItemGroupID = "x";
        player.mHOItemGroupIDNormal = c.group;
        player.mHOItemGroupIDExtra = "2";
        player.mDifficultyLevel = "resources/difficulties/hard.xml";
        player.mTutorialEnable = true;
        player.ResetForRestart();
        EXPECT_EQ(player.mHOItemGroupID, c.inEffect) << c.fixed << c.game << c.group;
        EXPECT_EQ(player.mHOItemGroupIDNormal, c.normal) << c.fixed << c.game << c.group;
        EXPECT_EQ(player.mHOItemGroupIDExtra, c.extra) << c.fixed << c.game << c.group;
        // A restart also clears the chosen difficulty and the tutorial answer.
        EXPECT_TRUE(player.mDifficultyLevel.empty());
        EXPECT_FALSE(player.mTutorialEnable);
    }

    // In a hidden-object scene the quest takes the group in effect.
    QUItemManager* quest = &objects.MakeQuestLogic();
    // The quest is in hidden-object mode before the selection, which is when the group is passed
    // on to it.
    quest->gameMode = GameMode::Hog;
    UserPlayer player(L"P");
    player.mActiveGameID = "extra";
    player.mHOItemGroupIDExtra = "3";
    // The active game is "extra", so its group 3 is taken, both for the player and for the quest.
    player.SelectActiveHOItemGroup();
    EXPECT_EQ(player.mHOItemGroupID, "3");
    EXPECT_EQ(quest->hoGroupSetID, "3");
}

TEST_F(PlayersTest, ADifficultyAppliesOverTheBaseAndSwitchingRestoresIt)
{
    VarDB* vars = VarDB::Instance();
    // Makes paths that start with "resources/" lead to the test's own folder, where the files
    // below are written.
    SetResourcesFolder(folder);
    Write("difficulties/hard.xml", "<SettingList><InitVars>"
                                   "<var varID='HintRechargeTime' varVal='90000'/>"
                                   "<var varID='PenaltyEnable' varVal='1'/>"
                                   "<var varID='TutorialEnabled' varVal='0'/>"
                                   "</InitVars></SettingList>");
    Write("difficulties/broken.xml", "<SettingList><InitVars>");
    Write("elsewhere.xml", "<SettingList/>");
    // The base values, set before any player is loaded. Switching away from a difficulty has to
    // return to exactly these.
    vars->SetInt("HintRechargeTime", 30000);
    vars->SetInt("PenaltyEnable", 0);

    // Anna has a valid choice, Bob none, Eve one that starts in the right folder but leaves it
    // through "..", and Kim one whose file breaks off.
    WriteUsers("<Player mName='Anna' mActivePlayer='1' mDifficultyLevel='resources/difficulties/hard.xml'/>"
               "<Player mName='Bob'/>"
               "<Player mName='Eve' mDifficultyLevel='resources/difficulties/../elsewhere.xml'/>"
               "<Player mName='Kim' mDifficultyLevel='resources/difficulties/broken.xml'/>");
    players->SetCurrentPlayer(L"Anna");
    EXPECT_EQ(vars->GetInt("HintRechargeTime", 0), 90000);
    EXPECT_EQ(vars->GetInt("PenaltyEnable", 0), 1);
    // The tutorial question was not answered: the difficulty decides.
    EXPECT_FALSE(players->FindPlayer(L"Anna")->mTutorialEnable);
    EXPECT_TRUE(players->FindPlayer(L"Anna")->mTutorialEnableAsked);

    players->SetCurrentPlayer(L"Bob");
    // The fallback values differ from the expected ones (0 against 30000, and 1 against 0), so a
    // variable that was merely removed would not pass.
    EXPECT_EQ(vars->GetInt("HintRechargeTime", 0), 30000);
    EXPECT_EQ(vars->GetInt("PenaltyEnable", 1), 0);
    // This variable had no base value, so restoring means removing it. Leaving it would pass
    // Anna's setting on to Bob.
    EXPECT_FALSE(vars->HasInt("TutorialEnabled"));
    EXPECT_TRUE(players->FindPlayer(L"Bob")->mTutorialEnable);

    // Outside the folder, or not loading: warned, and asked again.
    players->SetCurrentPlayer(L"Eve");
    // The unusable choice is emptied, which is how a player without a choice looks.
    EXPECT_EQ(players->FindPlayer(L"Eve")->mDifficultyLevel, "");
    EXPECT_TRUE(Warned("Game: the difficulty resources/difficulties/../elsewhere.xml of Eve is not in the "
                       "difficulties folder; it is to be chosen again"));
    players->SetCurrentPlayer(L"Kim");
    EXPECT_EQ(players->FindPlayer(L"Kim")->mDifficultyLevel, "");
    // A file that fails to load leaves the base values in place, with nothing applied in part.
    EXPECT_EQ(vars->GetInt("HintRechargeTime", 0), 30000);

    // The choice is stored collapsed.
    EXPECT_EQ(DifficultyChoiceText("easy.xml"), "resources/difficulties/easy.xml");
    // The full path to the folder is accepted as well as the short form. A file elsewhere is
    // refused, and so is the folder without a file name.
    EXPECT_TRUE(IsDifficultyChoice(folder + "difficulties/easy.xml"));
    EXPECT_FALSE(IsDifficultyChoice("/tmp/easy.xml"));
    EXPECT_FALSE(IsDifficultyChoice("resources/difficulties/"));
}

TEST_F(PlayersTest, TheTutorialAnswerIsKeptByTheDifficulty)
{
    SetResourcesFolder(folder);
    Write("difficulties/easy.xml",
        "<SettingList><InitVars><var varID='TutorialEnabled' varVal='0'/></InitVars></SettingList>");
    UserPlayer player(L"P");
    player.mDifficultyLevel = "resources/difficulties/easy.xml";
    // The difference from Anna above: this player has answered the question, so the answer
    // outweighs the difficulty's value.
    player.mTutorialEnableAsked = true;
    player.mTutorialEnable = true;
    player.ApplyDifficulty();
    EXPECT_TRUE(player.mTutorialEnable);
    // The variable still takes the difficulty's 0; only the player's own flag is kept.
    EXPECT_EQ(VarDB::Instance()->GetInt("TutorialEnabled", 1), 0);
}

} // namespace

namespace {

TEST_F(PlayersTest, TheDifficultyFolderScan)
{
    struct Case {
        std::vector<std::string> files;
        // Pairs are joined by single spaces in the order of the scan.
        std::string expected; // key=file ...
    };
    // The key is the file name in upper case without its last extension, so "a.b.xml" gives A.B.
    // When two files share a key, as easy.xml and Easy.txt do, one entry remains. Subfolders and
    // hidden files are left out, and the result is sorted by key: HARD comes before NORMAL
    // although it is written later.
    const Case cases[] = {
        { { "easy.xml", "Easy.txt" }, "EASY=easy.xml" },
        { { "normal.xml", "hard/x.xml", ".hidden.xml", "hard.xml" }, "HARD=hard.xml NORMAL=normal.xml" },
        { { "noext", "a.b.xml" }, "A.B=a.b.xml NOEXT=noext" },
        { {}, "" },
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string sub = "scan" + std::to_string(n++) + "/";
        // Created even for the case without files, so that one scans an empty folder rather than
        // an absent one.
        fs::create_directories(folder + sub);
        for (const std::string& file : c.files)
            Write(sub + file, "<SettingList/>");
        std::string got;
        for (const auto& [key, file] : WidgetDifficulties::ScanFolder(folder + sub))
            got += (got.empty() ? "" : " ") + key + "=" + file;
        EXPECT_EQ(got, c.expected) << sub;
    }
}

TEST_F(PlayersTest, ChoosingADifficultyInTheWindow)
{
    SetResourcesFolder(folder);
    Write("difficulties/hard.xml",
        "<SettingList><InitVars><var varID='HintRechargeTime' varVal='90000'/></InitVars></SettingList>");
    Write("difficulties/easy.xml", "<SettingList/>");
    WidgetLayout entry;
    entry.id = "WindowDifficulties";
    // Three controls for two difficulty files: one whose name fits a key, one in the wrong case
    // and one with no key at all.
    entry.mapFile = Write("WindowDifficulties.xml",
        "<map><controls>"
        "<control item_id='Level_HARD' file_surface='none.png' x='10' y='10'/>"
        "<control item_id='Level_easy' file_surface='none.png' x='10' y='40'/>"
        "<control item_id='Level_' file_surface='none.png' x='10' y='70'/>"
        "</controls></map>");
    WidgetDifficulties window;
    window.ApplyLayout(&entry, 40);
    // Counts the files found in the folder, not the controls that match them.
    EXPECT_EQ(window.difficulties.size(), 2u);
    // Gives null when the window has no control of that name, which the last click below passes
    // on.
    auto element = [&](const std::string& name) -> KTGUI::GUIElement* {
        for (KTGUI::GUIElement* e : window.elements)
            if (e->name == name)
                return e;
        return nullptr;
    };
    ASSERT_NE(element("Level_HARD"), nullptr);
    EXPECT_EQ(element("Level_easy"), nullptr) << "the key is upper case";

    // Without a player the window only closes.
    window.OnControlClick(element("Level_HARD"), 0, 0, 0);
    // The click came before any player existed, so the difficulty's 90000 must not have been
    // applied.
    EXPECT_EQ(VarDB::Instance()->GetInt("HintRechargeTime", 0), 0);

    ASSERT_TRUE(players->AddPlayer(L"Anna"));
    // One click does two things: it stores the choice with the current player and applies its
    // values at once.
    window.OnControlClick(element("Level_HARD"), 0, 0, 0);
    EXPECT_EQ(players->FindPlayer(L"Anna")->mDifficultyLevel, "resources/difficulties/hard.xml");
    EXPECT_EQ(VarDB::Instance()->GetInt("HintRechargeTime", 0), 90000);
    window.OnControlClick(element("Level_EASY"), 0, 0, 0); // no such control: nothing
    EXPECT_EQ(players->FindPlayer(L"Anna")->mDifficultyLevel, "resources/difficulties/hard.xml");
    window.ReleaseControls();
}

} // namespace
