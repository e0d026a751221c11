/*
 * Turns key presses into debug commands on the running game and builds the matching text overlay.
 * One shared holder keeps the installed set of actions: while it is empty, no key is handled and
 * the overlay is blank. Each run reads the engine's input state, passes the cheat switch first and
 * the edit-mode switch later, and sends quest, diary and save work through the virtual-style
 * action object, while zoom and camera moves go straight to the listener's view. The actions look
 * their singletons up anew on each call and do nothing when a needed one is absent.
 */
#include "game/DebugKeys.h"

#include "app/DebugObjects.h"
#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/Camera2d.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/render/Render.h"
#include "engine/window/Window.h"
#include "quest/Document.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "quest/QUItem.h"
#include "quest/QUItemManager.h"
#include "game/GameBoardListener.h"
#include "scene/MapPreloader.h"
#include "widgets/Inventory.h"

#include <algorithm>

namespace {

// Relies on the function keys having consecutive codes: F12 lies 11 after F1.
constexpr int kF12 = EngineKey::F1 + 11;
constexpr const char* kTestItem = "tmpTestNode";
constexpr int kMainCamera = 14;
constexpr int kSceneCamera = -1;

bool Held(const ENG_Input& input, int key) { return input.keys[key].state == EngineKey::StateDown; }
bool Pressed(const ENG_Input& input, int key) { return input.keys[key].pressed != 0; }
bool CtrlHeld(const ENG_Input& input) { return Held(input, EngineKey::RightCtrl) || Held(input, EngineKey::LeftCtrl); }
// Takes capital letters only, as the offset is counted from 'A': 'D' gives EngineKey::A + 3.
int Letter(char c) { return EngineKey::A + (c - 'A'); }

// Adds the step to the camera's zoom, never below the smallest zoom.
void ZoomCamera(ENG_Camera2d* camera, float step)
{
    // A layer without a camera is passed over here, so zoomAll can go through the layers without
    // checking them.
    if (!camera)
        return;
    camera->zoomX = std::max(DebugKeys::kMinimumZoom, camera->zoomX + step);
    camera->zoomY = std::max(DebugKeys::kMinimumZoom, camera->zoomY + step);
}

// Up grows and Down shrinks the view: the main camera, and the scene and
// layer cameras by as much, so that the layers keep following the scene.
void HandleZoomKeys(GameBoardListener& listener, const ENG_Input& input)
{
    ENG_Camera2d* main = listener.view.GetLayerCamera(kMainCamera);
    if (!main)
        return;
    // Scaled by the frame's time, so a held key zooms at the same rate whatever the frame rate.
    float step = listener.frameTime * DebugKeys::kZoomSpeed;
    // Each camera gets the same amount added, not the same factor, and is held at the minimum by
    // itself.
    auto zoomAll = [&](float amount) {
        ZoomCamera(main, amount);
        ZoomCamera(listener.view.GetLayerCamera(kSceneCamera), amount);
        for (int layer = 0; layer < GameBoardListener::kSceneLayers; ++layer)
            ZoomCamera(listener.view.GetLayerCamera(layer), amount);
    };
    if (Held(input, EngineKey::Up))
        zoomAll(step);
    if (Held(input, EngineKey::Down) && main->zoomX > 0.0f && main->zoomY > 0.0f)
        zoomAll(-step);
}

// The click state the digit keys choose this frame; empty when none.
std::string TestStateOfDigits(const ENG_Input& input)
{
    // Exactly one of the left-hand modifiers must be held; with none or several the digits choose
    // nothing. Ctrl gives states 1 to 10, Alt 11 to 20 and Shift 21 to 30, so Alt with 3 gives
    // "13" and Shift with 0 gives "30".
    bool ctrl = Held(input, EngineKey::LeftCtrl);
    bool alt = Held(input, EngineKey::LeftAlt);
    bool shift = Held(input, EngineKey::LeftShift);
    int base = 0;
    if (ctrl && !alt && !shift)
        base = 0;
    else if (alt && !ctrl && !shift)
        base = 10;
    else if (shift && !ctrl && !alt)
        base = 20;
    else
        return std::string();
    // Zero can mean "no digit pressed" because the 0 key is counted as 10.
    int chosen = 0;
    // 1 to 9, then 0 (which stands for 10): the last pressed in that order
    // wins.
    for (int digit = 1; digit <= 10; ++digit)
        if (Pressed(input, EngineKey::Digit0 + digit % 10))
            chosen = digit;
    return chosen ? std::to_string(base + chosen) : std::string();
}

struct Installed {
    std::shared_ptr<DebugKeyActions> actions;
};

Installed& Current()
{
    // Made on the first call, so it is ready even if another file's static initialiser installs
    // the actions.
    static Installed installed;
    return installed;
}

} // namespace

