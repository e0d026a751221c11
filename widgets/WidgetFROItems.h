#pragma once

#include "widgets/WidgetBaseMap.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class ButtonHint;
class ControlNode;
class ENG_Surface;
class InventorySlot;
struct HOListEntry;

// The find-the-pieces item bar "FROG": one cell per entry of the
// hidden-object list, showing the pictures of the group's pieces. A found
// piece turns into a shadow once its flight has landed; when every piece is
// found the group completes: its item fills the cell and goes into the
// inventory, "encitem_complete" plays, "FROGComplete" plays once over the
// cell and the level task of the group's name + "Complete" runs. Completed
// items are taken in hand from their cells; a cell whose item left the
// inventory takes another secondary-inventory item, or the "Lock" picture.
// While the hint button waits for a target the group cells can be clicked
// and the cells are highlighted; with one candidate left the hint goes at
// once.
class WidgetFROItems : public WidgetBaseMap {
public:
    static constexpr int kRows = 1;

    WidgetFROItems();
    ~WidgetFROItems() override;

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    void Render() override;
    bool GetItemRect(const std::string& itemName, WidgetRect& out) override;
    void ReleaseControls() override;

    // At the end of every level entry: cells emptied, groups completed
    // earlier show their item at once.
    void ResetForGame();
    void GetItemPosition(const std::string& itemId, int& outX, int& outY);
    // Each frame: the cells from the pieces' list, counted, and lit while
    // the hint button (none: nothing is done) is armed.
    void UpdateCells(ButtonHint* hint);
    void UpdateCell(int row, int column, const std::string& groupName);
    void ClearCell(int row, int column);
    void CompleteGroup(InventorySlot& cell, HOListEntry& entry);
    void PlayCompleteEffects(InventorySlot& cell);
    void HintOnGroup(const std::string& id);
    bool IsImmediateHint() const;
    void ShowTooltip();
    void OnCellClick(KTGUI::GUIElement* element, int x, int y, int flag);
    void OnCellOver(KTGUI::GUIElement* element, int x, int y, int over);

    static constexpr const char* kLock = "Lock";

    int columns = 0;
    int slotX = 0;
    int slotY = 0;
    int slotWidth = 0;
    int slotHeight = 0;
    int spacing = 0;
    std::vector<std::unique_ptr<InventorySlot>> cells;
    std::shared_ptr<ENG_Surface> lockPicture;
    std::set<std::string> placed;
    std::string hoverText;
    int hoverCentreX = 0;
    int tooltipMargin = 10;
    int groupCells = 0;
    int singleCells = 0;
    int lastSingleCell = -1;

private:
    InventorySlot* Cell(int row, int column);

    bool warnedNoLayout_ = false;
};
