/*
 * Drives a bar of inventory cells from the quest's hidden-object list. Init reads the slot
 * geometry and builds the cells. Each Update then runs UpdateCells, which passes list entries to
 * UpdateCell and counts the candidates an armed hint button can choose from. UpdateCell moves a
 * cell from piece pictures to a completed item and later to another item or the lock, while the
 * shared set "placed" remembers which piece and group ids were already handled, so one-time steps
 * are not repeated. ResetForGame has to run after the quest's list and inventory are filled,
 * because it reads both.
 */
#include "widgets/WidgetFROItems.h"

#include "app/DesignSize.h"
#include "quest/SharedResources.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/render/Render.h"
#include "engine/Surface.h"
#include "engine/gui/GUIButton.h"
#include "engine/sound/SoundManager.h"
#include "quest/FlyItemManager.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/ControlNode.h"
#include "scene/GameBoard.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "scene/ParticleNode.h"
#include "widgets/BaseGUI.h"
#include "widgets/ButtonHint.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetMainInventory.h"

namespace {

// The picture of a node as a shared handle of the surface cache.
std::shared_ptr<ENG_Surface> PictureOf(Node* node)
{
    // A null node falls through both casts and checks to a null handle. An image node gives its
    // own picture, and other nodes are looked up by their surface.
    if (auto* image = dynamic_cast<ImageNode*>(node))
        return image->picture;
    BaseResources* resources = BaseResources::Instance();
    return node && resources ? resources->FindSharedSurface(node->GetSurface()) : nullptr;
}

Node* LevelNode(const std::string& name)
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest && quest->gameMap ? quest->gameMap->GetNode(name) : nullptr;
}

bool InTransition()
{
    // The fade window raises this flag when it shows and drops it when its fade out ends, so the
    // bar ignores the mouse during the whole level change.
    GameBoard* board = GameBoard::Peek();
    return board && board->fadeInputBlock;
}

} // namespace

WidgetFROItems::WidgetFROItems()
{
    fadeEnabled = false;
    tooltipMargin = VarDB::Instance()->GetInt("InventoryMouseTooltipBottomMargin", 10);
}

WidgetFROItems::~WidgetFROItems() { cells.clear(); }

void WidgetFROItems::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    // The base call comes first: the layout, control map and node map read below are used straight
    // after it.
    WidgetBaseMap::Init(left, top, w, h, windowLayer, windowName);
    fadeEnabled = false;
    hoverText.clear();
    cells.clear();
    placed.clear();
    const ControlNode* slot = controlMap->GetControl("Slot");
    if (!slot) {
        LogWarning("Game: FROG inventory error: InventorySlot node not found");
    } else {
        slotX = slot->GetInt("x");
        slotY = slot->GetInt("y");
        slotWidth = slot->GetInt("width");
        slotHeight = slot->GetInt("height");
    }
    // The column count comes from the layout entry; without one the bar has
    // no cells.
    if (!layout) {
        if (!warnedNoLayout_)
            LogWarning("Game: FROG inventory error: no layout entry, the bar has no cells");
        warnedNoLayout_ = true;
    }
    // A negative count is treated as zero, so the cell loop below simply does not run.
    columns = layout ? std::max(layout->slotCount, 0) : 0;
    spacing = layout ? layout->slotSpacing : 0;

    lockPicture.reset();
    if (Node* lock = nodeMap->GetNode(kLock)) {
        // The lock node only serves as a source for the picture. It is hidden because the cells
        // draw that picture themselves.
        lockPicture = PictureOf(lock);
        lock->SetVisible(false);
        if (!lockPicture)
            LogWarning("Game: FROG inventory error: Lock surface not found");
    } else {
        LogWarning("Game: FROG inventory error: Lock node not found");
    }
    // Without the slot there is no geometry to place cells by, so the bar stays empty.
    if (!slot)
        return;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (!slot->GetSurface())
                LogWarning("Game: FROG inventory error: InventorySlot texture not found");
            const std::string buttonName = "FROGInventoryButton" + std::to_string(r * columns + c);
            // The slot's x and y are the centre of the first cell, while a button is placed by its
            // corner. With slotX 100, width 60 and spacing 10, column 2 starts at 100 + 2 * 70 -
            // 30 = 210.
            KTGUI::GUIButtonEx* button = CreateButtonAt("Slot", buttonName, slotX + c * (slotWidth + spacing) - slotWidth / 2,
                slotY + r * (slotHeight + spacing) - slotHeight / 2);
            auto cell = std::make_unique<InventorySlot>(button, buttonName, slot, false);
            if (button) {
                button->mouseUpCallback = [this](KTGUI::GUIElement* e, int ex, int ey, int f) { OnCellClick(e, ex, ey, f); };
                button->mouseOverCallback = [this](KTGUI::GUIElement* e, int ex, int ey, int over) {
                    OnCellOver(e, ex, ey, over);
                };
            }
            cells.push_back(std::move(cell));
        }
}

