/*
 * Keeps a row of item slots in step with the quest logic's primary inventory and turns mouse input
 * on them into quest actions. Init builds the buttons and slots, RefreshSlots puts the entries
 * from scrollOffset onward into them, and Update, run each frame, settles hover, drops, shadows,
 * scaling and fade before Render draws the pictures. Each filled slot renames its button to the
 * item's id, and that name is how the click and hover handlers learn which item is meant. Code
 * that changes scrollOffset between refreshes sets needsRefresh, and the slots are refilled in the
 * next Update. The hovered slot is one static pointer shared by all slots, so whatever destroys a
 * slot must clear it.
 */
#include "widgets/WidgetMainInventory.h"

#include "quest/BaseResources.h"
#include "app/DesignSize.h"
#include "app/ParseUtils.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/Surface.h"
#include "engine/gui/GUIButton.h"
#include "engine/render/Render.h"
#include "quest/FlyItemManager.h"
#include "quest/QUItemManager.h"
#include "scene/ControlNode.h"
#include "scene/GameBoard.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "widgets/BaseGUI.h"
#include "widgets/ButtonHint.h"
#include "widgets/Inventory.h"
#include "widgets/InventoryMap.h"
#include "widgets/ScriptEvents.h"

#include <algorithm>

namespace {

constexpr int kPictureZ = 22;

// A scale setting in percent as a factor; 0 or less keeps 100 %.
double ScaleSetting(const char* name)
{
    const int percent = VarDB::Instance()->GetInt(name, 100);
    return percent > 0 ? percent / 100.0 : 1.0;
}

// The picture a node shows, as a shared handle (never the node's own raw
// surface: a level change frees that).
std::shared_ptr<ENG_Surface> NodePicture(Node* node)
{
    // The cast of a null node gives null, so the null check can wait for the return below. A node
    // of another kind has its raw surface looked up among the shared resources to get an owning
    // handle.
    if (auto* image = dynamic_cast<ImageNode*>(node))
        return image->picture;
    BaseResources* resources = BaseResources::Instance();
    return node && resources ? resources->FindSharedSurface(node->GetSurface()) : nullptr;
}

bool LeftWentDown()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine && engine->input && engine->input->mouse[EngineMouse::Left].pressed;
}

float FrameSeconds()
{
    ENG_Render* render = ENG_Render::Current();
    return render ? render->GetFrameDelta() / 1000.0f : 0.0f;
}

} // namespace

// ---- InventorySlot ------------------------------------------------------

InventorySlot*& InventorySlot::Hovered()
{
    static InventorySlot* hovered = nullptr;
    return hovered;
}

// The position is copied from the button once, so moving the button later does not move the
// pictures. Without a button the slot sits at 0, 0 and still works as a holder of pictures.
InventorySlot::InventorySlot(KTGUI::GUIButtonEx* slotButton, const std::string& slotName,
    const ControlNode* slotControl, bool startHiddenPictures)
    : button(slotButton), control(slotControl), name(slotName), startHidden(startHiddenPictures)
{
    if (button) {
        x = float(button->left);
        y = float(button->top);
        initialText = button->name;
        currentId = button->name;
    }
    usualScale = ScaleSetting("InventorySlotUsualScale");
    overScale = ScaleSetting("InventorySlotMouseOverScale");
    // The time of the whole change; 0 or less changes at once.
    const int time = VarDB::Instance()->GetDuration("InventorySlotScaleTime", 1000, kLongestSettingMs);
    // The rate is whole scale changes per second: 500 ms gives 2. For 0 or less the huge rate
    // overshoots in one frame, and the clamps in UpdatePictures stop it at the end value.
    scaleRate = time > 0 ? 1000.0 / time : 1e9;
}

InventorySlot::~InventorySlot()
{
    // The static pointer would dangle if the hovered slot were destroyed without this. Clear then
    // writes to the button, so the button must outlive the slot.
    if (Hovered() == this)
        Hovered() = nullptr;
    Clear();
}

void InventorySlot::SetFilled(bool on)
{
    filled = on;
    if (button)
        button->enabled = on;
}