void DebugKeyActions::RequestQuestReload()
{
    // Only raises a flag on the quest; the reload itself does not happen inside this call.
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->reloadRequested = 1;
}

void DebugKeyActions::FindAllItems()
{
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->FindAllItems();
}

bool DebugKeyActions::HasTestItem()
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest && quest->items.count(kTestItem) != 0;
}

void DebugKeyActions::RunTestState(const std::string& state)
{
    QUItemManager* quest = QUItemManager::Peek();
    QUItem* item = quest ? quest->GetItem(kTestItem) : nullptr;
    if (!item)
        return;
    // A state without tasks leaves the quest untouched.
    const TaskList& tasks = item->GetClickTasks(state);
    if (!tasks.empty())
        quest->RunTasks(tasks, false);
}

void DebugKeyActions::UnlockDiary()
{
    UserPlayersManager* players = UserPlayersManager::Instance();
    players->UpdatePlayTime();
    if (!players->GetCurrentPlayer())
        return;
    Document* diary = Document::DiaryInstance();
    if (!diary)
        return;
    // The page names are gathered first, so that AddPage is never called while the chapter is
    // being iterated.
    std::vector<std::string> pages;
    for (const auto& [page, map] : diary->GetCurrentChapter())
        pages.push_back(page);
    for (const std::string& page : pages) {
        diary->AddPage(page);
        if (Inventory* inventory = Inventory::Instance())
            inventory->AnnouncePage(page);
    }
}

std::string DebugKeyActions::FileDialog(const std::string& filter, bool open, const std::string& title)
{
    CEngineLib* engine = CEngineLib::Peek();
    // Without an engine or window the answer is an empty path, which Handle treats like a
    // cancelled dialog.
    return engine && engine->window ? engine->window->FileDialog(filter, open, title) : std::string();
}

void DebugKeyActions::SaveGame(const std::string& path)
{
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->SaveGame(path);
}

void DebugKeyActions::LoadGame(GameBoardListener& listener, const std::string& path)
{
    // The cameras are reset even when there is no quest to load into.
    listener.view.ResetCameras(true);
    QUItemManager* quest = QUItemManager::Peek();
    if (!quest)
        return;
    // The restart comes before the load, so the saved state is applied to a restarted quest and
    // not over the one in play.
    quest->RestartGame("reset", L"");
    quest->LoadGameState(path, "", "quickLoad", true);
}

void DebugKeys::Install(std::shared_ptr<DebugKeyActions> actions)
{
    // A null argument installs the default actions, so only Uninstall switches the keys off.
    Current().actions = actions ? std::move(actions) : std::make_shared<DebugKeyActions>();
}

void DebugKeys::Uninstall() { Current().actions.reset(); }

void DebugKeys::RunInstalled(GameBoardListener& listener)
{
    // Kept while they run: a key may uninstall them.
    std::shared_ptr<DebugKeyActions> keep = Current().actions;
    if (keep)
        Handle(listener, *keep);
}

std::string DebugKeys::InstalledOverlay(const GameBoardListener& listener)
{
    // The single space is also what OverlayText gives when it has nothing to show.
    return Current().actions ? OverlayText(listener) : std::string(" ");
}

