/*
 * Renders each added text once into a white image, then draws, hit-tests and scrolls the rows that
 * show. AddItem, Clear and Scroll set the window of items (firstVisible, visibleCount) and reset
 * firstRowOffset to -1, so the vertical placement is worked out afresh at the next RowTop. Render
 * and ItemAt both go through RowsShown and RowTop, which keeps the row under the pointer the same
 * as the row drawn. Hover and selection are bits in an item's state, read at draw time to pick
 * colour and background, so changing them renders no text again.
 */
#include "engine/gui/GUIListBox.h"

#include "engine/Surface.h"
#include "engine/TTFFontManager.h"
#include "engine/gui/GUIDraw.h"

#include <algorithm>
#include <new>

namespace KTGUI {

void GUIListBox::ImageDeleter::operator()(ENG_Surface* surface) const { draw::FreeImage(surface); }

GUIListBox::GUIListBox(const std::string& fontName_, const std::wstring& text_, int left_, int top_, int right_,
    int bottom_, int formatFlags_)
    : GUIElement(fontName_, text_, left_, top_, right_, bottom_, formatFlags_, 0)
{
}

GUIListBox::~GUIListBox() { Clear(); }

GUIListBox* GUIListBox::Create(const std::string& fontName, const std::wstring& text, int left, int top, int right,
    int bottom, int formatFlags)
{
    return new (std::nothrow) GUIListBox(fontName, text, left, top, right, bottom, formatFlags);
}

// Zero stands for not computed, so an unknown font is looked up again at each call until a height
// comes out. A nonzero height is kept: a normalBackground assigned afterwards does not make the
// rows taller.
int GUIListBox::GetItemHeight()
{
    if (itemHeight == 0) {
        TTF_Font* font = Fonts()->GetFont(fontName);
        int height = font ? font->GetLineHeight() : 0;
        if (normalBackground && normalBackground->Height() > height)
            height = normalBackground->Height();
        itemHeight = height;
    }
    return itemHeight;
}

// Items already added keep their images; the new line height applies to all rows at once. An
// unknown font leaves 0, which makes GetItemHeight compute again.
void GUIListBox::SetFont(const std::string& newName)
{
    GUIElement::SetFont(newName);
    TTF_Font* font = Fonts()->GetFont(fontName);
    itemHeight = font ? font->GetLineHeight() : 0;
}

// The pointer leads into the vector, so a later AddItem or Clear can leave it dangling.
const GUIListBox::Item* GUIListBox::GetItem(int index) const
{
    return index >= 0 && index < GetItemCount() ? &items[size_t(index)] : nullptr;
}

int GUIListBox::RowsThatFit()
{
    const int pitch = GetItemHeight() + itemSpacing;
    // A negative itemSpacing can bring the pitch to zero or below, which must not reach the
    // division.
    if (pitch <= 0)
        return 0;
    return std::max(0, Height() / pitch);
}

void GUIListBox::UpdateRows()
{
    firstRowOffset = -1;
    if (GetItemHeight() == 0) {
        firstVisible = 0;
        visibleCount = 0;
        return;
    }
    // Shows the last page: with 10 items and room for 4, firstVisible becomes 6 and visibleCount
    // 4; with 3 items they become 0 and 3.
    const int fit = RowsThatFit();
    const int count = GetItemCount();
    visibleCount = fit;
    firstVisible = count - fit > 0 ? count - fit : 0;
    if (count < fit)
        visibleCount = count;
}

void GUIListBox::UpdateRowOffset()
{
    if (firstRowOffset != -1)
        return;
    // Adds up the visible rows with their extra heights, then shifts them as one block: rows
    // taking 60 pixels of a 100 pixel box start at 40 when bottom-aligned and at 20 when centred.
    // The bottom flag wins if both are set.
    int used = (GetItemHeight() + itemSpacing) * visibleCount;
    for (int r = 0; r < visibleCount; ++r)
        used += ExtraOf(r);
    int offset = 0;
    if (formatFlags & TTF_ALIGN_BOTTOM)
        offset = Height() - used;
    else if (formatFlags & TTF_ALIGN_VCENTER)
        offset = (Height() - used) / 2;
    firstRowOffset = offset;
}

bool GUIListBox::AddItem(const std::wstring& itemText)
{
    Item item;
    item.text = itemText;
    const int height = GetItemHeight();
    TTF_Font* font = Fonts()->GetFont(fontName);
    if (font && Width() > 0 && height > 0) {
        // The image holds the text's lines down to the last one's lowest
        // descender, laid out from its top; the row places it.
        int lines = 1, measured = font->GetPixelSize();
        if (formatFlags & TTF_WRAP)
            font->MeasureText(itemText, Width(), true, 0.0f, false, lines, measured);
        // Swaps one pixel size for the full line height to make room for the last descenders. With
        // pixel size 20 and line height 26, a single line gets 20 - 20 + 26 = 26 pixels; a wrapped
        // text measured at 46 gets 52, which in a 26 pixel row gives an extraHeight of 26.
        const int imageHeight = measured - font->GetPixelSize() + font->GetLineHeight();
        if (formatFlags & TTF_ALIGN_BOTTOM)
            item.imageOffset = std::max(0, height - imageHeight);
        else if (formatFlags & TTF_ALIGN_VCENTER)
            item.imageOffset = std::max(0, (height - imageHeight) / 2);
        item.extraHeight = std::max(0, item.imageOffset + imageHeight - height);
        TTF_RenderRequest request;
        request.imageWidth = Width();
        request.imageHeight = imageHeight;
        // imageOffset already carries the vertical placement, so the text is laid out from the
        // image's top. It is rendered white so that Render can tint it with the colour of the
        // item's state.
        request.flags = (formatFlags & ~(TTF_ALIGN_VCENTER | TTF_ALIGN_BOTTOM)) | TTF_ALIGN_TOP;
        request.lineSpacing = 0;
        request.textColor = 0xffffff;
        request.backgroundColor = 0xffffff;
        const TTF_RenderResult result = font->RenderText(itemText, request);
        item.image.reset(result.surface);
        // textCut is not reset here, so one cut item keeps it set until Clear.
        NoteTextFit(itemText, result.linesCut, result.lines, Width(), imageHeight);
    }
    items.push_back(std::move(item));
    UpdateRows();
    return true;
}

void GUIListBox::Clear()
{
    items.clear();
    textCut = false;
    UpdateRows();
}

// Runs no callback and does not scroll to the item. The index is checked first, so a bad one
// leaves the current selection alone.
bool GUIListBox::Select(int index)
{
    if (index < 0 || index >= GetItemCount())
        return false;
    if (singleSelection)
        for (Item& item : items)
            item.state &= ~kSelected;
    items[size_t(index)].state |= kSelected;
    return true;
}

bool GUIListBox::Deselect(int index)
{
    if (index < 0 || index >= GetItemCount())
        return false;
    items[size_t(index)].state &= ~kSelected;
    return true;
}

// Writes index only on success; the caller's value survives a false result.
bool GUIListBox::GetSelectedIndex(int& index) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].state & kSelected) {
            index = int(i);
            return true;
        }
    return false;
}