void InventorySlot::SetItem(const std::string& id, const SurfacePtr& picture)
{
    // An item already in the slot keeps its picture with its scale and its shown and hidden flags,
    // so repeated refreshes do not restart the animation. It also means that a new picture for the
    // same id is taken only after Clear.
    if (HasPicture(id))
        return;
    Clear();
    SetFilled(true);
    MakeVisible();
    SetCurrentId(id);
    AddPicture(id, picture);
}

void InventorySlot::AddPicture(const std::string& id, const SurfacePtr& given)
{
    // Without a picture here or in the level, the entry is still stored with an empty surface. It
    // then counts for HasPicture and the shadow tests, but Render skips it.
    SurfacePtr picture = given;
    if (!picture) {
        GameBoard* board = GameBoard::Peek();
        LMap* map = board ? board->gameMap.get() : nullptr;
        picture = NodePicture(map ? map->GetNode(id) : nullptr);
    }
    auto made = std::make_unique<SlotPicture>();
    made->surface = picture;
    ENG_Entity2d& entity = made->entity;
    float halfW = 0.0f, halfH = 0.0f;
    if (picture) {
        entity.surface = picture.get();
        entity.type = picture->Type();
        halfW = picture->Width() / 2.0f;
        halfH = picture->Height() / 2.0f;
    }
    // The slot's x and y are its top left corner while the entity hangs by its centre, so half the
    // picture is added. A 60 by 40 picture at 100, 10 is placed at 130, 30 and grows evenly around
    // that point when hovered.
    entity.SetPosition(x + halfW, y + halfH, kPictureZ);
    entity.SetHotSpot(0.5f, 0.5f);
    made->shown = true;
    made->scale = usualScale;
    entity.SetScale(float(usualScale), float(usualScale));
    entity.transparency = uint8_t(std::clamp(shadowTransparency, 0, 255));
    entity.tintR = entity.tintG = entity.tintB = 0;
    // A picture that starts hidden is not drawn at all, not even as a shadow, until ShowPicture is
    // first called for it. That keeps the slot of an item still on its first flight to the bar
    // empty.
    made->hidden = startHidden;
    pictures[id] = std::move(made);
    // From here on the button answers to the item's id. With several pictures in one slot the last
    // one added gives the name.
    if (button)
        button->name = id;
}

void InventorySlot::Clear()
{
    pictures.clear();
    if (button)
        button->name = initialText;
    SetFilled(false);
    currentId.clear();
}

void InventorySlot::MakeVisible()
{
    visible = true;
    if (button)
        button->show = 1;
    for (auto& [id, picture] : pictures)
        picture->entity.show = 1;
}

void InventorySlot::SetCurrentId(const std::string& id)
{
    if (id == currentId)
        return;
    currentId = id;
    if (button)
        button->name = id;
}

void InventorySlot::ShowPicture(const std::string& id)
{
    auto found = pictures.find(id);
    if (found == pictures.end())
        return;
    found->second->shown = true;
    found->second->hidden = false;
}

// Leaves the hidden flag alone: a picture that has been shown before turns into a dark shadow, one
// never shown stays undrawn. An unknown id is ignored, which Update relies on between a scroll and
// its refresh.
void InventorySlot::ShadowPicture(const std::string& id)
{
    auto found = pictures.find(id);
    if (found != pictures.end())
        found->second->shown = false;
}

bool InventorySlot::IsPictureShadowed(const std::string& id) const
{
    auto found = pictures.find(id);
    return found != pictures.end() && !found->second->shown;
}

// True as well for a slot without pictures, as there is nothing outside the set left to be shown.
bool InventorySlot::AreOthersShadowed(const std::set<std::string>& ids) const
{
    for (const auto& [id, picture] : pictures)
        if (!ids.count(id) && picture->shown)
            return false;
    return true;
}

