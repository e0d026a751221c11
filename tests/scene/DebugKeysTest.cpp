// Debug keys and cheats with synthetic input: who gets cheats (debug mode
// only, the cheat player), the overlay line, every key of the table with a
// recording set of actions, the zoom keys' limits and the edit mode's
// camera keys.
#include "game/DebugKeys.h"

#include "app/DebugObjects.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/render/Render.h"
#include "engine/window/Window.h"
#include "quest/UserPlayersManager.h"
#include "scene/GameBoard.h"
#include "game/GameBoardFrame.h"
#include "game/GameBoardListener.h"
#include "scene/LMap.h"
#include "scene/MapPreloader.h"
#include "tests/scene/BoardTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Plays keyboard frames against DebugKeys and checks the effect on three sides: the calls recorded
// by RecordingActions, the flags and cameras of the listener's view, and the overlay text. The
// fixture's Keys writes key states into the engine's input, runs DebugKeys::Handle once and lets
// go of the keys, so frames do not leak into each other. Flags, zoom and camera positions do carry
// over between frames of a test, and later expectations build on earlier ones. Other tests reach
// the same view through player settings or the listener's Update.
constexpr int kF12 = EngineKey::F1 + 11;
constexpr int kCtrl = EngineKey::RightCtrl;
// Left and right Ctrl have separate names because some keys accept either one and others, such as
// reload and the digits, only the left.
constexpr int kLCtrl = EngineKey::LeftCtrl;
constexpr int kLAlt = EngineKey::LeftAlt;
constexpr int kLShift = EngineKey::LeftShift;
// Takes digits and capital letters only, counting up from the code of 0 or A: 'R' gives A + 17. A
// small letter would end up 32 codes too far.
int Key(char c) { return c >= '0' && c <= '9' ? EngineKey::Digit0 + (c - '0') : EngineKey::A + (c - 'A'); }

// Stands in for the real actions: a call that does something leaves one line of text in log, so a
// test can compare a whole frame as a list of strings.
class RecordingActions : public DebugKeyActions {
public:
    void RequestQuestReload() override { log.push_back("reload"); }
    void FindAllItems() override { log.push_back("find all"); }
    // Not logged, as it is a question and not an action; a log entry here would show up in the
    // expected lists.
    bool HasTestItem() override { return hasTestItem; }
    void RunTestState(const std::string& state) override { log.push_back("state " + state); }
    void UnlockDiary() override { log.push_back("diary"); }
    // Answers at once with dialogAnswer, so no window opens. An empty answer counts as no file
    // chosen.
    std::string FileDialog(const std::string& filter, bool open, const std::string& title) override
    {
        log.push_back(std::string(open ? "open " : "save ") + filter + " \"" + title + "\"");
        return dialogAnswer;
    }
    void SaveGame(const std::string& path) override { log.push_back("save game " + path); }
    void LoadGame(GameBoardListener&, const std::string& path) override { log.push_back("load game " + path); }

    std::vector<std::string> log;
    bool hasTestItem = true;
    std::string dialogAnswer;
};

class DebugKeysTest : public scenetest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        input = scenetest::Engine()->input.get();
        listener.Init(&gui, &map, nullptr);
        // Set directly rather than through the settings, so key tests start with cheats on
        // whatever VarDB holds.
        listener.view.cheatsOn = true;
        listener.statusText = "In game mode";
    }
    void TearDown() override
    {
        // The key states belong to the engine's input and not to this fixture, so they are put
        // back before the engine is used again.
        Release();
        listener.Release();
        // The preloader a test made without the board's step; after that
        // step the owner's close ends it, with what else the step made.
        preloaderMade.Reset();
        SceneTest::TearDown();
    }
    void Release()
    {
        for (auto& key : input->keys) {
            key.state = EngineKey::StateUp;
            key.pressed = 0;
        }
    }
    // One frame with these keys held and those pressed (pressed keys are
    // held too).
    std::vector<std::string> Keys(std::initializer_list<int> held, std::initializer_list<int> pressed)
    {
        // Only the calls of this one frame are returned.
        actions.log.clear();
        for (int key : held)
            input->keys[key].state = EngineKey::StateDown;
        for (int key : pressed) {
            // A pressed key needs both fields: state says that it is down, pressed that it went
            // down in this frame. Held keys get the state alone.
            input->keys[key].state = EngineKey::StateDown;
            input->keys[key].pressed = 1;
        }
        DebugKeys::Handle(listener, actions);
        // Comes after Handle and before the return, so the next call starts with no key down.
        Release();
        return actions.log;
    }

    ENG_Input* input = nullptr;
    Owned<MapPreloader> preloaderMade;
    boardtest::RecordingGUI gui;
    LMap map;
    BoardView view;
    // The listener is built from view, so view must stay declared above it: members are
    // constructed in the order of their declaration.
    GameBoardListener listener { view };
    RecordingActions actions;
};