void WidgetFROItems::ReleaseControls()
{
    // The cells were built around the bar's buttons, so they go before the base does its own
    // teardown.
    cells.clear();
    hoverText.clear();
    WidgetBaseMap::ReleaseControls();
}

InventorySlot* WidgetFROItems::Cell(int row, int column)
{
    // A negative index turns into a huge unsigned number, so the single comparison below rejects
    // both ends of the range and gives null.
    const size_t index = size_t(row * columns + column);
    return index < cells.size() ? cells[index].get() : nullptr;
}

void WidgetFROItems::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetBaseMap::Update(mouseX, mouseY, mouseFree);
    if (mouseFree)
        ShowTooltip();
    else
        hoverText.clear();
    ButtonHint* hint = ButtonHint::Find();
    // The counts read below come from this call, so it has to run before the hint is decided.
    UpdateCells(hint);
    if (!hint || !hint->IsArmed())
        return;
    QUItemManager* quest = QUItemManager::Peek();
    if (!quest)
        return;
    if (groupCells + singleCells == 0) {
        // Nothing to hint at: the button leaves its waiting state.
        hint->OnControlClick(hint->GetButton(), 0, 0, 0);
        return;
    }
    if (!IsImmediateHint())
        return;
    if (groupCells > 0) {
        // An empty target starts nothing, and the button stays armed for the next frame to try
        // again.
        const std::string target = quest->GetRandomHintItem();
        if (!target.empty()) {
            quest->SetHintTarget(target);
            hint->StartCharge(true);
        }
    } else if (singleCells == 1 && lastSingleCell >= 0 && size_t(lastSingleCell) < cells.size()) {
        // The only candidate is a finished item, so the hint acts as a click on it. lastSingleCell
        // is not reset between counts, but a count of one means this count has just set it.
        quest->ClickInventoryItem(cells[size_t(lastSingleCell)]->currentId);
        hint->StartCharge(true);
    }
}

bool WidgetFROItems::IsImmediateHint() const
{
    // A group takes precedence over finished items: with one group and three single items the hint
    // still goes at once, with no group and three items it waits for a click.
    return VarDB::Instance()->GetInt("UseImmediateHintForFROG", 0) != 0 || groupCells == 1
        || (groupCells == 0 && singleCells == 1);
}

void WidgetFROItems::ShowTooltip()
{
    if (hoverText.empty())
        return;
    BaseGUI* gui = BaseGUI::Current();
    if (!gui)
        return;
    const bool top = layout && layout->anchor == WidgetLayout::kTop;
    // A bar at the top puts the tip past its lower edge, another bar above its own top: height 80
    // and margin 10 give 90, y 700 gives 690.
    const int tipY = top ? height + tooltipMargin : y - tooltipMargin;
    // The cell's centre on the screen: the window's position included.
    gui->ShowTooltip(hoverText, x + hoverCentreX, tipY, TooltipBounds { 0, 0, kDesignWidth, kDesignHeight });
}