void InventorySlot::UpdatePictures(double seconds)
{
    for (auto& [id, picture] : pictures) {
        ENG_Entity2d& entity = picture->entity;
        if (scaleAnimation) {
            // The step is a share of the whole scale range, so the change takes the set time at
            // any frame rate. From 1.0 to 1.2 at rate 2, a frame of 0.016 s adds 0.0064, which
            // covers the 0.2 in half a second.
            const double step = seconds * (overScale - usualScale) * scaleRate;
            double scale = picture->scale;
            // A shadowed picture shrinks back to the usual scale even while the mouse is over its
            // slot.
            if (Hovered() == this && picture->shown) {
                if (scale < overScale)
                    scale = std::min(scale + step, overScale);
            } else if (scale > usualScale) {
                scale = std::max(scale - step, usualScale);
            }
            if (scale != picture->scale) {
                picture->scale = scale;
                entity.SetScale(float(scale), float(scale));
            }
        }
        const uint8_t colour = picture->shown ? 255 : 0;
        const uint8_t alpha = picture->shown ? 255 : uint8_t(std::clamp(shadowTransparency, 0, 255));
        entity.tintR = entity.tintG = entity.tintB = colour;
        // This sets the value without the window's fade, so ApplyAlpha has to run after it in the
        // same frame. Otherwise a fading bar would show its items at full strength.
        entity.transparency = alpha;
    }
}

// A shadow fades in proportion: transparency 128 at a window alpha of 128 becomes 128 * 128 / 255
// = 64. The pictures are written on each call because UpdatePictures resets them, while the button
// is told only of a real change.
void InventorySlot::ApplyAlpha(int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    for (auto& [id, picture] : pictures)
        picture->entity.transparency
            = uint8_t(picture->shown ? alpha : std::clamp(shadowTransparency, 0, 255) * alpha / 255);
    if (button && button->alpha != alpha) {
        button->alpha = uint8_t(alpha);
        button->OnAlphaChanged();
    }
}

void InventorySlot::RenderHighlight()
{
    ENG_Surface* picture = control ? control->GetSurface() : nullptr;
    ENG_Render* render = ENG_Render::Current();
    if (!picture || !render || !render->IsReady())
        return;
    OpenGLRender& gl = *render->backEnd;
    TransformParams at;
    at.x = x;
    at.y = y;
    gl.ApplyTransform(at);
    gl.SetCulling(true, true);
    if (picture->Type() == ENG_OPAQUE) {
        ENG_BlendState opaque;
        opaque.type = ENG_OPAQUE;
        gl.SetBlending(opaque);
        gl.SetBlendFunction(BlendFactor::One, BlendFactor::Zero);
    } else {
        // The destination is multiplied by the picture and added to itself: a background of 0.4
        // under a highlight of 0.5 becomes 0.4 * 0.5 + 0.4 = 0.6. Black parts of the picture leave
        // the background as it is.
        gl.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        // Brightens what lies below.
        gl.SetBlendFunction(BlendFactor::DstColor, BlendFactor::One);
    }
    gl.DrawSurface(picture);
    // The usual blending again for whatever is drawn next.
    gl.SetBlendFunction(BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha);
}

void InventorySlot::Render()
{
    if (!visible)
        return;
    if (highlight)
        RenderHighlight();
    for (auto& [id, picture] : pictures)
        if (!picture->hidden && picture->entity.surface)
            picture->entity.Render();
}

// Until this is called a slot uses the member's default of 128. Slots made by Init therefore take
// the setting at the next ResetForGame.
void InventorySlot::ReadShadowSettings()
{
    shadowTransparency = std::clamp(VarDB::Instance()->GetInt("HOSubItemShadowTransparency", 128), 0, 255);
}

// ---- WidgetMainInventory --------------------------------------------------

WidgetMainInventory::WidgetMainInventory()
{
    VarDB* settings = VarDB::Instance();
    tooltipMargin = settings->GetInt("InventoryMouseTooltipTopMargin", 10);
    autoExpand = settings->GetInt("AutoExpandInventoryToCatchFlyingItem", 1) != 0;
}

WidgetMainInventory::~WidgetMainInventory()
{
    // Unregisters only while this bar is still the registered one, so destroying an old bar does
    // not cut off a newer one that has taken its place.
    if (Inventory* container = Inventory::Instance(); container && container->mainInventory == this)
        container->mainInventory = nullptr;
    // Called here because the base destructor can no longer reach this class's override, and the
    // slots must go while their buttons exist.
    ReleaseControls();
}