void DebugKeys::Handle(GameBoardListener& listener, DebugKeyActions& actions)
{
    CEngineLib* engine = listener.engine ? listener.engine : CEngineLib::Peek();
    if (!engine || !engine->input)
        return;
    const ENG_Input& input = *engine->input;

    // The switch takes effect at once: the frame that turns cheats on goes on to the keys below,
    // and the one that turns them off stops at the next check.
    if (listener.view.debugMode && CtrlHeld(input) && Pressed(input, kF12))
        listener.view.cheatsOn = !listener.view.cheatsOn;
    if (!listener.view.cheatsOn)
        return;

    if (Pressed(input, Letter('R')) && Held(input, EngineKey::LeftCtrl))
        actions.RequestQuestReload();
    if (Pressed(input, EngineKey::Space))
        actions.FindAllItems();
    std::string state = TestStateOfDigits(input);
    // The test item is looked for only after a digit has chosen a state.
    if (!state.empty() && actions.HasTestItem())
        actions.RunTestState(state);
    if (Held(input, EngineKey::Digit0) && Pressed(input, kF12))
        listener.editMode = !listener.editMode;
    HandleZoomKeys(listener, input);

    if (Pressed(input, Letter('U')) && CtrlHeld(input))
        actions.UnlockDiary();
    if (Pressed(input, Letter('S')) && CtrlHeld(input)) {
        std::string path = actions.FileDialog("XML", false, "Choose a location to save the file");
        if (!path.empty()) {
            // A name typed without the extension gets it: "slot1" is saved as "slot1.xml".
            if (path.find(".xml") == std::string::npos)
                path += ".xml";
            actions.SaveGame(path);
        }
    }
    if (Pressed(input, Letter('O')) && CtrlHeld(input)) {
        std::string path = actions.FileDialog("XML", true, "Choose a location to load the file");
        if (!path.empty())
            actions.LoadGame(listener, path);
    }

    // The camera keys below work only in edit mode, which the toggle above may have changed in
    // this same frame.
    if (!listener.editMode)
        return;
    // Cut to whole units: a product of 3.7 moves the layers by 3.
    int step = int(listener.frameTime * kCameraSpeed);
    if (Held(input, Letter('A')))
        listener.view.SetLayerPositions(-step, 0, true, true);
    if (Held(input, Letter('D')))
        listener.view.SetLayerPositions(step, 0, true, true);
    if (Held(input, Letter('W')))
        listener.view.SetLayerPositions(0, -step, true, true);
    if (Held(input, Letter('S')))
        listener.view.SetLayerPositions(0, step, true, true);
    HandleZoomKeys(listener, input);
    if (Pressed(input, Letter('R')))
        listener.view.ResetCameras(true);
}

std::string DebugKeys::OverlayText(const GameBoardListener& listener)
{
    // With the cheat player on, the status is hidden, but edit mode still shows the layer text
    // after a space.
    bool showsStatus = listener.view.cheatsOn && !listener.view.cheatPlayer;
    std::string text = showsStatus ? listener.statusText : std::string(" ");
    // Edit mode ends here, so the frame rate, traces, scores and preloader state appear only
    // outside it.
    if (listener.editMode)
        return text + listener.layerText;
    if (!showsStatus)
        return std::string(" ");
    CEngineLib* engine = listener.engine ? listener.engine : CEngineLib::Peek();
    int fps = engine && engine->render ? engine->render->GetFPS() : 0;
    text += "\nFps: " + std::to_string(fps);
    for (BaseDebugObject* trace : SystemDebug::Instance()->TraceObjects())
        if (trace)
            text += "\n" + trace->GetText();
    if (Score* score = Score::Peek()) {
        std::string scores = score->GetDebugText();
        if (!scores.empty())
            text += "\n" + scores;
    }
    text += "\n";
    MapPreloader* preloader = MapPreloader::Peek();
    // A missing preloader reads the same as a disabled one, and the busy state is asked for only
    // when it is enabled.
    if (!preloader || !preloader->IsEnabled())
        text += "Cash: off";
    else if (preloader->IsBusy())
        text += "Cash: update...";
    else
        text += "Cash: ready";
    return text;
}