void WidgetFROItems::UpdateCells(ButtonHint* hint)
{
    if (cells.empty() || !hint)
        return;
    QUItemManager* quest = QUItemManager::Peek();
    if (!quest)
        return;
    const bool waiting = hint->IsArmed();
    groupCells = singleCells = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Turns the flat index into a cell address: with 5 columns, index 3 is row 0, column 3.
        // The floor of one keeps the division valid.
        const int row = int(i) / std::max(columns, 1);
        const int column = int(i) % std::max(columns, 1);
        InventorySlot& cell = *cells[i];
        if (i < quest->hoList.size()) {
            // The cell is brought up to date before it is counted, since this call can change both
            // its pictures and its current id.
            UpdateCell(row, column, quest->hoList[i].id);
            const size_t pictures = cell.pictures.size();
            // Several pictures mean a group whose pieces are still shown. One picture on a cell
            // that is not locked counts as a single item.
            if (pictures > 1) {
                ++groupCells;
                cell.SetFilled(waiting);
            }
            if (cell.currentId != kLock) {
                if (pictures == 1) {
                    ++singleCells;
                    lastSingleCell = int(i);
                }
                cell.highlight = waiting;
            }
        } else {
            ClearCell(row, column);
        }
        ENG_Render* render = ENG_Render::Current();
        // Cells without a list entry are stepped too. The frame time is scaled by 1000, so 16
        // becomes 0.016, and without a renderer no time passes.
        cell.UpdatePictures(render ? render->GetFrameDelta() / 1000.0 : 0.0);
    }
}

void WidgetFROItems::ClearCell(int row, int column)
{
    InventorySlot* cell = Cell(row, column);
    // A cell already showing the lock is left alone, as this is called every frame for each cell
    // past the end of the list.
    if (!cell || cell->currentId == kLock)
        return;
    if (lockPicture)
        cell->SetItem(kLock, lockPicture);
    cell->SetFilled(false);
}

// Works in three stages: show the group's pieces until all have been found and landed, complete
// the group once, then keep the cell filled with something that is still in the inventory. An
// unfinished group leaves after the first stage. A group already in "placed" skips the first two.
void WidgetFROItems::UpdateCell(int row, int column, const std::string& groupName)
{
    QUItemManager* quest = QUItemManager::Peek();
    HOItemGroup* group = quest ? quest->GetHOItemGroup(groupName) : nullptr;
    InventorySlot* cell = Cell(row, column);
    if (!group || !cell)
        return;
    bool allDone = true;
    bool foundBefore = false;
    std::set<std::string> flying;
    if (!placed.count(groupName)) {
        for (const auto& [memberId, member] : group->items) {
            // The id is recorded with its picture, so later frames do not add the same piece
            // twice.
            if (!placed.count(memberId)) {
                placed.insert(memberId);
                // Only a piece already found when its picture is first added counts here, which
                // tells old finds from those made while the bar was watching.
                if (member.found)
                    foundBefore = true;
                cell->AddPicture(memberId, nullptr);
            }
            // A piece is marked found before its flight ends, so its shadow waits for the landing.
            if (member.found && !FlyingItems::IsFlying(memberId)) {
                cell->ShadowPicture(memberId);
            } else if (member.found) {
                flying.insert(memberId);
                allDone = false;
            } else {
                allDone = false;
            }
        }
    }
    // Once only flying pieces are left without a shadow, the group's item enters the inventory
    // ahead of the landing, with the picture of the level node that has the group's name.
    if (!flying.empty() && cell->AreOthersShadowed(flying))
        quest->AddInventoryItem(groupName, PictureOf(LevelNode(groupName)));
    if (!allDone) {
        cell->SetCurrentId(groupName);
        return;
    }
    if (!placed.count(groupName)) {
        placed.insert(groupName);
        // A group found complete at first sight gets no sound or particle. If piece A was found
        // earlier and B is found later, A is already in "placed" on the later pass, the flag stays
        // false and the group completes normally.
        if (!foundBefore) {
            for (HOListEntry& entry : quest->hoList)
                if (entry.id == groupName) {
                    CompleteGroup(*cell, entry);
                    break;
                }
        }
    }
    // An empty item id in the answer means the cell's item is no longer in the inventory, so the
    // cell is free for another one.
    if (quest->FindInventoryItem(cell->currentId).itemID.empty()) {
        const InventoryEntry* next = nullptr;
        for (const InventoryEntry& record : quest->secondaryInventory) {
            bool shown = false;
            // An item that some cell already shows is passed over, so none appears twice. If the
            // cells show "key" and the secondary inventory holds "key" and "rope", this cell takes
            // "rope".
            for (const auto& other : cells)
                shown = shown || other->currentId == record.itemID;
            if (!shown) {
                next = &record;
                break;
            }
        }
        if (next) {
            const std::string id = next->itemID;
            cell->SetItem(id, next->surface);
            cell->SetFilled(true);
            placed.insert(id);
        } else {
            if (lockPicture)
                cell->SetItem(kLock, lockPicture);
            cell->SetFilled(false);
        }
    }
    // The item in hand leaves a shadow in its cell and gets its picture back when it is no longer
    // active. Both ids are tried because the cell may now show something other than its own group.
    for (const std::string& id : { groupName, cell->currentId }) {
        if (id == quest->activeItem)
            cell->ShadowPicture(id);
        else
            cell->ShowPicture(id);
    }
}

