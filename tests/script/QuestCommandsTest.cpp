// The quest effect commands: every effect name once through a task and,
// where the command id is a Lua global of that name, once from Lua, each
// checked by one observable change.
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"
#include "app/TimerManager.h"
#include "quest/DCManager.h"
#include "quest/Document.h"
#include "quest/Score.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/QUTask.h"
#include "tests/support/Players.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"
#include "app/VarDB.h"
#include "scene/Node.h"
#include "script/LuaManager.h"
#include "script/LuaQuestCommands.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/script/LuaTestSupport.h"
#include "widgets/WidgetBase.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTasks.h"
#include "quest/UserPlayersManager.h"
#include "tests/game/FlowTestSupport.h"
#include "tests/support/BoardObjects.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <map>

namespace {


// Sets up enough of the game for each quest command to have something to change: score, windows,
// sound without a device, a playlist, two levels, an item and a game board. The commands are
// entered both in the quest logic, where tasks find them, and in a map of the fixture's own.
struct QuestCommandsTest : luatest::LuaFixture {
    Owned<Score> scoreMade;
    // The diary and the guide, as the owner's players' step makes them.
    test::Documents documents;
    Owned<WidgetManager> windowManager;
    void SetUp() override
    {
        LuaFixture::SetUp();
        windowManager.Make();
        scoreMade.Make();
        timedCommands.Make();
        tinyxml2::XMLDocument rules;
        // Two score indexes are declared: "found" for the general table of effects, and "zero" for
        // the test that counts from nothing.
        rules.Parse("<score><index id='found'/><index id='zero'/></score>");
        Score::Instance()->Parse(rules.FirstChildElement("score"));
        sounds = &objects.MakeSound();
        // A failed ASSERT here ends SetUp at once, and the test body is then not run.
        ASSERT_EQ(sounds->InitOffline(), 0);
        for (const char* name : { "chime", "bell" })
            ASSERT_EQ(sounds->AddSound("Sound", name,
                          test::WriteSound(dir.str() + "/" + name + ".wav", test::SoundFormat::WavFloat, 44100, 1,
                              test::ConstantSamples(44100, 1, 0.25f))),
                0);
        // The playlist's sound is on the Music channel, so stopping or fading the Sound channel
        // does not touch it.
        ASSERT_EQ(sounds->AddSound("Music", "theme",
                      test::WriteSound(dir.str() + "/theme.wav", test::SoundFormat::WavFloat, 44100, 1,
                          test::ConstantSamples(44100, 1, 0.25f))),
            0);
        tinyxml2::XMLDocument playlistsXml;
        playlistsXml.Parse("<Playlists><Playlist id='game' channel='Music'><Sound Name='theme'/></Playlist></Playlists>");
        PlaylistManager::Instance()->LoadPlaylists(playlistsXml.RootElement());

        // Lamp has two states of each kind so that a command can switch between them: "watch" and
        // "lit" for the mouse over it, "look" and "glow" for clicks. Each kind starts in its
        // first.
        Write("quitem/a_item.xml",
            "<ItemList><Lamp><MouseOver IsOver='watch'><OverState ID='watch' text='t'/><OverState ID='lit' text='u'/>"
            "</MouseOver><MouseClick IsClick='look'><Tasks ID='look'/><Tasks ID='glow'/></MouseClick></Lamp>"
            "</ItemList>");
        // The "ring" tasks of level a play the chime, which makes running them something a test
        // can check. Level b leads back to a until a command changes that.
        Write("quitem/LevelList.xml",
            "<LevelList><Level id='a' itemFile='resources/quitem/a_item.xml'><Tasks ID='ring'><task taskID='playSound' text='chime' destID='Sound'/></Tasks>"
            "</Level><Level id='b' levelBackID='a'/></LevelList>");
        quest = &objects.MakeQuestLogic();
        quest->Init(folder + "quitem/LevelList.xml");
        levels = QULevelManager::Instance();
        levels->SetActiveLevel("a");
        board = &objects.MakeGameBoard();
        // With this off, a load command leaves the wanted level in requestLevelId, where the test
        // reads it.
        board->immediateLoad = false;
        flow = std::make_unique<flowtest::InstalledFlow>(*board);
        flow->frame.quest = quest;

        Start();
        RegisterQuestCommands(*LuaManager::Instance(), [this](const std::string& name, QUEffectCommand* command) {
            // Each effect name may be handed over once; a second command under the same name would
            // silently replace the first in both tables.
            EXPECT_EQ(effects.count(name), 0u) << name;
            effects[name] = command;
            quest->effectCommands[name] = command;
        });
    }
    void TearDown() override
    {
        // As the table keeps plain pointers to the host's commands, it has to be empty before the
        // host is reset.
        quest->effectCommands.clear();
        scripts.Reset();
        // What the tests made themselves; the owner's close ends the rest.
        scoreMade.Reset();
        windowManager.Reset();
        // The flow was built on the game board, so it goes before the base TearDown closes the
        // objects that own the board.
        flow.reset();
        timedCommands.Reset();
        LuaFixture::TearDown();
    }

