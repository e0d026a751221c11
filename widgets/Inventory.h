#pragma once

#include "quest/GamePort.h"
#include "scene/GameModes.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetBaseMap.h"

#include <map>
#include <memory>
#include <set>
#include <string>

class GUI;
class WidgetMainInventory;

// What quest logic, the board and the script commands use of the in-game
// container: the game mode, the position of an item in the bar of the
// current mode, the items flying into a bar, and a few game events relayed
// to the windows.
class BaseInventory : public WidgetBaseMap {
public:
    // One of the GameMode values.
    int gameMode = GameMode::Quest;

    // Where an item flies to in the current mode (design units); false and
    // (0, 0) when the mode has no bar.
    virtual bool GetItemPosition(int& outX, int& outY, const std::string& itemName) = 0;
    // The in-game window of that name, or null.
    virtual WidgetBaseMap* GetWidget(const std::string& windowName) = 0;
    // The flying items changed (FlyingItems).
    virtual void OnFlyingItemsChanged() = 0;
    // Deletes the in-game windows (board finalisation).
    virtual void DeleteWidgets() = 0;
    virtual void SetGameMode(int mode) = 0;
    virtual void OnActiveItemDropped() {}
    virtual void CancelHintMode() = 0;
    virtual void ResetForNewGame() = 0;
    virtual void OnNoteAdded(const std::string& noteId) = 0;
    virtual void OnDiaryViewed() = 0;
    virtual void PressHintButton() = 0;
};

// The in-game container "InGameWidgets": owns the GUI layout map and every
// window of the game but those of the in-game GUI and the dialogs. Its
// factory creates the windows by name; loading gives each its layout entry
// and registers it, one entry per loading pass; in play it switches the
// in-game windows with the game mode. The entry point creates it, publishes
// it and deletes it last.
//
// Windows whose own behaviour comes later are plain map-built windows of
// their name until then.
//
// The published container is quest logic's InventoryPort: it answers where
// an item goes in the bar of the game mode and the layer the flights are
// drawn on, holds the main bar open while items fly, and tells the main bar
// of the primary inventory.
class Inventory : public BaseInventory, public InventoryMap, public InventoryPort {
public:
    // The names the factory knows: the in-game group (they follow the game
    // mode) and the others (menus, popups, the level-change cover).
    static const std::vector<std::string>& InGameNames();
    static const std::vector<std::string>& OtherNames();

    explicit Inventory(GUI* owner = nullptr);
    ~Inventory() override;

    // The published container, or null. Publishing installs it as quest
    // logic's InventoryPort (null: the silent one again).
    static Inventory* Instance() { return published_; }
    static void SetInstance(Inventory* inventory)
    {
        published_ = inventory;
        InventoryPort::Install(inventory);
    }

    // The window's rectangle, layer and name; the layout map is read the
    // first time.
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    // Whether the layout map was read without failure.
    bool LayoutLoaded() const { return layoutLoaded_; }
    // Creates every window the factory knows (once).
    void CreateWidgets();
    // One loading step: the factory on the first call, then one layout
    // entry applied and its window registered. The window's pictures are
    // deferred: read for their sizes now, made when the window first draws
    // them. True once every entry has been handled.
    bool LoadNextWidget();
    bool IsLoaded() const { return loaded_; }
    // At shutdown: the windows of the other group leave the window manager
    // and are deleted.
    void DestroyWidgets();

    // BaseInventory.
    bool GetItemPosition(int& outX, int& outY, const std::string& itemName) override;
    WidgetBaseMap* GetWidget(const std::string& windowName) override;
    void OnFlyingItemsChanged() override;
    void DeleteWidgets() override;
    void SetGameMode(int mode) override;
    // A left press on the scene while the hint button is armed disarms it
    // (with its sound).
    void CancelHintMode() override;
    // The end of every level entry: a charge under way raises "Charging"
    // again, an armed hint button is disarmed silently.
    void ResetForNewGame() override;
    void OnNoteAdded(const std::string& noteId) override;
    // The notepad button raises "DiaryViewed".
    void OnDiaryViewed() override;
    // Once loaded: clicks the hint button as the player would.
    void PressHintButton() override;
    // In quest mode, while the hint button is armed: the quest-hint popup
    // armed, showing the text of the task list's first hint.
    void UpdateQuestHint();
    // The hint button, the notepad button and the task list, or null.
    class ButtonHint* HintButton() const;
    class ButtonNotepad* NotepadButton() const;
    class WidgetTasks* TaskList() const;

    // A diary page became available.
    void AnnouncePage(const std::string& pageId) { OnNoteAdded(pageId); }

    // Every in-game window, in name order, takes the container's game mode
    // while the container is shown.
    void ApplyGameModeToAll();

    // The window of either group by name, or null.
    WidgetBaseMap* FindWindow(const std::string& windowName) const;

    // The container itself draws nothing and never takes the mouse.
    void Render() override {}
    bool HitTest(int, int) override { return false; }
    void OnShow() override;
    void OnHide() override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    void ReleaseControls() override;
    bool GetItemRect(const std::string& itemName, WidgetRect& out) override;

    // InventoryPort: the item's rectangle and point in the bar of the game
    // mode; the flight window's layer ("WidgetFly", shown for the flights;
    // 13 without it); any change of the flights goes to
    // OnFlyingItemsChanged; the list and the hold go to the main bar that
    // registered (nothing without one).
    bool ItemPlace(const std::string& itemId, int& left, int& top, int& right, int& bottom) override;
    void ItemDestination(const std::string& itemId, int& x, int& y) override;
    int ItemFlightLayer() override;
    void FlightStarted(const std::string& name, bool hint) override;
    void FlightLanded(const std::string& name, bool hint) override;
    void FlightsCleared() override;
    void InventoryChanged(const std::vector<InventoryEntry>& primary) override;
    void InventoryHeldOpen(bool held) override;

    // The container has nothing of its own to reload.
    void Reload() override {}

    GUI* gui = nullptr;
    // The main inventory bar, which registers itself when laid out.
    WidgetMainInventory* mainInventory = nullptr;
    int lastAppliedMode = 0;
    bool containerShown = false;
    // The layout entry that dialog boxes apply ("WidgetDialogBox").
    WidgetLayout* dialogTemplate = nullptr;
    // Set by a new diary note; the notepad button announces it.
    static inline bool newNoteFlag = false;

private:
    static inline Inventory* published_ = nullptr;
    std::map<std::string, std::unique_ptr<WidgetBaseMap>> inGame_;
    std::map<std::string, std::unique_ptr<WidgetBaseMap>> other_;
    size_t cursor_ = 0;
    bool created_ = false;
    bool loaded_ = false;
    bool layoutRead_ = false;
    bool layoutLoaded_ = false;
};