void WidgetMainInventory::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetBaseMap::Init(left, top, w, h, windowLayer, windowName);
    slots.clear();
    slotCount = layout ? std::max(layout->slotCount, 0) : 0;
    slotSpacing = layout ? layout->slotSpacing : 0;
    hoverText.clear();
    lastChangeExpanded = false;
    using namespace std::placeholders;

    inventoryButton = CreateButton("ButtonInventory");
    if (inventoryButton) {
        inventoryButton->mouseUpCallback = [this](KTGUI::GUIElement* e, int ex, int ey, int f) {
            OnInventoryButtonClick(e, ex, ey, f);
        };
        inventoryButton->mouseOverCallback = [this](KTGUI::GUIElement* e, int ex, int ey, int over) {
            OnInventoryButtonOver(e, ex, ey, over);
        };
    }
    leftArrow = CreateButton("LeftArrowButton");
    rightArrow = CreateButton("RightArrowButton");
    if (leftArrow) {
        leftArrow->mouseUpCallback = [this](KTGUI::GUIElement* e, int ex, int ey, int f) { OnScrollLeft(e, ex, ey, f); };
        leftArrow->enabled = false;
    }
    if (rightArrow) {
        rightArrow->mouseUpCallback = [this](KTGUI::GUIElement* e, int ex, int ey, int f) { OnScrollRight(e, ex, ey, f); };
        rightArrow->enabled = false;
    }

    const ControlNode* slotControl = controlMap->GetControl("Slot");
    if (!slotControl) {
        LogWarning("Game: Main inventory error: InventorySlot node not found");
        // Zero slots also keeps the loop below from running, which uses slotControl without a
        // check.
        slotCount = 0;
    } else {
        slotCentreX = slotControl->HasAttribute("x") ? slotControl->GetInt("x") : 0;
        slotCentreY = slotControl->HasAttribute("y") ? slotControl->GetInt("y") : 0;
        slotWidth = slotControl->HasAttribute("width") ? slotControl->GetInt("width") : 0;
        slotHeight = slotControl->HasAttribute("height") ? slotControl->GetInt("height") : 0;
    }
    for (int i = 0; i < slotCount; ++i) {
        if (!slotControl->GetSurface())
            LogWarning("Game: Main inventory error: InventorySlot texture not found");
        const std::string buttonName = "InventoryButton" + std::to_string(i);
        // The control gives the centre of the first slot, the button needs its top left corner.
        // With centre 100, width 80 and spacing 10 the left edges are 60, 150 and 240.
        KTGUI::GUIButtonEx* button = CreateButtonAt("Slot", buttonName,
            slotCentreX + i * (slotWidth + slotSpacing) - slotWidth / 2, slotCentreY - slotHeight / 2);
        auto slot = std::make_unique<InventorySlot>(button, buttonName, slotControl, true);
        if (button) {
            // A slot takes the item at the press, before the bar's own
            // handling of the press (which drops the item in hand).
            button->mouseUpCallback = nullptr;
            button->mouseDownCallback = [this](KTGUI::GUIElement* e, int ex, int ey, int f) { OnSlotClick(e, ex, ey, f); };
            button->mouseOverCallback = [this](KTGUI::GUIElement* e, int ex, int ey, int over) {
                OnSlotOver(e, ex, ey, over);
            };
        }
        slot->SetFilled(false);
        slot->scaleAnimation = true;
        slots.push_back(std::move(slot));
    }
    RefreshSlots();
    Register();
}

void WidgetMainInventory::Register()
{
    if (Inventory* container = Inventory::Instance())
        container->mainInventory = this;
}

void WidgetMainInventory::ReleaseControls()
{
    if (InventorySlot* hovered = InventorySlot::Hovered())
        for (const auto& slot : slots)
            if (slot.get() == hovered)
                InventorySlot::Hovered() = nullptr;
    // Each slot's destructor resets the name and enabled state of its button, so the slots must be
    // destroyed before the base class releases the controls.
    slots.clear();
    hoverText.clear();
    inventoryButton = leftArrow = rightArrow = nullptr;
    WidgetBaseMap::ReleaseControls();
}