bool GUIListBox::GetSelectedText(std::wstring& itemText) const
{
    int index = 0;
    if (!GetSelectedIndex(index))
        return false;
    itemText = items[size_t(index)].text;
    return true;
}

// Only the sign of direction counts, one row per call. With 10 items and room for 4, scrolling
// down to firstVisible 8 leaves visibleCount at 2.
void GUIListBox::Scroll(int direction)
{
    if (!scrollEnabled || direction == 0)
        return;
    const int count = GetItemCount();
    if (direction < 0) {
        if (firstVisible > 0)
            --firstVisible;
    } else if (firstVisible < count - 1) {
        ++firstVisible;
    }
    firstRowOffset = -1;
    if (GetItemHeight() == 0) {
        firstVisible = 0;
        visibleCount = 0;
        return;
    }
    // No more rows than the box holds, so that centred or bottom-aligned
    // rows stay inside the box after scrolling.
    visibleCount = std::min(count - firstVisible, RowsThatFit());
}

int GUIListBox::ExtraOf(int row) const
{
    const Item* item = GetItem(firstVisible + row);
    return item ? item->extraHeight : 0;
}

// Extra heights above the row push it down: with top 100, no offset or margins, height 20, spacing
// 5 and 20 extra pixels in row 0, row 2 starts at 100 + 2 * 25 + 20 = 170.
int GUIListBox::RowTop(int row)
{
    UpdateRowOffset();
    int rowTop = top + firstRowOffset + marginTop + row * (GetItemHeight() + marginTop + marginBottom + itemSpacing);
    for (int r = 0; r < row; ++r)
        rowTop += ExtraOf(r);
    return rowTop;
}

