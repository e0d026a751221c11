/*
 * Owns the game's windows and stands between them and the rest of the game. It makes the window
 * objects by name, then applies one layout entry per loading call and registers the window with
 * the window manager. Once loaded, it passes on game mode changes, answers where items fly to, and
 * forwards hint, notepad and inventory events to the window concerned. The in-game windows follow
 * the container's showing, hiding and game mode, while the other windows are only owned and loaded
 * here. The window manager holds plain pointers, so a window has to leave it before it is deleted.
 */
#include "widgets/Inventory.h"

#include "quest/Document.h"
#include "menus/WidgetDocumentViewer.h"
#include "menus/WidgetFileCopy.h"
#include "menus/WidgetListMenu.h"
#include "menus/WidgetCredits.h"
#include "menus/WidgetDifficulties.h"
#include "menus/WidgetExtras.h"
#include "menus/WidgetHelp.h"
#include "menus/WidgetOptions.h"
#include "menus/WidgetMainMenu.h"
#include "menus/WidgetPauseMenu.h"
#include "menus/WidgetPlayers.h"
#include "menus/WidgetPublishAchievement.h"
#include "menus/WidgetRateIt.h"
#include "menus/WidgetScoreDialog.h"
#include "menus/WidgetScoreTotal.h"
#include "menus/WidgetTutorial.h"

#include "scene/SurfaceCache.h"
#include "app/SystemDebug.h"
#include "quest/QUItemManager.h"
#include "scene/ControlNode.h"
#include "scene/LMap.h"
#include "scene/TextNode.h"
#include "widgets/ButtonHint.h"
#include "widgets/InGamePopups.h"
#include "widgets/WidgetFade.h"
#include "widgets/WidgetFROItems.h"
#include "widgets/WidgetHOItems.h"
#include "widgets/WidgetMainInventory.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetQuestHintDialog.h"
#include "widgets/WidgetShowSay.h"
#include "widgets/WidgetTasks.h"
#include "widgets/WidgetTooltip.h"

#include <cctype>
#include <unordered_map>

namespace {

constexpr int kQuest = 0;
constexpr int kHog = 1;
constexpr int kFrog = 2;
// Stored as the last applied mode when loading ends, so the next SetGameMode with a real mode is
// not taken for a repeat.
constexpr int kNone = 6;

// The centre of a rectangle.
void Centre(const WidgetRect& rect, int& outX, int& outY)
{
    // Whole-number halves round towards the left and top: a span from 100 to 141 has its centre at
    // 120.
    outX = rect.left + (rect.right - rect.left) / 2;
    outY = rect.top + (rect.bottom - rect.top) / 2;
}

// Gives every window class a maker of the same signature, so that the table can hold plain
// function pointers.
template <class Window>
std::unique_ptr<WidgetBaseMap> Make()
{
    return std::make_unique<Window>();
}

// The window classes by the names the windows' files give; any other name
// is a plain window.
std::unique_ptr<WidgetBaseMap> MakeWindow(const std::string& name)
{
    using Factory = std::unique_ptr<WidgetBaseMap> (*)();
    // Built at the first call and then kept. "static" and "decor" from InGameNames have no entry
    // here and so become plain windows.
    static const std::unordered_map<std::string, Factory> factories = {
        { "Fade", Make<WidgetFade> },
        { "Tooltip", Make<WidgetTooltip> },
        { "ShowSay", Make<WidgetShowSay> },
        { "WidgetFly", Make<WidgetFly> },
        { "Hint", Make<ButtonHint> },
        { "Notes", Make<ButtonNotepad> },
        { "TasksList", Make<WidgetTasks> },
        { "WindowQuestHint", Make<WidgetQuestHintDialog> },
        { "Inventory", Make<WidgetMainInventory> },
        { "HOG", Make<WidgetHOItems> },
        { "FROG", Make<WidgetFROItems> },
        { "WindowInformationMap", Make<WidgetInformationMap> },
        { "Minigame", Make<WidgetMiniGame> },
        { "WindowHOFindedItem", Make<WidgetHOFindedItem> },
        { "WindowMiniGameDialog", Make<WidgetMiniGameDialog> },
        { "Story", Make<WidgetButtonBackStory> },
        { "WindowScore", Make<WidgetScoreDialog> },
        { "WindowDifficulties", Make<WidgetDifficulties> },
        { "WindowNotepad", Make<WidgetNotepad> },
        { "WindowGuide", Make<WidgetGuide> },
        { "WindowLetters", Make<WidgetListMenu> },
        { "WindowPauseMenu", Make<WidgetPauseMenu> },
        { "WindowPlayers", Make<WidgetPlayers> },
        { "WindowOptions", Make<WidgetOptions> },
        { "WindowCredits", Make<WidgetCredits> },
        { "WindowHelp", Make<WidgetHelp> },
        { "WindowScoreTotal", Make<WidgetScoreTotal> },
        { "WindowFileCopy", Make<WidgetFileCopy> },
        { "WindowRateIt", Make<WidgetRateIt> },
        { "WindowPublishAchievement", Make<WidgetPublishAchievement> },
        { "WindowTutorialMain", Make<WidgetTutorialMain> },
        { "WindowTutorialInfo", Make<WidgetTutorialInfo> },
        { "WindowTutorialAsk", Make<WidgetTutorialAsk> },
        { "MainMenu", Make<WidgetMainMenu> },
        { "WindowExtras", Make<WidgetExtras> },
    };
    auto factory = factories.find(name);
    return factory != factories.end() ? factory->second() : std::make_unique<WidgetBaseMap>();
}

} // namespace

