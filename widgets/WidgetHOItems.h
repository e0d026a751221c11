#pragma once

#include "widgets/WidgetBaseMap.h"

#include <string>
#include <vector>

struct HOListEntry;

// The hidden-object item bar "HOG": the names of the objects to find as 3
// rows of text buttons (slot_count / 3 columns). An entry turns the found
// colour once its object's flight to the bar has landed, with a one-shot
// copy of the level's "InventoryFire" particle over it; while the hint
// button waits for a target the unfound entries show the active colour and
// a click on one makes it the hint's target (the hint goes at once when a
// single entry is left). Flights ask it where an entry's text lies.
//
// Its map's control "Slot" gives the cell size, the first cell's centre, the
// text alignment, the font and the colours ("text_color", "found_color",
// "active_color", "text_hover_color").
class WidgetHOItems : public WidgetBaseMap {
public:
    static constexpr int kRows = 3;

    WidgetHOItems();
    ~WidgetHOItems() override;

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // Every entry is seen afresh: found ones take the found colour without
    // the particle.
    void OnShow() override;
    bool GetItemRect(const std::string& itemName, WidgetRect& out) override;
    void ReleaseControls() override;

    void ClearStates();
    // The screen point of the entry's text: the exact id, or for a counted
    // entry an id beginning with it; (0, 0) without a match.
    void GetItemPosition(const std::string& itemId, int& outX, int& outY);
    void OnItemClick(KTGUI::GUIElement* element, int x, int y, int button);

    int columns = 4;
    int spacing = 0;
    int originX = 0;
    int originY = 0;
    int cellWidth = 220;
    int cellHeight = 24;
    int alignment = 17;
    std::string fontName = "SearchBarHOButtonFont";
    uint32_t textColor = 0;
    uint32_t foundColor = 0;
    uint32_t activeColor = 0;
    uint32_t hoverColor = 0;
    bool hasSlot = false;
    // Owned by the toolkit; in row-major order.
    std::vector<KTGUI::GUIButtonEx*> buttons;
    // Per button: "" not seen since the last show, "n" seen unfound, "!"
    // found and marked.
    std::vector<std::string> states;
    // The width of each button's text, measured when the text changes.
    std::vector<int> textWidths;

private:
    const std::vector<HOListEntry>* BoundList() const;
    void SetColours(KTGUI::GUIButtonEx* button, uint32_t text, uint32_t hover);
    void PlayFoundEffect(size_t index);
    int MeasureText(KTGUI::GUIButtonEx* button) const;

    std::vector<std::string> registered_;
};
