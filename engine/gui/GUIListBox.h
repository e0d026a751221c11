#pragma once

#include "engine/gui/GUIElement.h"

#include <memory>
#include <vector>

namespace KTGUI {

// A list of text rows, each rendered once into an image and tinted by its
// state (normal, hovered, selected) over an optional row background. Rows
// are as high as the font's line, descenders included (or the normal row
// background when that is taller), one item spacing apart, and each item's
// image holds its text whole: a row's descenders are never cut. The list
// shows as many rows as fit and, after every AddItem, scrolls so that the
// last item is visible. Format flag 0x10 centres the rows vertically in the
// box, 0x20 puts them at its bottom, 0x100 wraps long items: a wrapped item's
// row is as tall as its lines and the rows below it move down by as much.
class GUIListBox : public GUIElement {
public:
    static constexpr int kHovered = 1;
    static constexpr int kSelected = 2;

    struct ImageDeleter {
        void operator()(ENG_Surface* surface) const;
    };
    struct Item {
        std::wstring text;
        int state = 0; // kHovered | kSelected
        std::unique_ptr<ENG_Surface, ImageDeleter> image;
        // From the row's top (and padding) to the image's top: the text is
        // placed in its row as the format flags place it vertically.
        int imageOffset = 0;
        // How far the item's text reaches below a plain row (a wrapped
        // item's further lines); its row is that much taller.
        int extraHeight = 0;
    };

    GUIListBox(const std::string& fontName, const std::wstring& text, int left, int top, int right, int bottom,
        int formatFlags);
    ~GUIListBox() override;

    static GUIListBox* Create(const std::string& fontName, const std::wstring& text, int left, int top, int right,
        int bottom, int formatFlags);

    void Render() override;
    // Also takes the new font's line height as the row height.
    void SetFont(const std::string& name) override;
    // Hovers the row under the pointer.
    void OnMouseOver(GUIElement* element, int x, int y, int over) override;
    // After the owner's callback: selects the row under the pointer (in
    // single-selection mode a press beside every row clears the selection).
    void OnMouseDown(GUIElement* element, int x, int y) override;
    void OnMouseWheel(GUIElement* element, int x, int y, int direction) override;

    // Appends an item (its text image in the element's font; none for an
    // unknown font) and scrolls to show the last items; true.
    bool AddItem(const std::wstring& itemText);
    void Clear();
    // False, changing nothing, for an index outside the items.
    bool Select(int index);
    bool Deselect(int index);
    // The first selected item; false when none is.
    bool GetSelectedIndex(int& index) const;
    bool GetSelectedText(std::wstring& itemText) const;
    // direction < 0 one row up, > 0 one row down (down to the last item at
    // the top); only while scrolling is enabled.
    void Scroll(int direction);
    // The row height (computed once; 0 while the font is unknown).
    int GetItemHeight();
    int GetItemCount() const { return int(items.size()); }
    const Item* GetItem(int index) const;

    // Top of row r, 0 being the top row: below the rows above it, each with
    // its item's extra height.
    int RowTop(int row);
    // The height of row r: the row height and its item's extra height.
    int RowHeight(int row);
    // The rows drawn now: at most the visible count, and only those that
    // fit in the box.
    int RowsShown();
    // The item whose row is under the point; -1 for none.
    int ItemAt(int x, int y);

    int firstRowOffset = -1; // -1: worked out again before it is used
    std::vector<Item> items;
    int firstVisible = 0;
    int visibleCount = 0;
    int itemHeight = 0; // 0: not computed yet
    int itemSpacing = 0;
    bool singleSelection = true;
    uint32_t normalColor = 0x000000;
    uint32_t hoverColor = 0xff0000;
    uint32_t selectedColor = 0xffffff;
    bool scrollEnabled = true;
    ENG_Surface* normalBackground = nullptr;   // not owned
    ENG_Surface* selectedBackground = nullptr; // not owned
    ENG_Surface* hoverBackground = nullptr;    // not owned

private:
    // How many rows of the row pitch the box holds.
    int RowsThatFit();
    void UpdateRows();
    void UpdateRowOffset();
    // The extra height of the item shown in row r (0 past the items).
    int ExtraOf(int row) const;
};

} // namespace KTGUI