void WidgetFROItems::CompleteGroup(InventorySlot& cell, HOListEntry& entry)
{
    QUItemManager* quest = QUItemManager::Peek();
    const std::string group = entry.id;
    // The item is set first, because the picture handed to the inventory below is read back from
    // the cell. A cell without pictures passes null.
    cell.SetItem(group, nullptr);
    // The cell's picture as a shared handle: the inventory keeps it alive.
    std::shared_ptr<ENG_Surface> picture = cell.pictures.empty() ? nullptr : cell.pictures.begin()->second->surface;
    if (quest)
        quest->AddInventoryItem(group, picture);
    PlayCompleteEffects(cell);
    entry.inventory = true;
}

void WidgetFROItems::PlayCompleteEffects(InventorySlot& cell)
{
    if (SoundManager* sound = SoundManager::Peek())
        sound->PlaySound("Sound", "encitem_complete");
    // A node of the bar's own map stands in the bar's coordinates; the level
    // map's (the service particles) in the screen's, so the bar's position
    // is added there and the particle plays over the cell.
    Node* own = nodeMap->GetNode("FROGComplete");
    if (Node* particle = own ? own : FindNode("FROGComplete")) {
        const float originX = own ? 0.0f : float(x), originY = own ? 0.0f : float(y);
        // Aims at the middle of the cell. For a level node with the bar at x 100, a cell at 200
        // and a slot width of 60, the result is 100 + 200 + 30 = 330.
        particle->SetPosition(originX + cell.x + slotWidth / 2.0f, originY + cell.y + slotHeight / 2.0f);
        if (auto* particles = dynamic_cast<ParticleNode*>(particle))
            particles->loop = false;
        particle->SetVisible(true);
    }
    QUItemManager* quest = QUItemManager::Peek();
    QULevelManager* levels = QULevelManager::Peek();
    if (quest && levels) {
        TaskList tasks = levels->GetLevelTasks("", cell.currentId + "Complete");
        quest->RunTasks(tasks, false);
    }
}