using Calls = std::vector<std::string>;

TEST_F(DebugKeysTest, CheatsFollowCheatsOnAndTheCheatPlayerWhoSeesNoOverlay)
{
    struct Case {
        const char* what;
        int debugMode;
        const char* cheatsOn; // null: not set
        const char* cheatPlayerName;
        const wchar_t* player;
        bool cheats;
        bool cheatPlayer;
    };
    // Each row is checked twice, before and after a player is applied. The first row starts
    // without cheats, as debug mode is off, and then gets them from the CheatsOn default of 1. In
    // the last row the setting holds UTF-8 bytes and the player name wide characters, and the two
    // must still compare equal.
    const Case cases[] = {
        // Once a player is applied, "CheatsOn" (default 1) and the cheat
        // player decide whatever the debug mode; the debug mode only
        // decides the cheats before any player.
        { "defaults", 0, nullptr, "", L"Ann", true, false },
        { "debug mode", 1, nullptr, "", L"Ann", true, false },
        { "debug mode, cheats off", 1, "0", "", L"Ann", false, false },
        { "cheats off without debug mode", 0, "0", "", L"Ann", false, false },
        { "the cheat player", 1, "0", "Ann", L"Ann", true, true },
        { "the cheat player without debug mode", 0, "0", "Ann", L"Ann", true, true },
        { "another player", 1, nullptr, "Bob", L"Ann", true, false },
        { "another player without debug mode", 0, "1", "Bob", L"Ann", true, false },
        { "a name beyond ASCII", 1, "0", "Zo\xc3\xab", L"Zo\u00eb", true, true },
    };
    VarDB* settings = VarDB::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the CheatsOn of the previous row; otherwise a row with null would inherit it
        // instead of testing the default.
        settings->Clear();
        settings->SetInt("DebugModeEnabled", c.debugMode);
        if (c.cheatsOn)
            settings->SetInt("CheatsOn", std::atoi(c.cheatsOn));
        settings->SetString("CheatPlayerName", c.cheatPlayerName);
        // Made inside the loop, after the settings are written, because a new view takes its first
        // cheat state from them.
        BoardView freshView;
        GameBoardListener fresh { freshView };
        EXPECT_EQ(fresh.view.cheatsOn, c.debugMode && !(c.cheatsOn && std::string(c.cheatsOn) == "0"));
        fresh.view.ApplyCheatSettings(UserPlayer(c.player).mName);
        EXPECT_EQ(fresh.view.cheatsOn, c.cheats);
        EXPECT_EQ(fresh.view.cheatPlayer, c.cheatPlayer);
        fresh.statusText = "In game mode";
        // The first character is enough: "I" begins the status text, and a single space is the
        // hidden overlay. The cheat player has cheats and still gets the space.
        EXPECT_EQ(DebugKeys::OverlayText(fresh).substr(0, 1), c.cheats && !c.cheatPlayer ? "I" : " ");
    }
}