// These windows receive the game mode and are hidden together with the container, and GetWidget
// searches only them.
const std::vector<std::string>& Inventory::InGameNames()
{
    static const std::vector<std::string> names = { "Story", "Inventory", "Hint", "Notes", "HOG", "FROG", "WidgetFly",
        "TasksList", "static", "decor", "Minigame", "ShowSay", "Tooltip" };
    return names;
}

// These windows do not follow the container's game mode and are reached through FindWindow, not
// GetWidget.
const std::vector<std::string>& Inventory::OtherNames()
{
    static const std::vector<std::string> names = { "Fade", "MainMenu", "WindowNotepad", "WindowInformationMap",
        "WindowLetters", "WindowPlayers", "WindowCredits", "WindowOptions", "WindowHelp", "WindowScoreTotal",
        "WindowHOFindedItem", "WindowQuestHint", "WindowMiniGameDialog", "WindowExtras", "WindowScore", "WindowGuide",
        "WindowTutorialMain", "WindowTutorialInfo", "WindowTutorialAsk", "WindowDifficulties", "WindowPauseMenu",
        "WindowFileCopy", "WindowRateIt", "WindowPublishAchievement" };
    return names;
}

Inventory::Inventory(GUI* owner) : gui(owner) {}

Inventory::~Inventory()
{
    // The port is released first, so it cannot call into a container whose windows are being
    // deleted. Another container installed in the meantime is left alone.
    if (InventoryPort::IsInstalled(this))
        InventoryPort::Install(nullptr);
    DestroyWidgets();
    DeleteWidgets();
}

void Inventory::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetBaseMap::Init(left, top, w, h, windowLayer, windowName);
    cursor_ = 0;
    loaded_ = false;
    containerShown = false;
    // The layout is read once, however often Init runs. The flag is set before the reading, so a
    // failed load is not tried again; layoutLoaded_ keeps the outcome.
    if (!layoutRead_) {
        layoutRead_ = true;
        layoutLoaded_ = InventoryMap::Load();
    }
}