bool WidgetMainInventory::HeldOrFlying(const std::string& itemId) const
{
    // Nothing in hand is an empty activeItem, so it is ruled out first; otherwise an entry with an
    // empty id would count as held.
    QUItemManager* quest = QUItemManager::Peek();
    if (quest && !quest->activeItem.empty() && quest->activeItem == itemId)
        return true;
    return FlyingItems::IsFlying(itemId);
}

void WidgetMainInventory::RefreshSlots()
{
    QUItemManager* quest = QUItemManager::Peek();
    static const std::vector<InventoryEntry> none;
    // Without quest logic the empty list is shown, which clears all slots instead of leaving old
    // items in them.
    RefreshSlots(quest ? quest->primaryInventory : none);
}

void WidgetMainInventory::RefreshSlots(const std::vector<InventoryEntry>& list)
{
    const int n = int(list.size());
    const int s = int(slots.size());
    // The window moves only when the number of items changes. With 5 slots, going from 6 to 7
    // items sets the offset to 2, so the new last item is in view. Going back to 6 gives 1, as
    // offset 2 would leave the last slot empty. At offset 0 the same removal moves nothing, since
    // the 5 slots are still full.
    if (n != cachedCount) {
        const int c = cachedCount;
        cachedCount = n;
        if (s >= n)
            scrollOffset = 0;
        else if (n >= c || n < scrollOffset + s)
            scrollOffset = n - s;
    }
    if (leftArrow)
        leftArrow->enabled = scrollOffset > 0;
    if (rightArrow)
        rightArrow->enabled = scrollOffset < n - s;
    int i = 0;
    for (; i < s && scrollOffset + i < n; ++i) {
        const InventoryEntry& entry = list[size_t(scrollOffset + i)];
        InventorySlot& slot = *slots[size_t(i)];
        if (entry.surface) {
            slot.SetItem(entry.itemID, entry.surface);
            // SetItem leaves a new picture hidden, so this call is what makes it visible. For an
            // item in hand or in flight it is shadowed instead.
            if (!HeldOrFlying(entry.itemID))
                slot.ShowPicture(entry.itemID);
            else
                slot.ShadowPicture(entry.itemID);
            continue;
        }
        if (Node* lock = nodeMap->GetNode("Lock"))
            slot.SetItem("Lock", NodePicture(lock));
        else
            LogWarning("Game: Main inventory error: Lock node not found");
        // SetItem enables the button when it fills the slot, so this must come after it. An entry
        // without a picture thus keeps its place in the row with a disabled button.
        slot.SetFilled(false);
    }
    // The slots past the end of the list are emptied.
    for (; i < s; ++i)
        slots[size_t(i)]->Clear();
}

void WidgetMainInventory::ResetForGame()
{
    for (auto& slot : slots) {
        slot->Clear();
        slot->ReadShadowSettings();
    }
    // With the count at 0, any items look newly added to RefreshSlots, so a long list opens at its
    // end: 8 items in 5 slots start at offset 3.
    cachedCount = 0;
    scrollOffset = 0;
    RefreshSlots();
    Register();
}