TEST_F(DebugKeysTest, APlayerProfileAppliesTheCheatSettingsToTheBoard)
{
    VarDB::Instance()->SetInt("DebugModeEnabled", 1);
    VarDB::Instance()->SetString("CheatPlayerName", "Ann");
    Write("quitem/LevelList.xml", "<LevelList/>");
    GameBoard* board = &objects.MakeBoard(resources.get(), &gui, nullptr).Board();
    board->view.LoadDebugSettings();
    CEngineLib* engine = scenetest::Engine();
    UserPlayer ann(L"Ann");
    // Ann asks for the screen mode that the engine already has, so ApplySettings is left with the
    // cheat settings as the point of the test.
    ann.mFullScreen = engine->window->fullScreen;
    ann.mStretchScreen = engine->stretch != 0;
    ann.ApplySettings();
    EXPECT_TRUE(board->view.cheatPlayer);
    UserPlayer bob(L"Bob");
    // For Bob this call alone must reach the board, without ApplySettings. He is not the cheat
    // player, but cheats stay on through the CheatsOn default.
    bob.UpdateSaveFilePath();
    EXPECT_FALSE(board->view.cheatPlayer);
    EXPECT_TRUE(board->view.cheatsOn);
}

TEST_F(DebugKeysTest, TheOverlayShowsStatusFrameRateTracesAndTheCacheState)
{
    scenetest::Engine()->render->framesPerSecond = 60;
    VarDB::Instance()->SetInt("Speed", 3);
    SystemDebug::Instance()->AddTraceObject(new VarDebugObject("Speed"));
    SystemDebug::Instance()->AddTraceObject(new CounterDebugObject("apples"));
    // The order is status, frame rate, traces in the order they were added, then the cache line.
    EXPECT_EQ(DebugKeys::OverlayText(listener),
        "In game mode\nFps: 60\nVar Speed: val: 3 ; text: \nCounterapples not found!\nCash: off");

    listener.editMode = true;
    // Edit mode puts the layer name straight after the status, with no line break, and drops the
    // rest.
    EXPECT_EQ(DebugKeys::OverlayText(listener), "In game modeLayer 1 (Tiled surfaces)");
    listener.editMode = false;
    listener.view.cheatsOn = false;
    EXPECT_EQ(DebugKeys::OverlayText(listener), " ");

    // An enabled map cache that has nothing to do.
    listener.view.cheatsOn = true;
    // Has to be set before the preloader is made and started below.
    VarDB::Instance()->SetInt("CashEnabled", 1);
    preloaderMade.Make().Start();
    // Without the wait the last line would depend on how far the preloader has got; once idle it
    // reads "ready".
    MapPreloader::Instance()->WaitIdle();
    std::string text = DebugKeys::OverlayText(listener);
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "Cash: ready");

    // The board's hooks carry it to the GUI every frame.
    DebugKeys::Install(std::make_shared<RecordingActions>());
    // Nobody calls OverlayText here: the installed hook does it within Update and passes the text
    // to the GUI.
    listener.Update(false);
    EXPECT_EQ(gui.debugText, text);
    DebugKeys::Uninstall();
    // After Uninstall an update must blank the text with a space, or the last overlay would stay
    // on screen.
    listener.Update(false);
    EXPECT_EQ(gui.debugText, " ");
}