void Inventory::CreateWidgets()
{
    // A second pass would replace windows whose addresses the window manager may already hold.
    if (created_)
        return;
    created_ = true;
    for (const std::string& name : InGameNames())
        inGame_[name] = MakeWindow(name);
    for (const std::string& name : OtherNames())
        other_[name] = MakeWindow(name);
    // The extras ask through the copy window; both live as long as the
    // container's other windows.
    if (auto* extras = dynamic_cast<WidgetExtras*>(FindWindow("WindowExtras")))
        extras->fileCopy = dynamic_cast<WidgetFileCopy*>(FindWindow("WindowFileCopy"));
}

// The in-game windows are searched first; a name in neither map gives null.
WidgetBaseMap* Inventory::FindWindow(const std::string& windowName) const
{
    auto found = inGame_.find(windowName);
    if (found != inGame_.end())
        return found->second.get();
    found = other_.find(windowName);
    return found != other_.end() ? found->second.get() : nullptr;
}

// Does one step of the loading and returns true when nothing is left, so the caller repeats it
// until then. With three entries in the order, the first three calls return false and the fourth
// returns true.
bool Inventory::LoadNextWidget()
{
    if (inGame_.empty()) {
        CreateWidgets();
        cursor_ = 0;
    }
    if (cursor_ >= order.size()) {
        // Update, PressHintButton and the hiding of windows in OnHide all wait for this flag.
        loaded_ = true;
        lastAppliedMode = kNone;
        return true;
    }
    // The cursor moves on before the entry is handled, so an entry that is skipped is not met
    // again.
    const std::string id = order[cursor_++].id;
    // This entry makes no window here; its layout is kept as a template for dialog boxes.
    if (id == "WidgetDialogBox") {
        dialogTemplate = GetLayout(id);
        return false;
    }
    WidgetBaseMap* window = FindWindow(id);
    if (!window) {
        // An unknown id costs only a warning, and loading goes on with the next call.
        LogWarning("Game: Load inventory warning: widget without map: " + id);
        return false;
    }
    WidgetManager* manager = WidgetManager::Instance();
    {
        // The window's pictures are made when it first shows them.
        DeferredPictures deferred;
        window->ApplyLayout(GetLayout(id), manager->nextNumber);
    }
    // Registered only after the layout is applied, so the manager never receives a window without
    // one.
    manager->AddWidget(window);
    return false;
}

// Covers only the windows from OtherNames. Each is taken out of the manager before the map frees
// it, as the manager would otherwise keep a dead pointer.
void Inventory::DestroyWidgets()
{
    WidgetManager* manager = WidgetManager::Peek();
    for (auto& [name, window] : other_)
        if (manager)
            manager->RemoveWidget(window.get());
    other_.clear();
}

void Inventory::DeleteWidgets()
{
    // Each window leaves the window manager before it is deleted.
    WidgetManager* manager = WidgetManager::Peek();
    for (auto& [name, window] : inGame_)
        if (manager)
            manager->RemoveWidget(window.get());
    inGame_.clear();
    // The shared controls are emptied together with the in-game windows; the container object
    // itself stays usable without them.
    if (sharedControls)
        sharedControls->Clear();
}

// Gives null for a window from OtherNames even when it exists.
WidgetBaseMap* Inventory::GetWidget(const std::string& windowName)
{
    auto found = inGame_.find(windowName);
    return found == inGame_.end() ? nullptr : found->second.get();
}

// On failure both coordinates are 0 and the result is false.
bool Inventory::GetItemPosition(int& outX, int& outY, const std::string& itemName)
{
    outX = outY = 0;
    if (itemName == "hint") {
        WidgetBaseMap* hint = GetWidget("Hint");
        if (!hint)
            return false;
        WidgetRect rect;
        // The hint button's own button; without one, the window's centre.
        if (!hint->GetItemRect("ButtonHint", rect))
            rect = WidgetRect { hint->x, hint->y, hint->x + hint->width, hint->y + hint->height };
        Centre(rect, outX, outY);
        return true;
    }
    WidgetRect rect;
    if (!GetItemRect(itemName, rect))
        return false;
    Centre(rect, outX, outY);
    return true;
}