void WidgetFROItems::OnCellClick(KTGUI::GUIElement* element, int /*x*/, int /*y*/, int /*flag*/)
{
    if (!element || InTransition())
        return;
    const std::string id = element->name;
    ButtonHint* hint = ButtonHint::Find();
    // An armed hint is served first, and the same click then goes on as an ordinary inventory
    // click.
    if (hint && hint->IsArmed())
        HintOnGroup(id);
    QUItemManager* quest = QUItemManager::Peek();
    if (!quest || quest->ClickInventoryItem(id))
        return;
    // The item is not taken in hand while quest tasks are still pending.
    if (quest->pendingTasks.empty())
        quest->SetActiveItem(id);
}

void WidgetFROItems::HintOnGroup(const std::string& id)
{
    QUItemManager* quest = QUItemManager::Peek();
    HOItemGroup* group = quest ? quest->GetHOItemGroup(id) : nullptr;
    ButtonHint* hint = ButtonHint::Find();
    if (!group || !hint)
        return;
    if (!group->found)
        for (const auto& [memberId, member] : group->items) {
            if (member.found)
                continue;
            // The first piece not yet found becomes the target. If the quest refuses it, the
            // button is clicked to leave its waiting state, and no further piece is tried.
            if (quest->SetHintTarget(memberId))
                hint->StartCharge(true);
            else
                hint->OnControlClick(hint->GetButton(), 0, 0, 0);
            return;
        }
    // Reached when the group has nothing left to find: the hint is spent without setting a target.
    hint->StartCharge(true);
}

void WidgetFROItems::OnCellOver(KTGUI::GUIElement* element, int /*x*/, int /*y*/, int over)
{
    if (!element || InTransition())
        return;
    if (over) {
        hoverText = element->name;
        // Kept in the bar's coordinates; ShowTooltip adds the window position when it draws.
        hoverCentreX = element->left + element->Width() / 2;
    } else if (hoverText == element->name) {
        // Only the cell that set the text may clear it. If the next cell's enter arrives before
        // this cell's leave, the new text survives.
        hoverText.clear();
    }
}

void WidgetFROItems::GetItemPosition(const std::string& itemId, int& outX, int& outY)
{
    // Zero in both values means "not found", and GetItemRect relies on that.
    outX = outY = 0;
    for (const auto& cell : cells) {
        auto found = cell->pictures.find(itemId);
        if (found == cell->pictures.end())
            continue;
        outX = x + int(found->second->entity.x);
        outY = y + int(found->second->entity.y);
        return;
    }
}

bool WidgetFROItems::GetItemRect(const std::string& itemName, WidgetRect& out)
{
    if (WidgetBaseMap::GetItemRect(itemName, out))
        return true;
    int px = 0, py = 0;
    GetItemPosition(itemName, px, py);
    if ((px == 0 && py == 0) || !controlMap->GetControl("Slot"))
        return false;
    // The position is the centre of the picture, so half a slot goes to each side: 300 with a
    // width of 60 gives 270 to 330.
    out = WidgetRect { px - slotWidth / 2, py - slotHeight / 2, px + slotWidth / 2, py + slotHeight / 2 };
    return true;
}

void WidgetFROItems::ResetForGame()
{
    // Forgetting the ids makes UpdateCell add the piece pictures again for the new list.
    placed.clear();
    QUItemManager* quest = QUItemManager::Peek();
    for (size_t i = 0; i < cells.size(); ++i) {
        cells[i]->Clear();
        cells[i]->ReadShadowSettings();
        if (!quest || i >= quest->hoList.size())
            continue;
        const std::string& id = quest->hoList[i].id;
        if (!quest->FindInventoryItem(id).itemID.empty()) {
            cells[i]->SetItem(id, nullptr);
            // Marking the group as placed makes UpdateCell skip its pieces and the completion
            // effects for an item that was won earlier.
            placed.insert(id);
        }
    }
}

void WidgetFROItems::Render()
{
    WidgetBaseMap::Render();
    if (!onScreen || cells.empty() || !ApplyViewport())
        return;
    // Drawn after the base, so the cells lie over the bar's own map.
    for (auto& cell : cells)
        cell->Render();
}