TEST_F(DebugKeysTest, TheKeysWhileCheatsAreOn)
{
    struct Case {
        const char* what;
        // An initializer_list only refers to its elements. They live as long as cases because the
        // lists are written as braces inside its initializer; a Case filled by later assignment
        // would refer to dead arrays.
        std::initializer_list<int> held;
        std::initializer_list<int> pressed;
        Calls expected;
    };
    // For the digits, left Ctrl adds 0, left Alt 10 and left Shift 20, and the key 0 counts as
    // ten: Shift+0 is 20 + 10 = 30. The digits are gone through as 1 to 9 and then 0, each pressed
    // one replacing the choice before it, so 5, 2 and 0 together give 10, and Alt with 9 and 4
    // gives 19.
    const Case cases[] = {
        { "left Ctrl+R reloads", { kLCtrl }, { Key('R') }, { "reload" } },
        { "right Ctrl+R does not", { kCtrl }, { Key('R') }, {} },
        { "R alone does not", {}, { Key('R') }, {} },
        { "Space completes the search", {}, { EngineKey::Space }, { "find all" } },
        { "left Ctrl+3", { kLCtrl }, { Key('3') }, { "state 3" } },
        { "left Ctrl+0 is ten", { kLCtrl }, { Key('0') }, { "state 10" } },
        { "left Alt+1", { kLAlt }, { Key('1') }, { "state 11" } },
        { "left Shift+0", { kLShift }, { Key('0') }, { "state 30" } },
        { "two modifiers choose nothing", { kLCtrl, kLAlt }, { Key('1') }, {} },
        { "right Ctrl chooses nothing", { kCtrl }, { Key('1') }, {} },
        { "the last digit in the order 1..9, 0 wins", { kLCtrl }, { Key('5'), Key('2'), Key('0') }, { "state 10" } },
        { "... also when 0 is not pressed", { kLAlt }, { Key('9'), Key('4') }, { "state 19" } },
        { "Ctrl+U adds the diary pages", { kCtrl }, { Key('U') }, { "diary" } },
        { "Ctrl+S asks where to save", { kLCtrl }, { Key('S') },
            { "save XML \"Choose a location to save the file\"" } },
        { "Ctrl+O asks what to load", { kCtrl }, { Key('O') },
            { "open XML \"Choose a location to load the file\"" } },
    };
    // dialogAnswer is still empty here, so the save and load rows end with the dialog and record
    // no file action.
    for (const Case& c : cases)
        EXPECT_EQ(Keys(c.held, c.pressed), c.expected) << c.what;

    // Without the quest test item the digits run nothing.
    actions.hasTestItem = false;
    EXPECT_EQ(Keys({ kLCtrl }, { Key('3') }), Calls {});

    // The dialog's answer: ".xml" is added only when it occurs nowhere.
    struct SaveCase {
        const char* answer;
        const char* saved; // null: nothing saved
    };
    for (const SaveCase& c : { SaveCase { "saves/quick", "saves/quick.xml" },
             SaveCase { "saves/quick.xml", "saves/quick.xml" }, SaveCase { "a.xml.bak", "a.xml.bak" },
             SaveCase { "", nullptr } }) {
        actions.dialogAnswer = c.answer;
        Calls log = Keys({ kCtrl }, { Key('S') });
        Calls expected { "save XML \"Choose a location to save the file\"" };
        // With an empty answer the dialog is the only entry expected.
        if (c.saved)
            expected.push_back(std::string("save game ") + c.saved);
        EXPECT_EQ(log, expected) << c.answer;
    }
    actions.dialogAnswer = "saves/quick";
    // Loading takes the answer as it is: unlike saving, it adds no ".xml".
    EXPECT_EQ(Keys({ kCtrl }, { Key('O') }),
        (Calls { "open XML \"Choose a location to load the file\"", "load game saves/quick" }));

    // None of it without cheats.
    listener.view.cheatsOn = false;
    for (const Case& c : cases)
        EXPECT_EQ(Keys(c.held, c.pressed), Calls {}) << c.what;
}

TEST_F(DebugKeysTest, CtrlF12TogglesCheatsInDebugModeOnlyAndZeroF12TogglesEditMode)
{
    // The steps of this test build on each other: cheats must be on, from the left Ctrl frame,
    // before the edit mode toggles, and the last frame switches them off again with the right
    // Ctrl.
    listener.view.debugMode = false;
    listener.view.cheatsOn = false;
    Keys({ kCtrl }, { kF12 });
    EXPECT_FALSE(listener.view.cheatsOn);
    listener.view.debugMode = true;
    Keys({ kLCtrl }, { kF12 });
    EXPECT_TRUE(listener.view.cheatsOn);

    Keys({ Key('0') }, { kF12 });
    EXPECT_TRUE(listener.editMode);
    Keys({}, { kF12 });
    EXPECT_TRUE(listener.editMode) << "F12 alone";
    Keys({ Key('0') }, { kF12 });
    EXPECT_FALSE(listener.editMode);

    Keys({ kCtrl }, { kF12 });
    EXPECT_FALSE(listener.view.cheatsOn);
}

