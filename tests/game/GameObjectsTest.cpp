// The owner of the program's objects: what its application steps make,
// its close ends, announced in the shutdown's order, with the players saved.
#include "game/GameObjects.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/CollisionArea.h"
#include "engine/DebugLog.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/MP_Manager.h"
#include "engine/TTFFontManager.h"
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"
#include "game/GameBoardFrame.h"
#include "game/Loader.h"
#include "menus/ExtrasMusicPlayer.h"
#include "quest/DCManager.h"
#include "quest/Document.h"
#include "quest/FlyItemManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/SceneAnswers.h"
#include "quest/Score.h"
#include "quest/Tutorial.h"
#include "quest/SharedResources.h"
#include "quest/UserPlayersManager.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameBoard.h"
#include "scene/MapPreloader.h"
#include "script/LuaManager.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetManager.h"
#include "tests/support/ProcessServices.h"
#include "tests/support/TestSupport.h"
#include "game/GamePorts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct GameObjectsTest : ::testing::Test {
    test::TempDir dir;
    test::ScopedEnv data { "XDG_DATA_HOME", dir.str() + "/appdata" };
    std::string game = dir.str() + "/game/";
    std::string saveFolder = dir.str() + "/appdata/Tindervale/Owner Demo/";

    void SetUp() override
    {
        // The steps' own timers are looked for.
        test::EndTimers();
        VarDB::Instance()->Clear();
        dir.Write("game/Setting.xml", "<SettingList><InitVars><var varID=\"ProjectName\" varText=\"Owner Demo\"/>"
                                      "</InitVars></SettingList>");
    }
    // A close before the game's start leaves the engine object standing,
    // published, for the rest of the process: a test ends it itself before
    // the next owner makes its own.
    static void EndLeftEngine()
    {
        std::unique_ptr<CEngineLib> left(CEngineLib::Peek());
        CEngineLib::SetInstance(nullptr);
    }
    void TearDown() override
    {
        EndLeftEngine();
        Platform::ClearQuitRequest();
        SetResourcesFolder("resources/");
        // The game's own settings ended with it.
        test::RenewSettings();
    }

    // The game log's lines from the first "Finalizing: " one, without
    // their time prefix.
    std::vector<std::string> ShutdownLines() const
    {
        std::ifstream in(saveFolder + "sysdebug.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            const size_t text = line.find("] ");
            line = text == std::string::npos ? line : line.substr(text + 2);
            if (!lines.empty() || line.rfind("Finalizing: ", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(GameObjectsTest, ClosingTheProgramEndsWhatItsStepsMadeInTheShutdownsOrder)
{
    {
        GameObjects objects;
        // The platform object is the owner's, published while it stands.
        Platform* platform = &objects.MakePlatform();
        EXPECT_EQ(Platform::Peek(), platform);
        objects.MakeTexts();
        SharedResources resources(game, game);
        objects.PublishResources(resources);
        resources.LoadConfig();
        ASSERT_EQ(resources.LocateSaveFolder(), 0);
        resources.OpenGameLog();
        objects.LoadPlayers();
        CEngineLib* engine = &objects.MakeEngine();
        objects.MakeSound();
        objects.MakeWindowManager();
        dir.Write("game/quitem/LevelList.xml", "<LevelList/>");
        objects.MakeBoard(&resources, nullptr, nullptr);
        ASSERT_NE(UserPlayersManager::Peek(), nullptr);
        // A quit before the loading: the preloader the board's step made
        // was never started.
        ASSERT_NE(MapPreloader::Peek(), nullptr);
        EXPECT_FALSE(MapPreloader::Peek()->IsStarted());
        ASSERT_NE(TimerManager::Peek(), nullptr);
        ASSERT_NE(CEngineLib::Port(), nullptr);

        objects.Close();
        EXPECT_EQ(UTFTextMap::Peek(), nullptr);
        EXPECT_EQ(UserPlayersManager::Peek(), nullptr);
        EXPECT_EQ(TimerManager::Peek(), nullptr);
        EXPECT_EQ(ComplexNodeManager::Peek(), nullptr);
        EXPECT_EQ(SoundManager::Peek(), nullptr);
        EXPECT_EQ(PlaylistManager::Peek(), nullptr);
        EXPECT_EQ(CollisionParser::Peek(), nullptr);
        EXPECT_EQ(TTF_FontManager::Peek(), nullptr);
        EXPECT_EQ(GUIManager::Peek(), nullptr);
        EXPECT_EQ(WidgetManager::Peek(), nullptr);
        EXPECT_EQ(GameBoard::Peek(), nullptr);
        EXPECT_EQ(ExtrasMusicPlayer::Peek(), nullptr);
        EXPECT_EQ(Score::Peek(), nullptr);
        EXPECT_EQ(Tutorial::Peek(), nullptr);
        EXPECT_EQ(FlyItemManager::Peek(), nullptr);
        EXPECT_EQ(MapPreloader::Peek(), nullptr);
        EXPECT_EQ(SystemDebug::Peek(), nullptr);
        EXPECT_EQ(DebugLog::Peek(), nullptr);
        EXPECT_EQ(Platform::Peek(), nullptr);
        EXPECT_EQ(BaseResources::Instance(), nullptr);
        EXPECT_EQ(CEngineLib::Port(), nullptr);
        // The game never started: the engine object is left to the end of
        // the process, as after a quit during loading.
        EXPECT_EQ(CEngineLib::Peek(), engine);

        // A second close (the owner's destructor) finds nothing to do.
        objects.Close();
    }
    EXPECT_TRUE(std::filesystem::exists(saveFolder + "users.xml"));
    EXPECT_EQ(ShutdownLines(),
        (std::vector<std::string> { "Finalizing: GameBoard...", "Finalizing: GameBoard.Listener",
            "Finalizing: MiniGameManager", "Finalizing: LuaManager", "Finalizing: GameBoard.QUItemManager",
            "Finalizing: GameBoard.Map", "Finalizing: Cash", "QuLevelManager Free...",
            "Finalizing: GameBoard.WidgetManager", "Finalizing: GameBoard.Resources", "Finalizing: GameBoard.Particles",
            "Finalizing: DCManager", "Finalizing: Cash", "Finalizing: Promo", "Finalizing: GameBoard OK",
            "Finalizing: Complex Node manager", "Finalizing: Players manager",
            "Finalizing: EngineLib.DeleteInstances: TimerManager", "Finalizing: SoundManager...",
            "Finalizing: SoundManager OK", "Finalizing: EngineLib...", "Finalizing: EngineLib OK",
            "Finalizing: UTFTextMap...", "Finalizing: UTFTextMap OK", "Finalizing: Platform...",
            "Finalizing: Platform OK", "Finalizing: Close application." }));
}

// The board's step makes what the game's frame, the windows and quest logic
// reach as they run, so that none of it is made on first use by whoever asks
// first (the focus pause, a flight, a hint); the close ends it all.
TEST_F(GameObjectsTest, TheBoardsStepMakesWhatTheGameReachesAndTheCloseEndsIt)
{
    struct Made {
        const char* what;
        const void* (*peek)();
    };
    const Made made[] = {
        { "Score", [] { return static_cast<const void*>(Score::Peek()); } },
        { "Tutorial", [] { return static_cast<const void*>(Tutorial::Peek()); } },
        { "FlyItemManager", [] { return static_cast<const void*>(FlyItemManager::Peek()); } },
        { "ExtrasMusicPlayer", [] { return static_cast<const void*>(ExtrasMusicPlayer::Peek()); } },
        { "GameBoard", [] { return static_cast<const void*>(GameBoard::Peek()); } },
        { "MapPreloader", [] { return static_cast<const void*>(MapPreloader::Peek()); } },
        { "MP_Manager", [] { return static_cast<const void*>(MP_Manager::Peek()); } },
        // Without a players' step, the board's makes these.
        { "the diary", [] { return static_cast<const void*>(Document::DiaryInstance()); } },
        { "the guide", [] { return static_cast<const void*>(Document::GuideInstance()); } },
        { "ComplexNodeManager", [] { return static_cast<const void*>(ComplexNodeManager::Peek()); } },
        { "TimerManager", [] { return static_cast<const void*>(TimerManager::Peek()); } },
    };
    GameObjects objects;
    SharedResources resources(game, game);
    objects.PublishResources(resources);
    resources.LoadConfig();
    objects.MakeEngine();
    objects.MakeWindowManager();
    dir.Write("game/quitem/LevelList.xml", "<LevelList/>");
    for (const Made& m : made)
        EXPECT_EQ(m.peek(), nullptr) << m.what << " before the board's step";
    objects.MakeBoard(&resources, nullptr, nullptr);
    for (const Made& m : made)
        EXPECT_NE(m.peek(), nullptr) << m.what << " made by the board's step";
    objects.Close();
    for (const Made& m : made)
        EXPECT_EQ(m.peek(), nullptr) << m.what << " after the close";
}

// The steps a test takes alone each make their object and the close ends
// it, with what came with it (the board's timers, quest logic's levels).
TEST_F(GameObjectsTest, TheStepsATestTakesAloneEachMakeTheirObjectAndTheCloseEndsIt)
{
    struct Step {
        const char* what;
        void (*make)(GameObjects&);
        const void* (*peek)();
    };
    const Step steps[] = {
        { "timers", [](GameObjects& o) { o.MakeTimers(); },
            [] { return static_cast<const void*>(TimerManager::Peek()); } },
        { "quest logic", [](GameObjects& o) { o.MakeQuestLogic(); },
            [] { return static_cast<const void*>(QUItemManager::Peek()); } },
        { "zoom zones", [](GameObjects& o) { o.MakeZones(); },
            [] { return static_cast<const void*>(ComplexNodeManager::Peek()); } },
        { "board", [](GameObjects& o) { o.MakeGameBoard(); },
            [] { return static_cast<const void*>(GameBoard::Peek()); } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        GameObjects objects;
        step.make(objects);
        EXPECT_NE(step.peek(), nullptr);
        objects.Close();
        EXPECT_EQ(step.peek(), nullptr);
        EXPECT_EQ(TimerManager::Peek(), nullptr);
        EXPECT_EQ(QULevelManager::Peek(), nullptr);
    }
}

// What a test's owner made with only some steps ends as the game's does:
// each end announced only for what was made, in the shutdown's order. A
// board whose Init never finished ends its whole part all the same.
TEST_F(GameObjectsTest, WhatOnlySomeStepsMadeEndsAnnouncedInTheShutdownsOrder)
{
    using Lines = std::vector<std::string>;
    struct Case {
        const char* what;
        void (*take)(GameObjects&, SharedResources&);
        Lines lines;
    };
    const Lines boardPart = { "Finalizing: GameBoard...", "Finalizing: GameBoard.Listener",
        "Finalizing: MiniGameManager", "Finalizing: LuaManager", "Finalizing: GameBoard.QUItemManager",
        "Finalizing: GameBoard.Map", "Finalizing: Cash", "Finalizing: GameBoard.WidgetManager",
        "Finalizing: GameBoard.Resources", "Finalizing: GameBoard.Particles", "Finalizing: DCManager",
        "Finalizing: Cash", "Finalizing: Promo", "Finalizing: GameBoard OK" };
    Lines unfinishedBoard = boardPart;
    unfinishedBoard.insert(unfinishedBoard.end(),
        { "Finalizing: Complex Node manager", "Finalizing: EngineLib.DeleteInstances: TimerManager",
            "Finalizing: EngineLib...", "Finalizing: EngineLib OK" });
    const Case cases[] = {
        { "timers", [](GameObjects& o, SharedResources&) { o.MakeTimers(); },
            { "Finalizing: EngineLib.DeleteInstances: TimerManager" } },
        { "quest logic", [](GameObjects& o, SharedResources&) { o.MakeQuestLogic(); }, {} },
        { "zoom zones", [](GameObjects& o, SharedResources&) { o.MakeZones(); },
            { "Finalizing: Complex Node manager" } },
        { "board object", [](GameObjects& o, SharedResources&) { o.MakeGameBoard(); },
            { "Finalizing: Complex Node manager", "Finalizing: EngineLib.DeleteInstances: TimerManager" } },
        { "texts and sound",
            [](GameObjects& o, SharedResources&) {
                o.MakeTexts();
                o.MakeSound();
            },
            { "Finalizing: SoundManager...", "Finalizing: SoundManager OK", "Finalizing: UTFTextMap...",
                "Finalizing: UTFTextMap OK" } },
        { "a board whose Init never finished",
            [](GameObjects& o, SharedResources& resources) {
                resources.LoadConfig();
                o.MakeEngine();
                o.MakeWindowManager();
                o.MakeBoard(&resources, nullptr, nullptr).Board().initialised = false;
            },
            unfinishedBoard },
    };
    dir.Write("game/quitem/LevelList.xml", "<LevelList/>");
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string log = "steps" + std::to_string(++round) + ".log";
        ASSERT_TRUE(SystemDebug::Instance()->Open(0, Platform::WideFromUtf8(log), Platform::WideFromUtf8(dir.str() + "/")));
        {
            GameObjects objects;
            SharedResources resources(game, game);
            objects.PublishResources(resources);
            c.take(objects, resources);
            objects.Close();
        }
        Lines lines;
        for (const std::string& line : test::LogTexts(dir.str() + "/" + log))
            if (line.rfind("Finalizing: ", 0) == 0)
                lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EndLeftEngine();
    }
}

// The board takes the sound manager the sound step made and makes none of
// its own: without one the game has no sound, which the player is told.
TEST_F(GameObjectsTest, TheBoardTakesTheSoundStepsManagerAndWithoutOneTellsOfNoSound)
{
    for (bool soundStep : { true, false }) {
        SCOPED_TRACE(soundStep ? "a started sound manager" : "no sound step");
        GameObjects objects;
        SharedResources resources(game, game);
        objects.PublishResources(resources);
        resources.LoadConfig();
        objects.MakeEngine();
        SoundManager* sound = nullptr;
        if (soundStep) {
            sound = &objects.MakeSound();
            ASSERT_EQ(sound->InitOffline(), 0);
        }
        objects.MakeWindowManager();
        dir.Write("game/quitem/LevelList.xml", "<LevelList/>");
        GameBoard& board = objects.MakeBoard(&resources, nullptr, nullptr).Board();
        EXPECT_EQ(SoundManager::Peek(), sound);
        EXPECT_EQ(board.sound, sound);
        bool noSoundCard = false;
        for (const MessageDialogManager::Entry& entry : MessageDialogManager::Instance()->queue)
            noSoundCard = noSoundCard || entry.text == "NoSoundCard";
        EXPECT_EQ(noSoundCard, !soundStep);
        objects.Close();
        EXPECT_EQ(SoundManager::Peek(), nullptr);
        EndLeftEngine();
    }
}

// The board's step makes the map preloader idle: no worker until the first
// level's build starts it, which has it build the start level's map.
TEST_F(GameObjectsTest, TheMapPreloaderIsMadeIdleAndStartedByTheFirstLevelsBuild)
{
    GameObjects objects;
    SharedResources resources(game, game);
    objects.PublishResources(resources);
    resources.LoadConfig();
    objects.MakeEngine();
    objects.MakeWindowManager();
    dir.Write("game/maps/start.xml", "<map><nodes/></map>");
    dir.Write("game/quitem/LevelList.xml",
        "<LevelList><Level id=\"Start\" nodeMapFile=\"resources/maps/start.xml\"/></LevelList>");
    objects.MakeBoard(&resources, nullptr, nullptr);
    MapPreloader* preloader = MapPreloader::Peek();
    ASSERT_NE(preloader, nullptr);
    EXPECT_FALSE(preloader->IsStarted());
    EXPECT_FALSE(preloader->IsBusy());

    const std::string map = StartFirstLevelBuild("Start");
    EXPECT_TRUE(preloader->IsStarted());
    ASSERT_FALSE(map.empty());
    preloader->WaitIdle();
    EXPECT_NE(preloader->FindCached(map), nullptr) << map;
    EXPECT_TRUE(FirstLevelBuilt(map));

    objects.Close();
    EXPECT_EQ(MapPreloader::Peek(), nullptr);
    EXPECT_FALSE(MapPreloader::Port().levelMapFile);
}

// A board whose Init never finished (it is the flag the board's part is
// skipped by): the close still ends what the board's step made and gives
// back the ports it installed.
TEST_F(GameObjectsTest, TheCloseEndsTheBoardsStepAlsoWhenItsInitNeverFinished)
{
    GameObjects objects;
    SharedResources resources(game, game);
    objects.PublishResources(resources);
    resources.LoadConfig();
    objects.MakeEngine();
    objects.MakeWindowManager();
    dir.Write("game/quitem/LevelList.xml", "<LevelList/>");
    objects.MakeBoard(&resources, nullptr, nullptr).Board().initialised = false;
    objects.FinalizeBoard();
    ASSERT_NE(MapPreloader::Peek(), nullptr) << "FinalizeBoard runs only after Init";

    objects.Close();
    EXPECT_EQ(MapPreloader::Peek(), nullptr);
    EXPECT_EQ(QUItemManager::Peek(), nullptr);
    EXPECT_EQ(LuaManager::Peek(), nullptr);
    EXPECT_EQ(DCManager::Peek(), nullptr);
    EXPECT_EQ(Score::Peek(), nullptr);
    EXPECT_EQ(Tutorial::Peek(), nullptr);
    EXPECT_EQ(FlyItemManager::Peek(), nullptr);
    EXPECT_EQ(GameBoard::Peek(), nullptr);
    EXPECT_FALSE(MapPreloader::Port().levelMapFile);
}

// A test's owner that takes only some steps: the board's frame takes what
// they made and makes nothing more, and its frames play and draw without
// the rest. Without the window manager's step the frame finds no windows;
// a frame put around the bare board (as a test of the board's rules does)
// has no quest logic and no zoom zones to reach.
TEST_F(GameObjectsTest, TheFrameTakesWhatTheStepsMadeAndPlaysWithoutTheRest)
{
    SharedResources resources(game, game);
    {
        GameObjects objects;
        objects.PublishResources(resources);
        resources.LoadConfig();
        objects.MakeEngine();
        dir.Write("game/quitem/LevelList.xml", "<LevelList/>");
        GameBoardFrame& frame = objects.MakeBoard(&resources, nullptr, nullptr);
        for (int pass = 0; pass < 2; ++pass) {
            frame.Update();
            frame.Render();
        }
        EXPECT_EQ(frame.flow.FadeWindow(), nullptr);
        EXPECT_FALSE(WindowShown("MainMenu"));
        EXPECT_EQ(frame.widgets, nullptr);
        EXPECT_EQ(WidgetManager::Peek(), nullptr);
        objects.Close();
        EndLeftEngine();
    }
    {
        GameObjects objects;
        objects.PublishResources(resources);
        objects.MakeEngine();
        GameBoardFrame frame(objects.MakeGameBoard());
        frame.Update();
        frame.Render();
        // No level is known: the request is refused.
        frame.flow.RequestLevelLoad("", "Start", "currentPlayer", false);
        EXPECT_EQ(frame.Board().requestLevelId, "");
        EXPECT_EQ(LevelMapFile("Start"), "");
        EXPECT_TRUE(frame.flow.LevelLoadReady());
        EXPECT_EQ(QUItemManager::Peek(), nullptr);
        EXPECT_EQ(QULevelManager::Peek(), nullptr);
        EXPECT_EQ(ComplexNodeManager::Peek(), nullptr);
        EXPECT_EQ(WidgetManager::Peek(), nullptr);
        objects.Close();
    }
}

} // namespace
