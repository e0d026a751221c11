/*
 * Shows the quest's hidden-object list as a grid of text buttons and answers clicks on them while
 * the hint button is armed. Init creates and registers the buttons, and ReleaseControls takes them
 * out of the toolkit again. Update binds button i to list entry i each frame, setting its text,
 * colours and visibility. The vectors buttons, states and textWidths run in parallel and must grow
 * and shrink together. GetItemPosition and GetItemRect tell other code where an entry's text
 * stands on the screen.
 */
#include "widgets/WidgetHOItems.h"

#include "app/ParseUtils.h"
#include "app/VarDB.h"
#include "engine/GUIManager.h"
#include "engine/TTFFont.h"
#include "engine/TTFFontManager.h"
#include "engine/gui/GUIButton.h"
#include "quest/FlyItemManager.h"
#include "quest/QUItemManager.h"
#include "scene/ControlNode.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "scene/ParticleNode.h"
#include "widgets/InventoryMap.h"
#include "widgets/ButtonHint.h"

#include <cstdlib>

namespace {

// Bits tested in the alignment value to find where the text starts. With neither set the text
// counts as left aligned, as with the default 17: 17 & 2 and 17 & 4 are both zero.
constexpr int kCentreFlag = 2;
constexpr int kRightFlag = 4;

// The control's colour attribute when it is not empty, else the default.
uint32_t Colour(const ControlNode* control, const char* name, const char* fallback)
{
    std::string text = fallback;
    if (control && control->HasAttribute(name) && !control->GetString(name).empty())
        text = control->GetString(name);
    return ParseHexColor(text);
}

} // namespace

WidgetHOItems::WidgetHOItems()
{
    // The bar shows and hides at full alpha.
    fadeEnabled = false;
}

WidgetHOItems::~WidgetHOItems()
{
    // The base's teardown cannot reach this class's buttons.
    ReleaseControls();
}

void WidgetHOItems::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetBaseMap::Init(left, top, w, h, windowLayer, windowName);
    fadeEnabled = false;
    // The slot count covers all rows, so it is divided among them and a remainder is dropped.
    // Without a layout entry each row has 4 cells.
    columns = layout ? std::max(layout->slotCount, 0) / kRows : 4;
    spacing = layout ? layout->slotSpacing : 0;
    buttons.clear();
    states.clear();
    textWidths.clear();

    const ControlNode* slot = controlMap->GetControl("Slot");
    hasSlot = slot != nullptr;
    // These defaults let the list work without a "Slot" control, although GetItemRect then gives
    // no rectangle from the list.
    cellWidth = 220;
    cellHeight = 24;
    originX = originY = 0;
    alignment = 17;
    fontName = "SearchBarHOButtonFont";
    if (slot) {
        cellWidth = slot->GetInt("width");
        cellHeight = slot->GetInt("height");
        // The control stores its centre, and the grid needs the top left corner: x 400 with width
        // 220 gives 290.
        originX = slot->GetInt("x") - cellWidth / 2;
        originY = slot->GetInt("y") - cellHeight / 2;
        alignment = slot->GetTextAlignment();
        if (slot->HasAttribute("font") && !slot->GetString("font").empty())
            fontName = slot->GetString("font");
    }
    textColor = Colour(slot, "text_color", "e4e4e4");
    foundColor = Colour(slot, "found_color", "ffd19b");
    activeColor = Colour(slot, "active_color", "f4911d");
    hoverColor = Colour(slot, "text_hover_color", "ffd19b");

    GUIManager* toolkit = GUIManager::Peek();
    if (!toolkit)
        return;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Cells are numbered row by row, so the list reads from left to right and then down.
            const int i = r * columns + c;
            // With originX 290, width 220 and spacing 10, column 2 starts at 290 + 2 * 230 = 750.
            const int cellLeft = originX + c * (cellWidth + spacing);
            const int cellTop = originY + r * (cellHeight + spacing);
            auto* button = KTGUI::GUIButtonEx::Create(
                fontName, L"item", cellLeft, cellTop, cellLeft + cellWidth, cellTop + cellHeight, alignment, 0);
            if (!button)
                continue;
            button->mouseUpCallback = [this](KTGUI::GUIElement* e, int ex, int ey, int f) { OnItemClick(e, ex, ey, f); };
            button->textColor = textColor;
            button->hoverTextColor = textColor;
            button->enabled = true;
            // OnItemClick reads this number back to find the list entry.
            button->name = std::to_string(i);
            const std::string registered = "HOItemButton" + std::to_string(i);
            // A name already taken on this layer, or a refused Add, leaves the button with this
            // code, so it is deleted here and gets no place in the vectors.
            if (toolkit->Find(registered, layer) || !toolkit->Add(registered, layer, button)) {
                delete button;
                continue;
            }
            // Only names this bar added itself are kept, so ReleaseControls cannot remove a
            // control that someone else registered.
            registered_.push_back(registered);
            buttons.push_back(button);
            states.emplace_back();
            // A negative width means "not measured yet".
            textWidths.push_back(-1);
        }
}