TEST_F(DebugKeysTest, ZoomKeysChangeEveryCameraByTheFrameAndStayAboveZero)
{
    ENG_Camera2d* main = listener.view.GetLayerCamera(14);
    ENG_Camera2d* scene = listener.view.GetLayerCamera(-1);
    ENG_Camera2d* layer3 = listener.view.GetLayerCamera(3);
    // Lets additive and proportional zoom be told apart: adding 0.2 gives 2.2, whereas scaling by
    // 1.2 would give 2.4.
    layer3->zoomX = 2.0f; // a layer of its own keeps its difference
    // Zoom changes by 0.4 a second, so half a second moves it by 0.2, from 1.0 to 1.2.
    listener.frameTime = 0.5f;
    Keys({ EngineKey::Up }, {});
    EXPECT_FLOAT_EQ(main->zoomX, 1.2f);
    EXPECT_FLOAT_EQ(main->zoomY, 1.2f);
    EXPECT_FLOAT_EQ(scene->zoomX, 1.2f);
    EXPECT_FLOAT_EQ(layer3->zoomX, 2.2f);
    EXPECT_FLOAT_EQ(layer3->zoomY, 1.2f);

    // Twenty frames would take away 20 * 0.2 = 4, more than even the 2.2 of layer 3, so each
    // camera checked must have been stopped at the limit.
    for (int i = 0; i < 20; ++i)
        Keys({ EngineKey::Down }, {});
    for (ENG_Camera2d* camera : { main, scene, layer3, listener.view.GetLayerCamera(12) }) {
        EXPECT_FLOAT_EQ(camera->zoomX, DebugKeys::kMinimumZoom);
        EXPECT_FLOAT_EQ(camera->zoomY, DebugKeys::kMinimumZoom);
    }
    // The board follows without a jump: the layers keep following the
    // scene camera.
    listener.view.SyncLayerCameras();
    EXPECT_FLOAT_EQ(listener.view.GetLayerCamera(12)->zoomX, DebugKeys::kMinimumZoom);
}

TEST_F(DebugKeysTest, EditModeMovesAndResetsTheLayerCameras)
{
    ENG_Camera2d* layer0 = listener.view.GetLayerCamera(0);
    ENG_Camera2d* layer12 = listener.view.GetLayerCamera(12);
    // A tenth of a second at 400 units a second gives the steps of 40 expected below.
    listener.frameTime = 0.1f;
    Keys({ Key('A') }, {});
    EXPECT_EQ(layer0->x, 512) << "only in edit mode";
    listener.editMode = true;
    struct Case {
        char key;
        int dx, dy;
    };
    // The four moves cancel out in pairs, so the camera is back at 512, 384 when the two keys are
    // tried together.
    for (const Case& c : { Case { 'A', -40, 0 }, Case { 'D', 40, 0 }, Case { 'W', 0, -40 }, Case { 'S', 0, 40 } }) {
        int x = layer0->x, y = layer0->y;
        Keys({ Key(c.key) }, {});
        EXPECT_EQ(layer0->x - x, c.dx) << c.key;
        EXPECT_EQ(layer0->y - y, c.dy) << c.key;
        // All layers move together, so layer 12 has to match layer 0 after each step.
        EXPECT_EQ(layer12->x, layer0->x);
    }
    Keys({ Key('A'), Key('W') }, {});
    // Both keys act in the same frame: 512 - 40 = 472 and 384 - 40 = 344.
    EXPECT_EQ(layer0->x, 472);
    EXPECT_EQ(layer0->y, 344);
    // Up in edit mode zooms twice a frame.
    Keys({ EngineKey::Up }, {});
    // One step is 0.4 * 0.1 = 0.04, and two of them in the frame give 1.08.
    EXPECT_FLOAT_EQ(layer0->zoomX, 1.08f);
    // R without Ctrl, so this is the camera reset and not the quest reload. It restores position
    // and zoom, for camera 14 as well as the layers.
    Keys({}, { Key('R') });
    EXPECT_EQ(layer0->x, 512);
    EXPECT_EQ(layer0->y, 384);
    EXPECT_FLOAT_EQ(layer0->zoomX, 1.0f);
    EXPECT_FLOAT_EQ(listener.view.GetLayerCamera(14)->zoomX, 1.0f);
}

} // namespace