// The game mode picks the bar that is asked: the inventory, "HOG" or "FROG". In any other mode
// there is no bar and the call fails, leaving the output untouched.
bool Inventory::GetItemRect(const std::string& itemName, WidgetRect& out)
{
    if (itemName == "hint") {
        WidgetBaseMap* hint = GetWidget("Hint");
        return hint && hint->GetItemRect(itemName, out);
    }
    const char* bar = gameMode == kQuest ? "Inventory" : gameMode == kHog ? "HOG" : gameMode == kFrog ? "FROG" : nullptr;
    WidgetBaseMap* window = bar ? GetWidget(bar) : nullptr;
    if (!window)
        return false;
    if (window->GetItemRect(itemName, out))
        return true;
    // Until the bars place their items, an item goes to the bar's middle.
    out = WidgetRect { window->x, window->y, window->x + window->width, window->y + window->height };
    return true;
}

// All flight events end here. The flying items are asked afresh instead of counted, so when one of
// two lands the bar stays locked open for the other.
void Inventory::OnFlyingItemsChanged()
{
    WidgetBaseMap* bar = GetWidget("Inventory");
    // A bar that nobody has asked to show is left as it is.
    if (!bar || !bar->shownRequest)
        return;
    bar->LockExpanded(FlyingItems::Any());
}

bool Inventory::ItemPlace(const std::string& itemId, int& left, int& top, int& right, int& bottom)
{
    WidgetRect rect;
    if (!GetItemRect(itemId, rect))
        return false;
    left = rect.left;
    top = rect.top;
    right = rect.right;
    bottom = rect.bottom;
    return true;
}

// The success flag is dropped, so an item without a place gets (0, 0).
void Inventory::ItemDestination(const std::string& itemId, int& x, int& y) { GetItemPosition(x, y, itemId); }

int Inventory::ItemFlightLayer()
{
    WidgetManager* manager = WidgetManager::Peek();
    WidgetBase* window = manager ? manager->FindWidget("WidgetFly") : nullptr;
    // Layer 13 serves when there is no window manager or no flight window.
    if (!window)
        return 13;
    // Asking for the layer also brings the flight window up, so a flight does not start on a
    // hidden window.
    if (!window->shownRequest)
        manager->ShowWidget("WidgetFly", false);
    return window->GetLayer();
}

void Inventory::FlightStarted(const std::string&, bool) { OnFlyingItemsChanged(); }

void Inventory::FlightLanded(const std::string&, bool) { OnFlyingItemsChanged(); }

void Inventory::FlightsCleared() { OnFlyingItemsChanged(); }

void Inventory::InventoryChanged(const std::vector<InventoryEntry>& primary)
{
    // The main inventory may not be set, in which case the change is simply passed over.
    if (mainInventory)
        mainInventory->RefreshSlots(primary);
}

void Inventory::InventoryHeldOpen(bool held)
{
    if (mainInventory)
        mainInventory->LockExpanded(held);
}

// A repeat of the last mode does nothing. The windows are given the gameMode member, not the
// argument, so the two have to agree when this is called.
void Inventory::SetGameMode(int mode)
{
    if (mode == lastAppliedMode)
        return;
    ApplyGameModeToAll();
    lastAppliedMode = mode;
}

void Inventory::ApplyGameModeToAll()
{
    // While the container is hidden the windows keep their old mode; OnShow applies the current
    // one.
    if (!containerShown)
        return;
    for (auto& [name, window] : inGame_)
        window->ApplyGameMode(gameMode);
}

void Inventory::OnNoteAdded(const std::string& /*noteId*/) { newNoteFlag = true; }

void Inventory::OnShow()
{
    MoveZoom::SetVisible(true);
    QUItemManager* quest = QUItemManager::Peek();
    // With the interface switched off, MoveZoom is turned off again and the container does not
    // count as shown, so no game mode reaches the windows.
    if (quest && quest->guiVisible == 0) {
        MoveZoom::SetVisible(false);
        return;
    }
    containerShown = true;
    ApplyGameModeToAll();
}