void WidgetMainInventory::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetBaseMap::Update(mouseX, mouseY, mouseFree);
    if (mouseFree && !hoverText.empty()) {
        if (BaseGUI* gui = BaseGUI::Current()) {
            // A bar anchored at the bottom has its tooltip above its upper edge, any other bar
            // below its height. The slot's centre is relative to the window, so the window's x is
            // added.
            const bool bottom = layout && layout->anchor == WidgetLayout::kBottom;
            const int tipY = bottom ? y - tooltipMargin : height + tooltipMargin;
            gui->ShowTooltip(hoverText, hoverCentreX + x, tipY, TooltipBounds { 0, 0, kDesignWidth, kDesignHeight });
        }
    } else if (!mouseFree) {
        hoverText.clear();
        // The hovered slot may belong to another item bar, so it is reset only when it is one of
        // this bar's own.
        if (InventorySlot* hovered = InventorySlot::Hovered())
            for (const auto& slot : slots)
                if (slot.get() == hovered)
                    InventorySlot::Hovered() = nullptr;
    }
    QUItemManager* quest = QUItemManager::Peek();
    // A press on the bar drops the item in hand unless OnSlotClick has accepted that press. It
    // ignores shadowed slots and leaves slotClicked false, so pressing the shadow of the held item
    // drops it too.
    if (mouseFree && LeftWentDown() && !slotClicked && quest && !quest->activeItem.empty()) {
        int wx = 0, wy = 0;
        ToWindow(mouseX, mouseY, wx, wy);
        // The arrows are tested in window coordinates and leave the item in hand, so the bar can
        // be scrolled while carrying something.
        const bool onArrow = (leftArrow && leftArrow->IsInside(wx, wy)) || (rightArrow && rightArrow->IsInside(wx, wy));
        if (!onArrow)
            quest->ResetActiveItem(false);
    }
    // The flag covers one press only. If it stayed set, the next press on an empty part of the bar
    // would not drop the item.
    slotClicked = false;
    // An item can be taken, dropped or land without the list changing, so the shadows are worked
    // out anew each frame. After a scroll the slots still hold their old ids until the refresh
    // below, and calls for ids they lack do nothing.
    if (quest) {
        const std::vector<InventoryEntry>& list = quest->primaryInventory;
        for (int i = 0; i < int(slots.size()) && scrollOffset + i < int(list.size()); ++i) {
            const InventoryEntry& entry = list[size_t(scrollOffset + i)];
            if (!entry.surface)
                continue;
            if (!HeldOrFlying(entry.itemID))
                slots[size_t(i)]->ShowPicture(entry.itemID);
            else
                slots[size_t(i)]->ShadowPicture(entry.itemID);
        }
    }
    if (needsRefresh) {
        needsRefresh = false;
        RefreshSlots();
    }
    const int alpha = std::clamp(TruncateToInt(fadeValue.current), 0, 255);
    const double seconds = FrameSeconds();
    for (auto& slot : slots) {
        slot->UpdatePictures(seconds);
        slot->ApplyAlpha(alpha);
    }
}

void WidgetMainInventory::GetSlotPosition(const std::string& itemId, int& outX, int& outY)
{
    outX = outY = 0;
    const int s = int(slots.size());
    if (s == 0)
        return;
    QUItemManager* quest = QUItemManager::Peek();
    int k = 0;
    if (quest) {
        const std::vector<InventoryEntry>& list = quest->primaryInventory;
        auto found = std::find_if(list.begin(), list.end(), [&](const InventoryEntry& e) { return e.itemID == itemId; });
        // An item not in the list gets the index just past the end, the place it will have once it
        // is added.
        k = int(found - list.begin());
    }
    int index = 0;
    if (k < scrollOffset) {
        scrollOffset = k;
        needsRefresh = true;
        index = 0;
    } else if (k >= scrollOffset + s) {
        // Scrolls just far enough to make the item the last one in view: with 5 slots at offset 0,
        // item 5 gives offset 1 and slot 4. If that item is only now on its way in, a sixth entry
        // makes RefreshSlots choose the same offset, 6 - 5 = 1, so the flight's target stays
        // right.
        scrollOffset = k - s + 1;
        needsRefresh = true;
        index = s - 1;
    } else {
        index = k - scrollOffset;
    }
    const InventorySlot& slot = *slots[size_t(index)];
    outX = TruncateToInt(slot.x + slotWidth / 2.0 + x);
    // For a collapsed bar the target is the slot's upper edge instead of its middle.
    outY = collapsed ? TruncateToInt(slot.y + y) : TruncateToInt(slot.y + slotHeight / 2.0 + y);
}

bool WidgetMainInventory::GetItemRect(const std::string& itemName, WidgetRect& out)
{
    if (WidgetBaseMap::GetItemRect(itemName, out))
        return true;
    int px = 0, py = 0;
    // Asking for the rectangle can scroll the bar, as GetSlotPosition brings the item into view.
    // The point 0, 0 is taken to mean that there are no slots.
    GetSlotPosition(itemName, px, py);
    if (px == 0 && py == 0)
        return false;
    out = WidgetRect { px - slotWidth / 2, py - slotHeight / 2, px + slotWidth / 2, py + slotHeight / 2 };
    return true;
}

