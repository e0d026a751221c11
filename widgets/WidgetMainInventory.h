#pragma once

#include "engine/Entity2d.h"
#include "widgets/WidgetBaseMap.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ControlNode;
class ENG_Surface;
struct InventoryEntry;

namespace KTGUI {
class GUIButtonEx;
}

// One picture of a slot: an entity the slot draws itself (it is on no
// render layer), in full colour when shown, else as a dark shadow. The
// picture is held by a shared handle of the surface cache, so a level
// change that frees a node's picture leaves the slot's alone.
struct SlotPicture {
    ENG_Entity2d entity;
    std::shared_ptr<ENG_Surface> surface;
    bool shown = true;
    bool hidden = false;
    double scale = 1.0;
};

// One slot of an item bar: a toolkit button (which carries the id of the
// item it stands for in its name, the key of its tooltip) and the item
// pictures the slot draws over it, with a hover-scale animation. The main
// inventory keeps one picture per slot; the find-the-pieces bar one per
// piece.
class InventorySlot {
public:
    using SurfacePtr = std::shared_ptr<ENG_Surface>;

    // Reads "InventorySlotUsualScale", "InventorySlotMouseOverScale" (100:
    // percent) and "InventorySlotScaleTime" (1000 ms for the whole change).
    InventorySlot(KTGUI::GUIButtonEx* slotButton, const std::string& slotName, const ControlNode* slotControl,
        bool startHiddenPictures);
    ~InventorySlot();
    InventorySlot(const InventorySlot&) = delete;
    InventorySlot& operator=(const InventorySlot&) = delete;

    // Clears the slot and shows the item in it (nothing when it shows that
    // item already).
    void SetItem(const std::string& id, const SurfacePtr& picture);
    // One more picture under the id; an empty picture takes the picture of
    // the current level's node of that name.
    void AddPicture(const std::string& id, const SurfacePtr& picture);
    // No pictures, the button's first name back, disabled, no id.
    void Clear();
    void MakeVisible();
    void SetCurrentId(const std::string& id);
    void ShowPicture(const std::string& id);
    void ShadowPicture(const std::string& id);
    bool IsPictureShadowed(const std::string& id) const;
    bool AreOthersShadowed(const std::set<std::string>& ids) const;
    // The hover scale's step and the colours of shown and shadowed
    // pictures.
    void UpdatePictures(double seconds);
    // The window's fade alpha (0..255).
    void ApplyAlpha(int alpha);
    void Render();
    // "HOSubItemShadowTransparency" (128).
    void ReadShadowSettings();
    void SetFilled(bool on);
    bool HasPicture(const std::string& id) const { return pictures.count(id) != 0; }

    // The hovered slot of the main inventory (null: none).
    static InventorySlot*& Hovered();

    float x = 0.0f;
    float y = 0.0f;
    KTGUI::GUIButtonEx* button = nullptr;
    const ControlNode* control = nullptr;
    bool visible = true;
    bool filled = true;
    bool highlight = false;
    std::map<std::string, std::unique_ptr<SlotPicture>> pictures;
    std::string currentId;
    std::string name;
    std::string initialText;
    int shadowTransparency = 128;
    double usualScale = 1.0;
    double overScale = 1.0;
    double scaleRate = 1.0;
    bool scaleAnimation = false;
    bool startHidden = false;

private:
    void RenderHighlight();
};

// The main inventory "Inventory": the item bar of quest scenes. It shows
// quest logic's primary inventory as a row of slots, a window of slot_count
// consecutive items scrolled with two arrows; a click on a slot takes the
// item in hand (or asks a hint about it), a click elsewhere on the bar drops
// the item in hand, and flights ask it where each item's slot lies. Script
// events: "ScrollLeft", "ScrollRight"; its "ItemAdded" comes from quest
// logic, which knows when an item came in (quest/QUInventory.cpp).
//
// Its map's controls: "Slot" (the size and the first slot's centre; its
// picture is the highlight), "LeftArrowButton", "RightArrowButton",
// "ButtonInventory" (collapses and expands the bar); its node "Lock" is the
// picture of an entry without one.
class WidgetMainInventory : public WidgetBaseMap {
public:
    WidgetMainInventory();
    ~WidgetMainInventory() override;

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    bool GetItemRect(const std::string& itemName, WidgetRect& out) override;
    void ReleaseControls() override;
    bool CanCollapse() const override;
    void OnCollapseChanged(bool isCollapsed) override { lastChangeExpanded = !isCollapsed; }
    bool IsHoverExpandBlocked() const override { return overInventoryButton; }
    void Render() override;

    // Shows the primary inventory in the slots (as told by quest logic, or
    // else as quest logic holds it). An item come in scrolls to the end.
    void RefreshSlots(const std::vector<InventoryEntry>& primary);
    void RefreshSlots();
    // At each level entry: every slot emptied and filled again.
    void ResetForGame();
    // The screen point of the item's slot, scrolling the bar when needed (an
    // item not in the list gets the slot after the last one); (0, 0) for a
    // bar without slots.
    void GetSlotPosition(const std::string& itemId, int& outX, int& outY);
    bool IsItemShadowed(const std::string& itemId) const;

    void OnInventoryButtonClick(KTGUI::GUIElement* element, int x, int y, int flag);
    void OnInventoryButtonOver(KTGUI::GUIElement* element, int x, int y, int over);
    void OnScrollLeft(KTGUI::GUIElement* element, int x, int y, int flag);
    void OnScrollRight(KTGUI::GUIElement* element, int x, int y, int flag);
    void OnSlotClick(KTGUI::GUIElement* element, int x, int y, int flag);
    void OnSlotOver(KTGUI::GUIElement* element, int x, int y, int over);

    KTGUI::GUIButtonEx* inventoryButton = nullptr;
    KTGUI::GUIButtonEx* leftArrow = nullptr;
    KTGUI::GUIButtonEx* rightArrow = nullptr;
    std::vector<std::unique_ptr<InventorySlot>> slots;
    int slotCount = 0;
    int slotSpacing = 0;
    int slotCentreX = 0;
    int slotCentreY = 0;
    int slotWidth = 0;
    int slotHeight = 0;
    int scrollOffset = 0;
    int cachedCount = 0;
    bool needsRefresh = false;
    bool slotClicked = false;
    std::string hoverText;
    int hoverCentreX = 0;
    int tooltipMargin = 10;
    bool autoExpand = true;
    bool overInventoryButton = false;
    bool lastChangeExpanded = false;

private:
    // Whether the item is in hand or flying to the bar.
    bool HeldOrFlying(const std::string& itemId) const;
    // Slot clicks and hovers are ignored for a shadowed item and while the
    // level-change cover is up.
    bool IgnoresSlotInput(const std::string& itemId) const;
    // Registers the bar with the published container as the one quest
    // logic's inventory changes go to.
    void Register();
};