void Inventory::OnHide()
{
    // Cleared even before loading is finished, so a later mode change cannot bring the windows up.
    containerShown = false;
    if (!loaded_)
        return;
    for (auto& [name, window] : inGame_)
        if (window->shown)
            window->RequestHide(false);
}

// The mouse is ignored and the base's update is not called; the container's own work per frame is
// the quest hint.
void Inventory::Update(int /*mouseX*/, int /*mouseY*/, bool /*mouseFree*/)
{
    if (loaded_)
        UpdateQuestHint();
}

// Null before the windows are made, or if the window has another class. The callers check for it.
ButtonHint* Inventory::HintButton() const
{
    auto found = inGame_.find("Hint");
    return found == inGame_.end() ? nullptr : dynamic_cast<ButtonHint*>(found->second.get());
}

ButtonNotepad* Inventory::NotepadButton() const
{
    auto found = inGame_.find("Notes");
    return found == inGame_.end() ? nullptr : dynamic_cast<ButtonNotepad*>(found->second.get());
}

WidgetTasks* Inventory::TaskList() const
{
    auto found = inGame_.find("TasksList");
    return found == inGame_.end() ? nullptr : dynamic_cast<WidgetTasks*>(found->second.get());
}

void Inventory::CancelHintMode()
{
    ButtonHint* hint = HintButton();
    // Only an armed button is pressed. The same call on an unarmed one would be an ordinary hint
    // press, as in PressHintButton.
    if (hint && hint->IsArmed())
        hint->PressButton(false);
}

void Inventory::ResetForNewGame()
{
    if (auto* bar = dynamic_cast<WidgetMainInventory*>(GetWidget("Inventory")))
        bar->ResetForGame();
    if (auto* bar = dynamic_cast<WidgetFROItems*>(GetWidget("FROG")))
        bar->ResetForGame();
    // Loads the page of a minigame level; on any other level the frame drops the page it had.
    if (auto* frame = dynamic_cast<WidgetMiniGame*>(GetWidget("Minigame")))
        frame->LoadInfoMap();
    if (ButtonHint* hint = HintButton())
        hint->OnGameReset();
}

// The information map calls this when it closes; without the notepad button nothing is raised.
void Inventory::OnDiaryViewed()
{
    if (ButtonNotepad* notepad = NotepadButton())
        notepad->RaiseDiaryViewed();
}

void Inventory::PressHintButton()
{
    if (!loaded_)
        return;
    if (ButtonHint* hint = HintButton())
        hint->PressButton(false);
}

void Inventory::UpdateQuestHint()
{
    ButtonHint* hint = HintButton();
    // Works only in quest mode while the hint button is armed. Update comes here every frame, so
    // the request is repeated for as long as that holds.
    if (gameMode != kQuest || !hint || !hint->IsArmed())
        return;
    WidgetManager* manager = WidgetManager::Instance();
    WidgetBase* popup = manager->FindWidget("WindowQuestHint");
    if (!popup)
        return;
    // The pop-up is marked before it is asked to show, so it finds the flag set when it appears.
    if (auto* questHint = dynamic_cast<WidgetQuestHintDialog*>(popup))
        questHint->armed = true;
    WidgetTasks* tasks = TaskList();
    const std::string first = tasks ? tasks->GetFirstHint() : std::string();
    // Without a first hint the pop-up still opens, with the text it had before.
    if (!first.empty())
        if (auto* window = dynamic_cast<WidgetBaseMap*>(popup))
            if (Node* text = window->nodeMap->GetNode("TextQuestHint"))
                if (auto* textNode = dynamic_cast<TextNode*>(text))
                    textNode->SetTextById(1, first);
    manager->ShowWidget("WindowQuestHint", false);
}

void Inventory::ReleaseControls()
{
    WidgetBaseMap::ReleaseControls();
    // The base does not see to the shared controls, so they are emptied here, as in DeleteWidgets.
    if (sharedControls)
        sharedControls->Clear();
}