// Looks only at the slots in view: an item in hand whose slot has been scrolled away is not
// reported.
bool WidgetMainInventory::IsItemShadowed(const std::string& itemId) const
{
    for (const auto& slot : slots)
        if (slot->IsPictureShadowed(itemId))
            return true;
    return false;
}

// A bar that closes by a click elsewhere or after a delay may collapse at any time. Without
// either, it may not while its last change was an expansion.
bool WidgetMainInventory::CanCollapse() const
{
    if (layout && (layout->collapseByMissclick || layout->autoCollapseDelay != 0))
        return true;
    return !lastChangeExpanded;
}

bool WidgetMainInventory::IgnoresSlotInput(const std::string& itemId) const
{
    GameBoard* board = GameBoard::Peek();
    return IsItemShadowed(itemId) || (board && board->fadeInputBlock);
}

void WidgetMainInventory::OnInventoryButtonClick(KTGUI::GUIElement*, int, int, int)
{
    // Clicks during the sliding animation are dropped, so the bar does not turn round halfway.
    if (!IsAnimating())
        SetCollapsed(!collapsed, false);
}

void WidgetMainInventory::OnInventoryButtonOver(KTGUI::GUIElement*, int, int, int over)
{
    overInventoryButton = over == 1;
}

void WidgetMainInventory::OnScrollLeft(KTGUI::GUIElement*, int, int, int)
{
    if (scrollOffset <= 0)
        return;
    --scrollOffset;
    needsRefresh = true;
    RaiseWidgetEvent(name, "ScrollLeft");
}

void WidgetMainInventory::OnScrollRight(KTGUI::GUIElement*, int, int, int)
{
    // The last offset is the count at the latest refresh less the slots: 7 items in 5 slots allow
    // 0 to 2. With fewer items than slots the limit is negative and nothing scrolls.
    if (scrollOffset >= cachedCount - int(slots.size()))
        return;
    ++scrollOffset;
    needsRefresh = true;
    RaiseWidgetEvent(name, "ScrollRight");
}

void WidgetMainInventory::OnSlotOver(KTGUI::GUIElement* element, int, int, int over)
{
    if (!element || IgnoresSlotInput(element->name))
        return;
    if (over) {
        hoverText = element->name;
        hoverCentreX = element->left + element->Width() / 2;
        // The slot of the button itself (dividing by the spacing and the
        // width could divide by 0).
        for (const auto& slot : slots)
            if (slot->button == element)
                InventorySlot::Hovered() = slot.get();
        return;
    }
    // When the mouse has already entered the next slot, hoverText holds that slot's item, and a
    // late leave from the old slot must not wipe it.
    if (hoverText == element->name) {
        hoverText.clear();
        InventorySlot::Hovered() = nullptr;
    }
}

void WidgetMainInventory::OnSlotClick(KTGUI::GUIElement* element, int, int, int)
{
    if (!element || IgnoresSlotInput(element->name))
        return;
    // A copy, because a refresh of the slots during the calls below would rename the button and
    // change the id midway.
    const std::string id = element->name;
    QUItemManager* quest = QUItemManager::Peek();
    ButtonHint* hint = ButtonHint::Find();
    // A hidden-object group in the bar: the hint goes to its first piece
    // not yet found.
    if (quest && hint && hint->IsArmed())
        if (HOItemGroup* group = quest->GetHOItemGroup(id))
            for (const auto& [memberId, member] : group->items)
                if (!member.found) {
                    // Only the first unfound member in the group's order becomes the target. The
                    // click still goes on to the quest logic below.
                    quest->SetHintTarget(memberId);
                    hint->StartCharge(true);
                    break;
                }
    // The quest logic has first say on the click. Only when it declines, and no tasks are pending,
    // does the item come into the hand.
    if (quest && quest->ClickInventoryItem(id)) {
        if (hint && !hint->IsCharging())
            hint->StartCharge(true);
    } else if (quest && quest->pendingTasks.empty()) {
        quest->SetActiveItem(id);
    }
    slotClicked = true;
}

void WidgetMainInventory::Render()
{
    // The base draws the window and its buttons first, so the item pictures end up on top of them.
    WidgetBaseMap::Render();
    if (!onScreen || slots.empty() || !ApplyViewport())
        return;
    for (auto& slot : slots)
        slot->Render();
}