// The buttons' callbacks hold a pointer to this bar, so they must leave the toolkit before the bar
// goes. The layer has to be the one they were added on. Without a toolkit only the bar's own
// records are dropped.
void WidgetHOItems::ReleaseControls()
{
    if (GUIManager* toolkit = GUIManager::Peek())
        for (const std::string& name : registered_)
            toolkit->Remove(name, layer);
    registered_.clear();
    buttons.clear();
    states.clear();
    textWidths.clear();
    WidgetBaseMap::ReleaseControls();
}

void WidgetHOItems::OnShow()
{
    WidgetBaseMap::OnShow();
    // With the states forgotten, the Update below takes whatever was found while the bar was
    // hidden as an old find and plays no effect for it. It also puts the current texts in place
    // before the first frame.
    ClearStates();
    Update(0, 0, false);
}

void WidgetHOItems::ClearStates()
{
    for (std::string& state : states)
        state.clear();
}

const std::vector<HOListEntry>* WidgetHOItems::BoundList() const
{
    QUItemManager* quest = QUItemManager::Peek();
    // Points into the quest's live list and is null without a quest manager, so callers fetch it
    // anew for each use.
    return quest ? &quest->hoList : nullptr;
}

void WidgetHOItems::SetColours(KTGUI::GUIButtonEx* button, uint32_t text, uint32_t hover)
{
    // Called every frame for entries not yet found, so unchanged colours return early and the
    // caption is marked for rebuilding only on a real change.
    if (button->textColor == text && button->hoverTextColor == hover)
        return;
    button->textColor = text;
    button->hoverTextColor = hover;
    button->captionDirty = true;
}

int WidgetHOItems::MeasureText(KTGUI::GUIButtonEx* button) const
{
    TTF_FontManager* fonts = button->fontManager ? button->fontManager : TTF_FontManager::Peek();
    TTF_Font* font = fonts ? fonts->GetFont(button->fontName) : nullptr;
    if (!font)
        return 0;
    // The glyphs are loaded before the width is asked for.
    font->LoadGlyphs(button->GetText());
    return font->GetTextWidth(button->GetText(), 0.0f, false);
}

void WidgetHOItems::PlayFoundEffect(size_t index)
{
    QUItemManager* quest = QUItemManager::Peek();
    LMap* map = quest ? quest->gameMap : nullptr;
    Node* fire = map ? map->GetNode("InventoryFire") : nullptr;
    if (!fire)
        return;
    // Each button has its own copy of the particle, so several can play at once. The copy stays in
    // the level map and is reused the next time.
    const std::string name = "InventoryFire" + std::to_string(index);
    Node* copy = map->GetNode(name);
    if (!copy) {
        copy = fire->Clone(name);
        // A node kind that cannot be copied answers itself.
        if (!copy || copy == fire)
            return;
        map->AddNode(copy);
    }
    const KTGUI::GUIButtonEx* button = buttons[index];
    // The button's centre in the bar plus the bar's position: x 100 with a button from 200 to 420
    // gives 100 + 310 = 410.
    copy->SetPosition(float(x + (button->left + button->right) / 2), float(y + (button->top + button->bottom) / 2));
    if (auto* particles = dynamic_cast<ParticleNode*>(copy))
        particles->loop = false;
    copy->SetVisible(true);
}