int GUIListBox::RowHeight(int row) { return GetItemHeight() + ExtraOf(row); }

int GUIListBox::RowsShown()
{
    const int height = GetItemHeight();
    int extra = 0;
    int rows = 0;
    for (int r = 0; r < visibleCount && firstVisible + r < GetItemCount(); ++r) {
        extra += ExtraOf(r);
        // visibleCount assumes plain rows, so wrapped ones are checked here. In a 70 pixel box
        // with height 20 and spacing 5 two plain rows fit, but if row 0 has 30 extra pixels, row 1
        // would end at 5 + 30 + 40 = 75 and only one is shown.
        if (r * itemSpacing + extra + (r + 1) * height > Height())
            break;
        ++rows;
    }
    return rows;
}

// Both side edges count as inside, while the gap that a positive itemSpacing leaves between rows
// belongs to no item.
int GUIListBox::ItemAt(int x, int y)
{
    if (x < left + marginLeft || x > right - marginRight)
        return -1;
    const int rows = RowsShown();
    for (int r = 0; r < rows; ++r) {
        const int rowTop = RowTop(r);
        if (y >= rowTop && y <= rowTop + RowHeight(r) - 1)
            return firstVisible + r;
    }
    return -1;
}

void GUIListBox::OnMouseOver(GUIElement* element, int x, int y, int over)
{
    GUIElement::OnMouseOver(element, x, y, over);
    // Looked up after the base call, so it sees the list as that call left it. When over is 0 the
    // index is -1, which matches no item, and every hover bit is cleared.
    const int under = over == 1 ? ItemAt(x, y) : -1;
    for (size_t i = 0; i < items.size(); ++i) {
        if (int(i) == under)
            items[i].state |= kHovered;
        else
            items[i].state &= ~kHovered;
    }
}

void GUIListBox::OnMouseDown(GUIElement* element, int x, int y)
{
    GUIElement::OnMouseDown(element, x, y);
    const int under = ItemAt(x, y);
    // With singleSelection off a press only adds to the selection; pressing a selected row again
    // does not deselect it.
    for (size_t i = 0; i < items.size(); ++i) {
        if (int(i) == under)
            items[i].state |= kSelected;
        else if (singleSelection)
            items[i].state &= ~kSelected;
    }
}

void GUIListBox::OnMouseWheel(GUIElement* element, int x, int y, int direction)
{
    GUIElement::OnMouseWheel(element, x, y, direction);
    Scroll(direction);
}

void GUIListBox::Render()
{
    OpenGLRender* gl = RenderSkin();
    if (!gl)
        return;
    const int rows = RowsShown();
    const int rowLeft = left + marginLeft;
    const int rowWidth = Width() - marginLeft - marginRight;
    for (int r = 0; r < rows; ++r) {
        const Item& item = items[size_t(firstVisible + r)];
        const int rowTop = RowTop(r);
        ENG_Surface* background = normalBackground;
        uint32_t color = normalColor;
        // Selected wins over hovered. A state whose background is null draws none; there is no
        // fallback to normalBackground.
        if (item.state & kSelected) {
            background = selectedBackground;
            color = selectedColor;
        } else if (item.state & kHovered) {
            background = hoverBackground;
            color = hoverColor;
        }
        const int height = RowHeight(r);
        // The background is stretched over the whole row, extra height included: a 100 x 20 image
        // in a 300 x 40 row is scaled by 3 and 2.
        if (background && background->IsBuilt() && height > 0 && rowWidth > 0)
            draw::Surface(*gl, background, float(rowLeft), float(rowTop), 0.0f,
                float(rowWidth) / float(background->Width()), float(height) / float(background->Height()), 0.0f,
                0.0f, 0xffffff, alpha);
        // There is no image if the font was unknown or the width or row height was 0 when the item
        // was added; the row still takes up its place.
        if (item.image)
            draw::TextImage(*gl, item.image.get(), float(rowLeft + paddingLeft),
                float(rowTop + paddingTop + item.imageOffset), angle,
                0.0f, 0.0f, color, alpha, shadow);
    }
}

} // namespace KTGUI