    // The handle is looked up at each call, so the answer is about the sound's present state and
    // not an earlier play of it.
    bool Playing(const std::string& channel, const std::string& name)
    {
        return audio::GetActivity(sounds->GetSoundHandle(channel, name)) == audio::kPlaying;
    }
    void RunTask(const std::string& effect, const QUTask& fields)
    {
        // The shared task comes without an effect name; the copy gets one, so one Case can be used
        // again.
        QUTask task = fields;
        task.taskID = effect;
        // In a helper, a failed ASSERT returns from the helper only. The test body goes on.
        ASSERT_EQ(effects.count(effect), 1u) << effect;
        // Through the effect interpreter, as a task list runs it.
        EXPECT_TRUE(quest->RunEffectTask(task, false)) << effect;
    }

    Owned<DCManager> timedCommands;
    SoundManager* sounds = nullptr;
    QUItemManager* quest = nullptr;
    QULevelManager* levels = nullptr;
    GameBoard* board = nullptr;
    std::unique_ptr<flowtest::InstalledFlow> flow;
    std::map<std::string, QUEffectCommand*> effects;
    LMap map;
};

// A task with all but its effect name, which RunTask fills in. Values left out are 0, the same as
// a task that carries a zero.
QUTask Fields(const std::string& text, const std::string& destID, int val = 0, int val1 = 0)
{
    QUTask task;
    task.text = text;
    task.destID = destID;
    task.val = val;
    task.val1 = val1;
    return task;
}

TEST_F(QuestCommandsTest, EveryEffectNameActsThroughATaskAndFromLua)
{
    // One effect and its proof. before brings the game into a state in which changed would be
    // false, then the command runs, then changed must be true. Without before, a command that does
    // nothing could pass on what an earlier case left behind.
    struct Case {
        std::string effect;
        QUTask task;
        std::string lua; // empty: no Lua global of that name
        std::function<void()> before;
        std::function<bool()> changed;
    };
    Playlist* game = PlaylistManager::Instance()->Find("game");
    ASSERT_NE(game, nullptr);
    auto stopAll = [this] { sounds->StopAll(); };
    // Everything is stopped first, so the chime is started afresh for each stop or fade case.
    auto playChime = [this] {
        sounds->StopAll();
        sounds->PlaySound("Sound", "chime");
    };
    auto chimePlays = [this] { return Playing("Sound", "chime"); };
    auto chimeQuiet = [this] { return !Playing("Sound", "chime"); };
    // A fade out ends in a stop once the mix has passed its time.
    auto fadedOut = [this] {
        // The cases fade over 100, and 300 is mixed, well past the end of the fade.
        soundtest::SoundFixture::Mix(300);
        return !Playing("Sound", "chime");
    };
    // Play is followed by an Update so that the playlist has really started before a case pauses
    // or stops it.
    auto playGame = [] {
        PlaylistManager::Instance()->Play("game");
        PlaylistManager::Instance()->Update(false);
    };
    // The index keeps growing over the two runs of its case, so before notes the value and changed
    // expects 2 more than that: 0 to 2 through the task, then 2 to 4 from Lua.
    std::string saved;
    // The items act on the game map's node and the inventory.
    map.AddNode(new Node("Lamp"));
    quest->gameMap = &map;
    quest->gameMode = 0;
    auto showLamp = [this] { map.GetNode("Lamp")->SetVisible(true); };
    auto emptyHands = [this] { quest->ClearInventories(); };
    auto lampTaken = [this] {
        quest->ClearInventories();
        quest->AddPrimaryInventoryItemFile("Lamp", "");
    };
    // Both windows are locals that the window manager knows by address, so the test has to remove
    // them before it ends.
    WidgetBase note;
    note.Init(0, 0, 10, 10, 0, "Note");
    WidgetManager::Instance()->SetWindowNumbers(35);
    ASSERT_TRUE(WidgetManager::Instance()->AddWidget(&note));
    WidgetTasks tasks;
    tasks.Init(0, 0, 10, 10, 36, "TasksList");
    ASSERT_TRUE(WidgetManager::Instance()->AddWidget(&tasks));
    using Ids = std::vector<std::string>;
    PlayerTasks& lists = quest->playerTasks;
    // Puts one entry in each list and clears both flags, so a case can see which list was changed
    // and whether the window was told.
    auto oneTask = [&tasks, &lists] {
        tasks.ClearAll();
        lists.taskIds = { "find_key" };
        lists.hintIds = { "hint_key" };
        tasks.taskAdded = tasks.taskRemoved = false;
    };
    // Where two spellings of a name exist, each is a case. StopSound and FadeSound are given no
    // sound name and act on the whole channel. The Lua name may differ from the effect's:
    // showWidget and hideWidget are both served by widget, where "show" shows and another word,
    // here "anything", hides. addTask and delTask appear twice, once for the task list and once
    // for the hints.
    const std::vector<Case> cases = {
        { "playSound", Fields("chime", "Sound"), "playSound('chime', 'Sound', false, true)", stopAll, chimePlays },
        { "PlaySound", Fields("chime", "Sound"), "", stopAll, chimePlays },
        { "stopSound", Fields("chime", "Sound"), "stopSound('chime', 'Sound')", playChime, chimeQuiet },
        { "StopSound", Fields("", "Sound"), "", playChime, chimeQuiet },
        { "fadeSound", Fields("chime", "Sound", 0, 100), "fadeSound('chime', 'Sound', false, 100)", playChime,
            fadedOut },
        { "FadeSound", Fields("", "Sound", 0, 100), "", playChime, fadedOut },
        { "playSoundsList", Fields("game", ""), "controlSoundList('play', 'game', false)",
            [] { PlaylistManager::Instance()->Stop("game"); },
            [game] { return game->State() == pl::PL_PLAY; } },
        { "pauseSoundsList", Fields("game", "", 1), "controlSoundList('pause', 'game', true)", playGame,
            [game] {
                // The command only asks for the pause; the state is read after an Update, in which
                // the playlist carries it out.
                PlaylistManager::Instance()->Update(false);
                return game->State() == pl::PL_PAUSED;
            } },
        { "stopSoundsList", Fields("game", ""), "controlSoundList('stopSoundsList', 'game', false)", playGame,
            [game] {
                PlaylistManager::Instance()->Update(false);
                return game->State() == pl::PL_STOP;
            } },
        { "runLevelTasks", Fields("ring", "a"), "runLevelTasks('a', 'ring')", stopAll, chimePlays },
        { "setClickState", Fields("glow", "Lamp"), "", [this] { quest->GetItem("Lamp")->SetClickState("look"); },
            [this] { return quest->GetItem("Lamp")->mouseClickState == "glow"; } },
        { "setOverState", Fields("lit", "Lamp"), "setMouseState('Lamp', 'over', 'lit')",
            [this] { quest->GetItem("Lamp")->SetOverState("watch"); },
            [this] { return quest->GetItem("Lamp")->mouseOverState == "lit"; } },
        { "showSay", Fields("hello", ""), "showSay('hello')", [this] { quest->pendingSayText.clear(); },
            [this] { return quest->pendingSayText == "hello" && quest->pendingSayVoice == "hello"; } },
        { "ShowSay", Fields("hello", ""), "", [this] { quest->pendingSayText.clear(); },
            [this] { return quest->pendingSayText == "hello"; } },
        { "setOverText", Fields("new text", "Lamp"), "setOverText('Lamp', 'new text')",
            [this] { quest->GetItem("Lamp")->SetOverStateText("", "t"); },
            [this] { return quest->GetItem("Lamp")->GetOverText() == "new text"; } },
        { "setPrevState", Fields("", "Lamp"), "setPrevState('Lamp')",
            [this] {
                QUItem* lamp = quest->GetItem("Lamp");
                lamp->SetClickState("glow");
                // Set after the click state, so that "look" is what the command goes back to,
                // whatever the call above left here.
                lamp->mousePrevClickState = "look";
            },
            [this] { return quest->GetItem("Lamp")->mouseClickState == "look"; } },
        { "setClearState", Fields("", "Lamp"), "setClearState('Lamp')",
            [this] { quest->GetItem("Lamp")->SetClickState("look"); },
            [this] {
                QUItem* lamp = quest->GetItem("Lamp");
                // Clearing does not forget: the state just left is kept as the previous one, so a
                // later setPrevState has somewhere to return to.
                return lamp->mouseClickState == "none" && lamp->mousePrevClickState == "look";
            } },
        { "itemFindDlg", Fields("", ""), "itemFindDlg()", [this] { quest->foundPopupRequested = false; },
            [this] { return quest->foundPopupRequested; } },
        { "blockGame", Fields("", "", 1), "blockGame(true)", [this] { quest->saveBlockCount = 0; },
            [this] { return quest->saveBlockCount == 1; } },
        { "takeItem", Fields("", "Lamp"), "takeItem('Lamp', false, false, '')", showLamp,
            [this] { return !map.GetNode("Lamp")->visible && !quest->GetItem("Lamp")->nodeVisible; } },
        { "takeItemFile", Fields("", "Lamp"), "", emptyHands,
            [this] { return quest->FindInventoryItem("Lamp").itemID == "Lamp"; } },
        { "takeToUse", Fields("", "Lamp"), "takeToUse('Lamp')", emptyHands,
            [this] { return quest->activeItem == "Lamp"; } },
        { "clearInventory", Fields("", ""), "clearInventory()", lampTaken,
            [this] { return quest->primaryInventory.empty(); } },
        { "removeItem", Fields("", "Lamp"), "removeItem('Lamp')", lampTaken,
            [this] { return quest->primaryInventory.empty(); } },
        { "resetItem", Fields("", ""), "resetItem()", [this] { quest->activeItem = "Lamp"; },
            [this] { return quest->activeItem.empty(); } },
        { "showWidget", Fields("Note", ""), "widget('show', 'Note')", [&note] { note.HideNow(); },
            [&note] { return note.shown; } },
        { "hideWidget", Fields("Note", ""), "widget('anything', 'Note')", [&note] { note.ShowNow(); },
            [&note] { return !note.shown; } },
        { "addTask", Fields("open_door", "", 1, 0), "addTask('open_door', true, false)", oneTask,
            [&tasks, &lists] { return lists.taskIds == Ids { "open_door", "find_key" } && tasks.taskAdded; } },
        { "addTask", Fields("hint_door", "", 0, 1), "addTask('hint_door', false, true)", oneTask,
            [&tasks, &lists] {
                // A new hint goes to the end of its list, while the case above puts a new task at
                // the front. A hint also leaves the task list and its added flag alone.
                return lists.hintIds == Ids { "hint_key", "hint_door" } && lists.taskIds == Ids { "find_key" }
                    && !tasks.taskAdded;
            } },
        { "delTask", Fields("find_key", ""), "delTask('find_key', 0)", oneTask,
            [&tasks, &lists] { return lists.taskIds.empty() && lists.hintIds.size() == 1 && tasks.taskRemoved; } },
        { "delTask", Fields("hint_key", "", 0, 1), "delTask('hint_key', 1)", oneTask,
            [&tasks, &lists] { return lists.hintIds.empty() && lists.taskIds.size() == 1 && !tasks.taskRemoved; } },
        { "clearTasks", Fields("", ""), "clearTasks()", oneTask,
            [&lists] { return lists.taskIds.empty() && lists.hintIds.empty(); } },
        { "loadLevel", Fields("b", ""), "loadLevel('b')", [this] { board->requestLevelId.clear(); },
            [this] { return board->requestLevelId == "b"; } },
        { "levelActivity", Fields("b", "", 1), "setLevelActivity('b', true)",
            [this] { levels->FindLevel("b")->levelIsActive = false; },
            [this] { return levels->FindLevel("b")->levelIsActive; } },
        { "setActiveLevel", Fields("b", "", 1), "", [this] { levels->FindLevel("b")->levelIsActive = false; },
            [this] { return levels->FindLevel("b")->levelIsActive; } },
        { "setLevelBackID", Fields("b", "b"), "setLevelBackId('b', 'b')",
            [this] { levels->FindLevel("b")->levelBackID = "a"; },
            [this] { return levels->FindLevel("b")->levelBackID == "b"; } },
        { "setGameMode", Fields("", "", 4), "setGameMode(4)", [this] { quest->gameMode = 0; },
            [this] { return quest->gameMode == 4; } },
        { "SetGameMode", Fields("", "", 4), "", [this] { quest->gameMode = 0; },
            [this] { return quest->gameMode == 4; } },
        { "quit", Fields("", "", 1), "quit(true)", [this] { quest->exitRequested = false; },
            [this] { return quest->exitRequested; } },
        { "Quit", Fields("", "", 0), "", [this] { board->SetExit(false); }, [this] { return board->IsExit(); } },
        { "incrementIndex", Fields("found", "", 2), "incrementIndex('found', 2)",
            [&saved] { saved = std::to_string(Score::Instance()->GetIndexValue("found")); },
            [&saved] { return Score::Instance()->GetIndexValue("found") == std::stoi(saved) + 2; } },
    };
    for (const Case& c : cases) {
        c.before();
        RunTask(c.effect, c.task);
        EXPECT_TRUE(c.changed()) << "task " << c.effect;
        if (c.lua.empty())
            continue;
        // The state is set back between the two ways, otherwise the Lua call would pass on what
        // the task had done.
        c.before();
        ASSERT_TRUE(Run(c.lua)) << c.lua;
        EXPECT_TRUE(c.changed()) << c.lua;
    }
    // The taken lamp is a node without a picture: it cannot fly.
    for (const std::string& warning : Warnings())
        if (warning.rfind("Empty task: ", 0) != 0 && warning.rfind("Game: the flying picture of Lamp", 0) != 0)
            ADD_FAILURE() << warning;
    // The windows leave the manager before they go out of scope, and the quest logic lets go of
    // the map, which is a member of this fixture.
    WidgetManager::Instance()->RemoveWidget(&note);
    WidgetManager::Instance()->RemoveWidget(&tasks);
    quest->gameMap = nullptr;
}

TEST_F(QuestCommandsTest, TaskCommandsMarkTheQuestChangedAndANewDiaryPageIsAnnounced)
{
    // Without the task list window the commands change nothing but still
    // ask for a save.
    for (const char* chunk : { "addTask('a', false, false)", "delTask('a', 0)", "clearTasks()" }) {
        // Cleared for each chunk, so that each command must ask for the save by itself.
        quest->saveRequested = false;
        ASSERT_TRUE(Run(chunk)) << chunk;
        EXPECT_TRUE(quest->saveRequested) << chunk;
    }

    Inventory container;
    // The shared instance points at a local here and is set back to null below, before the local
    // is gone.
    Inventory::SetInstance(&container);
    Inventory::newNoteFlag = false;
    Write("users.xml", "<cPManager><mPlayers><Player mName=\"Ann\" mActivePlayer=\"1\"/></mPlayers></cPManager>");
    test::Players profiles;
    ASSERT_TRUE(profiles.Reload().LoadFromFile(folder + "users.xml"));
    RunTask("addNote", Fields("page_1", ""));
    EXPECT_TRUE(Inventory::newNoteFlag);
    // The flag is cleared between the two ways, and Lua is given another page, so that the second
    // announcement is again for a new one.
    Inventory::newNoteFlag = false;
    ASSERT_TRUE(Run("addNote('page_2')"));
    EXPECT_TRUE(Inventory::newNoteFlag);
    Inventory::newNoteFlag = false;
    Inventory::SetInstance(nullptr);
    profiles.Reset();
}

// A hostile script hands every command that keeps something by name one new
// name after another: first long ones (60 KB, past every table's bytes),
// then short ones (past every table's count). Each table keeps what fits
// its bound and refuses the rest with a warning; the first name stays.
TEST_F(QuestCommandsTest, AScriptHandingInNewNamesWithoutEndIsKeptWithinBounds)
{
    // How full a table is: the number of its names and the sum of their lengths. Both are bounded,
    // since few long names or many short ones can each make a table large.
    struct Kept {
        size_t count = 0;
        size_t bytes = 0;
    };
    auto measure = [](const std::vector<std::string>& names) {
        Kept kept { names.size(), 0 };
        for (const std::string& name : names)
            kept.bytes += name.size();
        return kept;
    };
    // One table under test. kept measures it afresh each time it is called, and the two limits are
    // those it must not pass.
    struct Case {
        const char* warning; // the start of the refusal
        const char* call;    // a Lua function of one name
        std::function<Kept()> kept;
        size_t maxCount;
        size_t maxBytes;
    };
    WidgetTasks tasks;
    tasks.Init(0, 0, 10, 10, 36, "TasksList");
    WidgetManager::Instance()->SetWindowNumbers(35);
    ASSERT_TRUE(WidgetManager::Instance()->AddWidget(&tasks));
    Inventory container;
    Inventory::SetInstance(&container);
    Write("users.xml", "<cPManager><mPlayers><Player mName=\"Ann\" mActivePlayer=\"1\"/></mPlayers></cPManager>");
    test::Players profiles;
    ASSERT_TRUE(profiles.Reload().LoadFromFile(folder + "users.xml"));
    quest->gameMode = 0;
    // A page file of one page: pages besides it are kept within the bound.
    Document* diary = Document::DiaryInstance();
    // The file's own page, "p1", is counted with the unlocked ones, so the diary's limits below
    // allow one entry and two bytes more than the bounds for other pages.
    ASSERT_TRUE(diary->Load(Write("pages.xml", "<contents><page id='p1' mapfile='p1.xml'/></contents>")));
    // Each call is a Lua function of one name, wrapped where the command needs more arguments.
    // With the sounds' limit of 256 << 10 = 262144 bytes, "first" and four long names take 5 + 4 *
    // 60001 = 240009 bytes, and a fifth long one would go past it. The timed commands get a time
    // of 100000 so that none runs out while the names are handed in.
    const std::vector<Case> cases = {
        { "Game: looped sounds of a level: ", "function(n) playSound(n, 'Sound', true, false) end",
            [this, &measure] {
                const std::set<std::string>& sounds = levels->FindLevel("a")->sounds;
                return measure({ sounds.begin(), sounds.end() });
            },
            256, 256 << 10 },
        // Relative moves run out their time without a node.
        { "Game: timed node commands running: ", "function(n) scaleRelative(n, 10, 100000, 0, false) end",
            [] { return Kept { DCManager::Instance()->Count(), DCManager::Instance()->IdBytes() }; },
            DCManager::kMaxCommands, DCManager::kMaxIdBytes },
        { "Game: diary pages unlocked: ", "addNote", [diary, &measure] { return measure(diary->GetUnlockedPages()); },
            Document::kMaxOtherPages + 1, Document::kMaxOtherPageBytes + 2 },
        { "Game: tasks listed: ", "function(n) addTask(n, false, false) end",
            [this, &measure] { return measure(quest->playerTasks.taskIds); }, PlayerTasks::kMaxIds,
            PlayerTasks::kMaxIdBytes },
        { "Game: quest hints listed: ", "function(n) addTask(n, false, true) end",
            [this, &measure] { return measure(quest->playerTasks.hintIds); }, PlayerTasks::kMaxIds,
            PlayerTasks::kMaxIdBytes },
        { "Game: inventory entries: ", "function(n) takeItem(n, false, false, 'pic.png') end",
            [this] {
                // An entry's picture name is counted along with its item name, as a script chooses
                // both.
                Kept kept { quest->primaryInventory.size(), 0 };
                for (const InventoryEntry& entry : quest->primaryInventory)
                    kept.bytes += entry.itemID.size() + entry.fileSurface.size();
                return kept;
            },
            QUItemManager::kMaxInventoryEntries, QUItemManager::kMaxInventoryBytes },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        // Appending the number makes each long name a new one, so none is taken for a name already
        // kept. The short names go 50 past the count limit: for 256 that is n1 to n306. "first" is
        // handed in before them all, to show later that nothing kept is pushed out.
        ASSERT_TRUE(Run(std::string("local call = ") + c.call
            + " call('first') local long = string.rep('x', 60000) for i = 1, 40 do call(long .. i) end "
              "for i = 1, "
            + std::to_string(c.maxCount + 50) + " do call('n' .. i) end"));
        const Kept kept = c.kept();
        EXPECT_LE(kept.count, c.maxCount);
        EXPECT_LE(kept.bytes, c.maxBytes);
        // Half is asked for and not the full count, because the long names already hold part of
        // the bytes. The check still fails if a refused long name were to close the table to short
        // ones.
        EXPECT_GE(kept.count, c.maxCount / 2) << "the short names fill the table";
        bool warned = false;
        // Only the start of a warning is compared, since the refusal goes on with further text.
        for (const std::string& line : Warnings())
            warned = warned || line.rfind(c.warning, 0) == 0;
        EXPECT_TRUE(warned);
    }
    // The first name must still be there in the tables checked here: a full table refuses new
    // names and does not drop old ones. For the task list that means it is also still in front.
    EXPECT_TRUE(diary->IsPageUnlocked("first"));
    EXPECT_EQ(quest->playerTasks.taskIds.front(), "first");
    EXPECT_EQ(levels->FindLevel("a")->sounds.count("first"), 1u);

    // The tables are emptied by hand, and the window and the inventory are taken out while these
    // locals still exist.
    DCManager::Instance()->Clear();
    diary->Clear();
    quest->ClearInventories();
    tasks.ClearAll();
    levels->FindLevel("a")->sounds.clear();
    WidgetManager::Instance()->RemoveWidget(&tasks);
    Inventory::SetInstance(nullptr);
    profiles.Reset();
}

TEST_F(QuestCommandsTest, EveryWayToSetAMouseOverStateAsksForTheMapsTheItemLeadsToAndKeepsItsLevel)
{
    // The map preloader is asked which levels the item loads; the item's
    // level becomes one the saved game keeps. (A preloader made earlier
    // without the cache goes first.)
    Owned<MapPreloader> preloaderMade;
    // The setting is stored before the preloader is made and started.
    VarDB::Instance()->SetInt("CashEnabled", 1);
    std::vector<std::string> asked;
    // The callback notes the question and answers with no levels, so nothing is loaded. It refers
    // to a local of this test, which is why the port is replaced at the end.
    MapPreloader::Port().itemLoadLevelTargets = [&asked](const std::string& item) {
        asked.push_back(item);
        return std::vector<std::string> {};
    };
    MapPreloader::Port().levelMapFile = [](const std::string&) { return std::string(); };
    preloaderMade.Make().Start();
    struct Case {
        const char* how;
        std::function<void()> run;
        const char* state;
    };
    // The states alternate, starting from the item's own "watch", so each row is a real change.
    const Case cases[] = {
        { "the task effect", [this] { RunTask("setOverState", Fields("lit", "Lamp")); }, "lit" },
        { "the Lua global", [this] { EXPECT_TRUE(Run("setOverState('Lamp', 'watch')")); }, "watch" },
        { "the quest command from Lua", [this] { EXPECT_TRUE(Run("setMouseState('Lamp', 'over', 'lit')")); }, "lit" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        asked.clear();
        // The level is made inactive before each way, so that being active afterwards is the work
        // of that way alone.
        levels->SetLevelIsActive("a", false);
        quest->saveRequested = false;
        c.run();
        EXPECT_EQ(quest->FindItem("Lamp")->mouseOverState, c.state);
        // Exactly one question per change: neither left out nor asked twice, although the three
        // ways enter the code at different places.
        EXPECT_EQ(asked, std::vector<std::string> { "Lamp" });
        EXPECT_TRUE(levels->FindLevel("a")->levelIsActive);
        EXPECT_TRUE(quest->saveRequested);
    }
    // The preloader is taken down first, then its callbacks; the other order would leave it
    // working with an empty port.
    preloaderMade.Reset();
    MapPreloader::Port() = MapPreloaderPort();
}

TEST_F(QuestCommandsTest, EffectNamesServedByCommandsAreTheFixedVocabulary)
{
    // A task's "setLevelBackId" is no command effect; the Lua global
    // "setLevelBackID" does not exist.
    EXPECT_EQ(effects.count("setLevelBackId"), 0u);
    // type gives "nil" for a global that does not exist and "function" for a command, so the
    // joined text checks both spellings at once.
    ASSERT_TRUE(Run("missing = type(setLevelBackID) .. type(setLevelBackId)"));
    EXPECT_EQ(Global("missing"), "nilfunction");
}

TEST_F(QuestCommandsTest, IncrementIndexCountsATaskZeroAsOne)
{
    // The two ways treat a zero differently. A task with 0 raises the index by one, to 1; Lua's 0
    // is taken as it is, and the index stays at 1.
    RunTask("incrementIndex", Fields("zero", "", 0));
    EXPECT_EQ(Score::Instance()->GetIndexValue("zero"), 1);
    ASSERT_TRUE(Run("incrementIndex('zero', 0)"));
    EXPECT_EQ(Score::Instance()->GetIndexValue("zero"), 1);
}

TEST_F(QuestCommandsTest, ControlSoundListChecksItsOwnArguments)
{
    // Two arguments are too few. With four, the word is checked before the surplus argument:
    // "dance" is reported as a wrong word and "play" as a wrong count. The last call gives the
    // "dance" warning again, which the log holds back as a repeat, so four refused calls leave
    // three lines.
    ASSERT_TRUE(Run("controlSoundList('play', 'game')"));
    ASSERT_TRUE(Run("controlSoundList('dance', 'game', true, 1)"));
    ASSERT_TRUE(Run("controlSoundList('play', 'game', true, 1)"));
    ASSERT_TRUE(Run("controlSoundList('dance', 'game', true)"));
    EXPECT_EQ(Warnings(),
        (std::vector<std::string> { "Lua Command: Wrong parameters (default_val) count, expected 3 - controlSoundList",
            "Lua Command: Wrong commandType parameter: dance - controlSoundList",
            "Lua Command: Wrong parameters count, expected 3 - controlSoundList" }));
    // None of the refused calls may have started the playlist, including the two that named a
    // valid action.
    EXPECT_EQ(PlaylistManager::Instance()->Find("game")->State(), pl::PL_STOP);
}

TEST_F(QuestCommandsTest, SaveActivityWritesOnlyABareFileName)
{
    // Paths upwards, absolute, into a folder, with a backslash, and the parent folder alone. The
    // four backslashes are halved by C++ and again by Lua, so the command sees one.
    for (const char* bad : { "../escape.xml", "/tmp/escape.xml", "sub/escape.xml", "..\\\\escape.xml", ".." })
        ASSERT_TRUE(Run(std::string("saveActivity('") + bad + "', false)"));
    EXPECT_EQ(Warnings().size(), 5u);
    // With no resources there is no save folder: the bare name lands in the
    // working folder, here a scratch one.
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "tv_save_activity_test";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    // The working folder belongs to the whole process, so it is changed for this one call and put
    // back before the checks.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch);
    ASSERT_TRUE(Run("saveActivity('slot.xml', false)"));
    std::filesystem::current_path(previous);
    // Still the five from the refused names: the bare name was accepted without a warning.
    EXPECT_EQ(Warnings().size(), 5u);
    EXPECT_TRUE(std::filesystem::exists(scratch / "slot.xml"));
    std::filesystem::remove_all(scratch);
    EXPECT_TRUE(IsBareFileName("slot.xml"));
    EXPECT_FALSE(IsBareFileName("a/b.xml"));
}

} // namespace

namespace {

// The scripts guide shows calls of the quest commands; each one is called as
// its declaration wants (a flag is a boolean from Lua, not a number), so a
// call copied from the guide does something.
TEST_F(QuestCommandsTest, TheGuidesExampleCallsMatchTheCommandsDeclarations)
{
    // The calls shown in the rows of the commands' tables.
    const std::vector<std::string> guide = test::ReadLines(test::ResourcesPath("../docs/scripts.md"));
    // Matches a call between backticks, with the command's name as the first group and its
    // arguments as the second.
    const std::regex example("`([A-Za-z]+)\\(([^`]*)\\)`");
    std::vector<std::string> calls;
    for (const std::string& line : guide) {
        // Only table rows, which begin with a bar, are read; calls in the running text are left
        // out.
        if (line.rfind("|", 0) != 0)
            continue;
        // A row may hold several calls. Those whose name is no command of the host are dropped,
        // and the surrounding backticks are cut off, leaving a chunk that can be run.
        for (auto it = std::sregex_iterator(line.begin(), line.end(), example); it != std::sregex_iterator(); ++it)
            if (LuaManager::Instance()->FindCommand((*it)[1].str()))
                calls.push_back((*it)[0].str().substr(1, (*it)[0].str().size() - 2));
    }
    // Two commands must be among the calls found. If the guide moved or its tables changed form,
    // the list would be empty and the loop below would pass without testing anything.
    for (const char* shown : { "addTask", "saveActivity" })
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [shown](const std::string& call) {
            return call.rfind(std::string(shown) + "(", 0) == 0;
        })) << shown;
    // The calls are really carried out, and saveActivity may write a file into the working folder,
    // so a scratch folder stands in for it.
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "tv_guide_calls_test";
    std::filesystem::create_directories(scratch);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch);
    for (const std::string& call : calls)
        EXPECT_TRUE(Run(call)) << call;
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(scratch);
    // Only complaints about the number or type of arguments count, as the text searched for also
    // begins "Wrong parameters count". Other warnings are expected, since the guide's examples
    // name things this fixture does not have.
    for (const std::string& warning : Warnings())
        EXPECT_EQ(warning.find("Lua Command: Wrong parameter"), std::string::npos) << warning;
}

TEST_F(QuestCommandsTest, BlockGameCountsBlocksAndNeverGoesBelowZero)
{
    // Blocks are counted, not switched: two on and one off leave 1, so saving stays blocked until
    // each block is lifted.
    ASSERT_TRUE(Run("blockGame(true) blockGame(true) blockGame(false)"));
    EXPECT_EQ(quest->saveBlockCount, 1);
    quest->saveBlockCount = 0;
    quest->saveRequested = false;
    // Lifting a block that is not there leaves the count at 0. Going to -1 would swallow the next
    // real block. The call asks for a save all the same.
    ASSERT_TRUE(Run("blockGame(false)"));
    EXPECT_EQ(quest->saveBlockCount, 0);
    EXPECT_TRUE(quest->saveRequested);
}

} // namespace