void WidgetHOItems::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetBaseMap::Update(mouseX, mouseY, mouseFree);
    int notFound = 0;
    const std::vector<HOListEntry>* list = BoundList();
    ButtonHint* hint = ButtonHint::Find();
    const bool waiting = hint && hint->IsArmed();
    const size_t length = list ? list->size() : 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        KTGUI::GUIButtonEx* button = buttons[i];
        // A button without an entry can be neither seen nor clicked.
        if (i >= length) {
            button->show = 0;
            button->enabled = false;
            continue;
        }
        button->show = 1;
        button->enabled = true;
        const HOListEntry& entry = (*list)[i];
        // An empty state means the entry has not been seen since the last clear, "n" that it was
        // seen while still to be found, and "!" that its find has been shown.
        std::string& state = states[i];
        if (button->GetText() != entry.text) {
            button->SetText(entry.text);
            // A new text makes the cached width wrong, so GetItemPosition has to measure again.
            textWidths[i] = -1;
        }
        if (!entry.found && state.empty())
            state = "n";
        if (entry.found && state.empty()) {
            // Found before the bar saw it: no particle.
            state = "!";
            SetColours(button, foundColor, foundColor);
        } else if (entry.found && state == "n" && !FlyingItems::IsFlying(entry.id)) {
            // An item seen as missing is now found and has landed. The move from "n" to "!"
            // happens once, so the particle plays once. Until the landing the old colour stays.
            state = "!";
            SetColours(button, foundColor, foundColor);
            PlayFoundEffect(i);
        }
        if (!entry.found) {
            if (waiting && state == "n")
                SetColours(button, activeColor, hoverColor);
            else
                SetColours(button, textColor, textColor);
            ++notFound;
            if (button->alpha != 255) {
                button->alpha = 255;
                button->OnAlphaChanged();
            }
        }
    }
    if (!waiting)
        return;
    QUItemManager* quest = QUItemManager::Peek();
    if (!quest)
        return;
    // Asked for on each frame the button waits. An empty answer leaves it waiting.
    const std::string target = quest->GetRandomHintItem();
    // With one entry left there is nothing to choose, so the hint goes without a click.
    const bool immediate = VarDB::Instance()->GetInt("UseImmediateHintForHOG", 0) != 0 || notFound == 1;
    if (immediate && !target.empty()) {
        quest->SetHintTarget(target);
        hint->StartCharge(true);
    }
}

void WidgetHOItems::OnItemClick(KTGUI::GUIElement* element, int /*x*/, int /*y*/, int /*button*/)
{
    ButtonHint* hint = ButtonHint::Find();
    if (!element || !hint || !hint->IsArmed())
        return;
    const std::vector<HOListEntry>* list = BoundList();
    char* end = nullptr;
    // If no digits were read, "end" stays at the start of the name, and the check below rejects
    // it.
    const unsigned long index = std::strtoul(element->name.c_str(), &end, 10);
    // The index is checked against the list the bar shows.
    if (!list || end == element->name.c_str() || index >= list->size() || index >= buttons.size())
        return;
    const HOListEntry& entry = (*list)[index];
    if (entry.found)
        return;
    // The id and the flag are copied before the hint starts, so nothing after that call depends on
    // the list entry.
    const std::string id = entry.id;
    const bool counted = entry.counted;
    hint->StartCharge(true);
    QUItemManager* quest = QUItemManager::Peek();
    if (!counted) {
        // An entry that is not counted names the item itself, so its id is the target.
        quest->SetHintTarget(id);
        return;
    }
    HOItemGroup* group = quest->GetHOItemGroup(id);
    if (!group)
        return;
    // A counted entry stands for a group, so the target is its first member not yet found. If all
    // are found, no target is set.
    for (const auto& [memberId, member] : group->items)
        if (!member.found) {
            quest->SetHintTarget(memberId);
            return;
        }
}

void WidgetHOItems::GetItemPosition(const std::string& itemId, int& outX, int& outY)
{
    outX = outY = 0;
    const std::vector<HOListEntry>* list = BoundList();
    if (!list)
        return;
    for (size_t i = 0; i < list->size() && i < buttons.size(); ++i) {
        const HOListEntry& entry = (*list)[i];
        // Members of a counted entry are matched by prefix: for the entry "coin", the item "coin3"
        // is cut to "coin" and matches. The first matching entry wins.
        const std::string compared = entry.counted ? itemId.substr(0, entry.id.size()) : itemId;
        if (compared != entry.id)
            continue;
        KTGUI::GUIButtonEx* button = buttons[i];
        // Measured once per text, not at every frame of a flight.
        if (textWidths[i] < 0)
            textWidths[i] = MeasureText(button);
        const int w = textWidths[i];
        int a = 0;
        if (alignment & kCentreFlag)
            a = (button->right - w - button->left) / 2;
        else if (alignment & kRightFlag)
            a = button->right - w - button->left;
        // Gives the middle of the text, not of the button. For a button from 100 to 320 and a text
        // 80 wide, centring gives 100 + 70 + 40 = 210 and left alignment 100 + 0 + 40 = 140,
        // before the bar's x is added.
        outX = x + button->left + a + w / 2;
        outY = y + button->top + (button->bottom - button->top) / 2;
        return;
    }
}

bool WidgetHOItems::GetItemRect(const std::string& itemName, WidgetRect& out)
{
    if (WidgetBaseMap::GetItemRect(itemName, out))
        return true;
    int px = 0, py = 0;
    GetItemPosition(itemName, px, py);
    // Zero in both values is how GetItemPosition reports that the item is not in the list.
    if ((px == 0 && py == 0) || !hasSlot)
        return false;
    // A quarter of the cell to each side makes a rectangle half its size: a 220 by 24 cell gives
    // 110 by 12 around the text's middle.
    out = WidgetRect { px - cellWidth / 4, py - cellHeight / 4, px + cellWidth / 4, py + cellHeight / 4 };
    return true;
}
