/*
 * Builds a window from a map file of nodes and controls, then runs its fading, collapsing, hover
 * and click behaviour. A layout comes in through ApplyLayout, which loads the map, takes over the
 * measured size and anchored place, calls Init and hides the window. Update then hands the mouse
 * to the toolkit, whose callbacks set hoveredControl or act on the standard buttons. Elements are
 * registered in the toolkit under the window's layer and draw with pictures that the maps own, so
 * ReleaseAll takes the pictures from them before it clears the maps. Reload goes through the same
 * teardown and builds anew.
 */
#include "widgets/WidgetBaseMap.h"

#include "app/DesignSize.h"
#include "app/ParseUtils.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/Input.h"
#include "engine/Surface.h"
#include "engine/TTFFont.h"
#include "engine/TTFFontManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIEdit.h"
#include "engine/gui/GUIElement.h"
#include "engine/gui/GUIListBox.h"
#include "engine/gui/GUISlideBar.h"
#include "engine/render/Render.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/ControlNode.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/Node.h"
#include "widgets/BaseGUI.h"
#include "widgets/InventoryMap.h"
#include "widgets/ScriptEvents.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace {

// Passed as atX or atY, it makes BuildButton place that axis by the control's own x or y, taken as
// the centre. The two axes are judged separately.
constexpr int kCentred = -9999;
constexpr int kAlignCentre = 18;
// Joined by OR to the text alignment of each button that BuildButton creates, with a caption or
// without.
constexpr int kButtonFlag = 0x200;

// Null while there is no engine or it holds no input, so callers check it before they read the
// mouse.
const ENG_Input* Input()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine ? engine->input.get() : nullptr;
}

bool LeftPressed()
{
    const ENG_Input* input = Input();
    return input && input->mouse[EngineMouse::Left].pressed;
}

// Cuts at the last slash of either kind: "maps/gui/main.xml" gives "maps/gui", and a bare file
// name gives an empty folder.
std::string FolderOf(const std::string& file)
{
    size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// A duration setting in milliseconds: 0 or less means at once.
uint32_t DurationSetting(const char* name, int fallback)
{
    int value = VarDB::Instance()->GetInt(name, fallback);
    return value > 0 ? uint32_t(value) : 0u;
}

// The fallback stands in for a missing attribute. One that is present is returned as it is, even
// when its text is empty.
std::string Text(const ControlNode& control, const char* name, const char* fallback)
{
    return control.HasAttribute(name) ? control.GetString(name) : std::string(fallback);
}

// Goes by presence as Text does: a width written as 0 stays 0 and does not turn into the fallback.
int Number(const ControlNode& control, const char* name, int fallback)
{
    return control.HasAttribute(name) ? control.GetInt(name) : fallback;
}

// The names the timers of the windows own, so that a second window of one
// name gets a timer of its own.
std::set<std::string>& OwnedTimerNames()
{
    // One set shared by the windows. It tells a timer held by another window from one that merely
    // exists under the wanted name, which AcquireMouseOutTimer takes over.
    static std::set<std::string> names;
    return names;
}

} // namespace

// Both maps are made here, still empty, so the methods below use them without a null check.
WidgetBaseMap::WidgetBaseMap() : nodeMap(std::make_unique<LMap>()), controlMap(std::make_unique<ControlNodeMap>()) {}

WidgetBaseMap::~WidgetBaseMap()
{
    // Out of the registry and its routines stopped before it goes.
    if (WidgetManager* manager = WidgetManager::Peek())
        manager->RemoveWidget(this);
    StopWidgetRoutines(this);
    // In the destructor the object is already down to this class, so ReleaseAll reaches this
    // class's ReleaseControls and not a derived one.
    ReleaseAll();
    if (SystemDebug* log = SystemDebug::Peek())
        log->Log("Destroy widget(basemap): " + name);
}

// The base call comes first because the rest depends on it: buttons are registered under the layer
// and the timer is named after the window. A standard button is built when the control map has an
// entry for it and no element of that name exists, so a repeated Init makes no second one.
void WidgetBaseMap::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetBase::Init(left, top, w, h, windowLayer, windowName);
    for (const char* standard : { "ButtonMenu", "ButtonBack", "ButtonGuide" })
        if (controlMap->GetControl(standard)
            && std::none_of(elements.begin(), elements.end(),
                [&](const KTGUI::GUIElement* e) { return e->name == standard; }))
            CreateButton(standard);
    AcquireMouseOutTimer();
}

// Gets the window a mouse-out timer of its own. If another window holds "ShopMouseOutTimer", a
// second window named "Shop" tries "ShopMouseOutTimer#2", then "#3", until a name is free or its
// timer has no owner.
void WidgetBaseMap::AcquireMouseOutTimer()
{
    const std::string wanted = name + "MouseOutTimer";
    // A window made after the game's owner ended the timers has none.
    TimerManager* timers = TimerManager::Peek();
    if (!timers)
        return;
    // A repeated Init under an unchanged name keeps the timer. After a rename the old one is
    // released first, so a window holds one at most.
    if (ownsMouseOutTimer_ && mouseOutTimer_ == wanted && timers->HasTimer(wanted, TimerSpace::Window))
        return;
    ReleaseMouseOutTimer();
    std::string timerName = wanted;
    // A window never shares its timer with another window of the same
    // name. The timer service warns about a name taken already, so a name
    // is looked up before it is added: finding the next free name is no
    // fault to report.
    for (int copy = 2; timers->HasTimer(timerName, TimerSpace::Window); ++copy) {
        if (!OwnedTimerNames().count(timerName))
            break; // a timer that no window owns: this window takes it over
        timerName = wanted + "#" + std::to_string(copy);
    }
    if (!timers->HasTimer(timerName, TimerSpace::Window))
        timers->AddTimer(timerName, false, TimerSpace::Window);
    mouseOutTimer_ = timerName;
    ownsMouseOutTimer_ = true;
    OwnedTimerNames().insert(timerName);
}

void WidgetBaseMap::ReleaseMouseOutTimer()
{
    if (!ownsMouseOutTimer_)
        return;
    if (TimerManager* timers = TimerManager::Peek())
        timers->RemoveTimer(mouseOutTimer_, TimerSpace::Window);
    // Erased even when the timer service is gone: a name left in the set would make a timer added
    // later under it look as if a window held it.
    OwnedTimerNames().erase(mouseOutTimer_);
    ownsMouseOutTimer_ = false;
    mouseOutTimer_.clear();
}

// Takes the settings over in an order that matters: layout and layer first, then the map, then
// size and place, which loading may have changed. A null entry changes nothing.
void WidgetBaseMap::ApplyLayout(WidgetLayout* entry, int windowLayer)
{
    if (!entry)
        return;
    // The entry is kept by pointer, not copied. It has to outlive its use here, and ApplyAnchor
    // writes the anchored x or y back into it.
    layout = entry;
    modal = entry->modal;
    UpdateModalFlag();
    // Set before the map loads, because LoadMap puts the nodes on this layer and elements are
    // registered under it.
    SetLayer(windowLayer);
    activeWhenMouseBlocked = entry->activeWhenMouseBlocked;
    collapsedSize = entry->collapsedSize;
    hoverExpandSize = entry->hoverExpandSize;
    if (!entry->mapFile.empty()) {
        LoadMap(entry->mapFile);
        LoadContent(entry->mapFile);
    }
    // -1 keeps the size LoadMap measured from the content, so these lines must follow the load.
    const int w = entry->width == -1 ? width : entry->width;
    const int h = entry->height == -1 ? height : entry->height;
    // Negative delays become 0 before the cast; -1 cast directly to uint32_t would be a wait of
    // 4294967295.
    SetDelays(uint32_t(std::max(entry->showDelay, 0)), uint32_t(std::max(entry->hideDelay, 0)),
        uint32_t(std::max(entry->autoHideDelay, 0)));
    collapseByMissclick = entry->collapseByMissclick;
    expandByMouseover = entry->expandByMouseover;
    autoCollapseDelay = entry->autoCollapseDelay;
    closeOnMissClick = entry->closeOnMissClick;
    closeOnMissClickDuringEffect = entry->closeOnMissClickDuringEffect;
    defaultFadeTime = float(entry->fadeTime);
    Init(entry->x, entry->y, w, h, windowLayer, entry->id);
    // Hidden at once: no window flashes on the first frames.
    HideNow();
}

// Loads one file twice, as nodes and as controls, and measures the window by the furthest right
// and bottom edge of both. An empty name leaves the present content alone.
void WidgetBaseMap::LoadMap(const std::string& file)
{
    if (file.empty())
        return;
    mapFile = file;
    SetResourceSearchFolder(FolderOf(file));
    nodeMap->Load(file, nullptr, true);
    int right = 0;
    int bottom = 0;
    for (Node* node : nodeMap->AllNodes()) {
        if (ENG_Surface* surface = node->GetSurface()) {
            // A node's position is the centre of its picture: x 300 with a picture 200 wide
            // reaches to 400.
            right = std::max(right, TruncateToInt(node->x) + surface->Width() / 2);
            bottom = std::max(bottom, TruncateToInt(node->y) + surface->Height() / 2);
        }
        // The nodes draw on the window's layer, and changing the number alone does not move them,
        // hence the reattach.
        node->layer = layer;
        node->ReattachToLayer();
    }
    // The layout's own shared controls come before the program-wide ones as the fallback.
    controlMap->fallback = layout && layout->sharedControls ? layout->sharedControls : &ControlNodeMap::Shared();
    controlMap->errorPrefix = "Game: Load window map error (" + name + "): ";
    controlMap->Clear();
    SetResourceSearchFolder(FolderOf(file));
    controlMap->LoadFile(file);
    right = std::max(right, controlMap->bounds.right);
    bottom = std::max(bottom, controlMap->bounds.bottom);
    // Content without extent on either axis leaves size and anchor as they were.
    if (right > 0 && bottom > 0) {
        width = screenWidth = right;
        height = screenHeight = bottom;
        UpdateGeometry();
        ApplyAnchor(right, bottom);
    }
}

// Collects the pictures still deferred among the nodes and controls, each listed once even when
// several share it. The pointers stay valid no longer than the maps that own the pictures.
std::vector<ENG_Surface*> WidgetBaseMap::UnbuiltPictures() const
{
    std::vector<ENG_Surface*> pictures;
    auto add = [&pictures](ENG_Surface* surface) {
        if (surface && surface->IsDeferred() && std::find(pictures.begin(), pictures.end(), surface) == pictures.end())
            pictures.push_back(surface);
    };
    for (Node* node : nodeMap->AllNodes())
        add(node->GetSurface());
    for (const ControlNode* control : controlMap->Controls()) {
        add(control->GetSurface());
        add(control->GetDisableSurface());
    }
    return pictures;
}

// Puts the window against one design edge by changing that axis of the layout; the other axis
// keeps the value it was given. An anchor outside 0 to 3 changes neither.
void WidgetBaseMap::ApplyAnchor(int contentWidth, int contentHeight)
{
    if (!layout)
        return;
    switch (layout->anchor) {
    case 0:
        layout->x = 0;
        break;
    case 1:
        // An odd width is moved 2 pixels further right: content 100 wide starts at kDesignWidth -
        // 100, content 101 wide at kDesignWidth - 99.
        layout->x = kDesignWidth - contentWidth + (contentWidth % 2 != 0 ? 2 : 0);
        break;
    case 2:
        layout->y = 0;
        break;
    case 3:
        layout->y = kDesignHeight - contentHeight + (contentHeight % 2 != 0 ? 2 : 0);
        break;
    default:
        break;
    }
}

void WidgetBaseMap::OnShow()
{
    // A shown window that is not fading out stays as it is: no new fade,
    // alpha or "Show" (the tooltip is asked for every frame).
    if (shown && isVisible)
        return;
    // Made transparent before it becomes visible, or the window could be drawn at its old alpha
    // before the fade begins.
    if (fadeEnabled)
        SetAlpha(0);
    if (dropItemWhenShown)
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->ResetActiveItem(true);
    ShowBackButtonByLevel();
    SetVisible(true);
    shown = true;
    if (fadeEnabled) {
        FadeIn(-1);
    } else {
        // The fade value is set even without a fade, since DimmingAlpha reads it to darken the
        // board behind a modal window.
        fadeValue = ApproachValue { 255.0f, 0.0f, 255.0f };
        fadeState = 0;
    }
}

// Clears shown at once, while isVisible stays set until a fade has ended. A window that is not
// visible has nothing to fade and takes the direct branch.
void WidgetBaseMap::OnHide()
{
    shown = false;
    if (fadeEnabled && isVisible) {
        FadeOut(-1);
    } else {
        fadeValue = ApproachValue { 0.0f, 0.0f, 0.0f };
        fadeState = 0;
        SetVisible(false);
    }
    // Routines stop as the hide begins, not when the fade is over.
    StopWidgetRoutines(this);
}

// Turns fading off around the request so that OnShow takes its direct branch, then sets full
// alpha, because an earlier fade may have left the content transparent.
void WidgetBaseMap::ShowNow()
{
    if (!fadeEnabled) {
        RequestShow(true);
        return;
    }
    fadeEnabled = false;
    RequestShow(true);
    SetAlpha(255);
    fadeEnabled = true;
}

void WidgetBaseMap::HideNow()
{
    // The old setting is saved and not assumed, so a window that does not fade still does not
    // after this call.
    const bool fading = fadeEnabled;
    fadeEnabled = false;
    RequestHide(true);
    fadeEnabled = fading;
}

// Spreads one alpha over nodes and elements and then tells the derived window through
// OnAlphaChanged.
void WidgetBaseMap::SetAlpha(int alpha)
{
    // The range matters for the cast to uint8_t below, where 256 would wrap round to 0.
    alpha = std::clamp(alpha, 0, 255);
    // Only the alpha: each node keeps its own colour (coloured texts stay).
    for (Node* node : nodeMap->AllNodes())
        node->SetTransparency(alpha);
    // Elements already at this alpha are not told again, which spares them the work on repeated
    // calls.
    for (KTGUI::GUIElement* element : elements)
        if (element->alpha != alpha) {
            element->alpha = uint8_t(alpha);
            element->OnAlphaChanged();
        }
    OnAlphaChanged(alpha);
}

void WidgetBaseMap::OnFadeStep() { SetAlpha(TruncateToInt(fadeValue.current)); }

// Adds the layout's place to an offset, so offset 0 is the window's own place. Without a layout
// the value passes through.
int WidgetBaseMap::ToLayoutX(int value) const { return layout ? value + layout->x : value; }

int WidgetBaseMap::ToLayoutY(int value) const { return layout ? value + layout->y : value; }

// Makes the windows listed as attached follow this one at once, without a slide. Ids that name no
// window, or one not built from a map, are passed over.
void WidgetBaseMap::OnGeometryChanged()
{
    if (!layout || layout->attached.empty())
        return;
    WidgetManager* manager = WidgetManager::Peek();
    if (!manager)
        return;
    // The window itself is left out even if listed, or its own move would set off another move of
    // itself.
    for (const std::string& id : layout->attached)
        if (auto* attached = dynamic_cast<WidgetBaseMap*>(manager->FindWidget(id)); attached && attached != this)
            attached->MoveTo(x, y, 0, false);
}

void WidgetBaseMap::OnVisibilityChanged(bool visible)
{
    // The base updates shownRequest first, so a script function called by the event finds the new
    // state.
    WidgetBase::OnVisibilityChanged(visible);
    RaiseWidgetEvent(name, visible ? "Show" : "Hide");
}

// Turns a board point into window pixels, the space the elements and nodes are tested in. With x
// 100 and both scales 0.5, mouseX 150 gives (150 - 50) / 0.5 = 200. A scale of 0 gives 0 and
// avoids the division.
void WidgetBaseMap::ToWindow(int mouseX, int mouseY, int& outX, int& outY) const
{
    outX = effectiveScaleX > 0.0f ? TruncateToInt((mouseX - double(scaleX) * x) / effectiveScaleX) : 0;
    outY = effectiveScaleY > 0.0f ? TruncateToInt((mouseY - double(scaleY) * y) / effectiveScaleY) : 0;
}

// Narrows the rectangle test to the content: the point must be on a showing element or a node, so
// gaps between them let the mouse through.
bool WidgetBaseMap::HitTest(int mouseX, int mouseY)
{
    if (!WidgetBase::HitTest(mouseX, mouseY))
        return false;
    int wx = 0, wy = 0;
    ToWindow(mouseX, mouseY, wx, wy);
    // A hidden control takes no click (the toolkit gives it none), so it
    // does not hold the mouse over the scene either.
    for (KTGUI::GUIElement* element : elements)
        if (element->show && element->IsInside(wx, wy))
            return true;
    std::vector<Node*> nodes = nodeMap->AllNodes();
    for (Node* node : nodes)
        if (node->HitTest(float(wx), float(wy)))
            return true;
    // A window without any content has nothing to narrow by and takes the mouse over its whole
    // rectangle.
    return elements.empty() && nodes.empty();
}

// Runs the animation, passes on input, then settles hover, collapse and close. With the mouse on
// the window it ends early; the rest deals with a mouse elsewhere.
void WidgetBaseMap::Update(int mouseX, int mouseY, bool mouseFree)
{
    MoveZoom::Update();
    ShowBackButtonByLevel();
    // A minimised window has no board to take input on.
    if (!(scaleX > 0.0f) || !(scaleY > 0.0f))
        return;
    const bool hit = HitTest(mouseX, mouseY);
    // A mouse off the window is still handed on, while one over it that a newer window has taken
    // is not. A window fading out gets no input, as shown is already clear.
    if (shown && (mouseFree || !hit))
        if (const ENG_Input* input = Input(); input && GUIManager::Peek()) {
            int wx = 0, wy = 0;
            ToWindow(mouseX, mouseY, wx, wy);
            GUIManager::Peek()->HandleInput(*input, wx, wy, layer);
        }
    if (mouseFree && hoveredControl)
        ShowControlTooltip();
    // -1 turns expanding on hover off. Comparing with hoverExpanded makes each change start one
    // slide and not one per frame.
    if (hoverExpandSize != -1) {
        if (!mouseFree && hoverExpanded)
            ExpandOnHover(false);
        else if (mouseFree && !hoverExpanded && shownRequest)
            ExpandOnHover(true);
    }
    TimerManager* timers = TimerManager::Instance();
    if (mouseFree) {
        // The mouse coming back cancels the countdown, so leaving again starts it from zero.
        if (!mouseOutTimer_.empty() && timers->IsRunning(mouseOutTimer_, TimerSpace::Window))
            timers->StopTimer(mouseOutTimer_, TimerSpace::Window);
        if (collapsed && !IsAnimating() && expandByMouseover && !IsHoverExpandBlocked() && shownRequest)
            SetCollapsed(false, false);
        return;
    }
    const bool pressed = LeftPressed();
    // Whether an effect runs is judged at the click, before it collapses
    // the window.
    const bool animating = IsAnimating();
    if (!(pressed && collapsed)) {
        if (pressed && !collapsed && collapseByMissclick)
            SetCollapsed(true, false);
        // The countdown serves windows that do not collapse by a click elsewhere. It starts on the
        // first frame without the mouse and is compared on later ones: with a delay of 3000, the
        // first frame that reads 3000 or more collapses the window.
        if (!collapsed && !IsAnimating() && !collapseByMissclick && autoCollapseDelay != 0 && !mouseOutTimer_.empty()) {
            if (!timers->IsRunning(mouseOutTimer_, TimerSpace::Window)) {
                timers->StartTimer(mouseOutTimer_, TimerSpace::Window);
                if (Timer* timer = timers->GetTimer(mouseOutTimer_, TimerSpace::Window))
                    timer->elapsed = 0;
            } else if (timers->GetTime(mouseOutTimer_, TimerSpace::Window) >= autoCollapseDelay) {
                timers->StopTimer(mouseOutTimer_, TimerSpace::Window);
                SetCollapsed(true, false);
            }
        }
    }
    // Uses the animating value taken before the collapse above; asking again here would count the
    // slide this same click has just started.
    if (pressed && closeOnMissClick && onScreen && !(animating && !closeOnMissClickDuringEffect))
        RequestHide(false);
}

// Expects hoveredControl to be set, which Update checks. A control with the default position gets
// its tooltip above in a window anchored to the bottom and below in others, so that it points into
// the screen.
void WidgetBaseMap::ShowControlTooltip()
{
    BaseGUI* gui = BaseGUI::Current();
    if (!gui)
        return;
    KTGUI::GUIElement* control = hoveredControl;
    int above = control->tooltipPosition;
    if (above == KTGUI::kTooltipDefault)
        above = layout && layout->anchor == WidgetLayout::kBottom ? KTGUI::kTooltipTop : KTGUI::kTooltipBottom;
    // The middle of the control in design pixels: a window at x 100 with a control from 20 to 60
    // gives 140.
    const int tipX = x + control->left + (control->right - control->left) / 2;
    const int tipY = y + (above == KTGUI::kTooltipTop ? control->top - 15 : control->bottom + 15);
    gui->ShowTooltip(GetTooltipText(control->name), tipX, tipY, TooltipBounds { 0, 0, kDesignWidth, kDesignHeight });
}

void WidgetBaseMap::Render()
{
    // The dimming is drawn before the window's own content, so it darkens what is already on the
    // board and not the window.
    if (onScreen && cachedModal) {
        if (GameBoard* board = GameBoard::Peek())
            board->SetBoardViewport();
        if (ENG_Render* render = ENG_Render::Current())
            render->FillRectangle(0, 0, 0, 0, 0, kDesignWidth, kDesignHeight, DimmingAlpha());
    }
    MoveZoom::Render();
}

// Ties the dimming to the fade: a fade value of 255 with a factor of 0.5 gives 127, and it sinks
// to 0 as the window fades out.
int WidgetBaseMap::DimmingAlpha() const
{
    return TruncateToInt((TruncateToInt(fadeValue.current) % 256) * dimmingFactor);
}

// Slides the window to its strip or back to its own place. OnCollapseChanged hears of the request
// even when the lock or a collapsedSize of 0 then stops the slide.
void WidgetBaseMap::SetCollapsed(bool collapse, bool immediate)
{
    OnCollapseChanged(collapse);
    const uint32_t duration = immediate ? 0u : DurationSetting("WidgetCollapseTime", 500);
    if ((collapse && expansionLocked) || collapsedSize == 0)
        return;
    const bool changed = collapsed != collapse;
    collapsed = collapse;
    // Scripts hear of a real change on a shown window; repeating the present state or asking for
    // an immediate change raises nothing.
    if (changed && !immediate && shown)
        RaiseWidgetEvent(name, collapse ? "Collapse" : "Expand");
    if (collapse)
        SlideToSize(collapsedSize, duration);
    else
        MoveTo(0, 0, duration, false);
}

// Pushes the window over its anchored edge until only size pixels remain on the screen.
void WidgetBaseMap::SlideToSize(int size, uint32_t durationMs)
{
    switch (layout ? layout->anchor : int(WidgetLayout::kNone)) {
    case WidgetLayout::kLeft:
        // A window 300 wide with size 40 goes to -260, leaving its rightmost 40 pixels in view.
        // The right anchor uses the opposite sign, 260.
        MoveTo(size - width, 0, durationMs, false);
        break;
    case WidgetLayout::kRight:
        MoveTo(width - size, 0, durationMs, false);
        break;
    case WidgetLayout::kTop:
        MoveTo(0, size - height, durationMs, false);
        break;
    case WidgetLayout::kBottom:
        MoveTo(0, height - size, durationMs, false);
        break;
    default:
        // Without an edge there is nowhere to slide to, so the flags the caller has just set are
        // taken back.
        collapsed = false;
        hoverExpanded = false;
        break;
    }
}

// Switches a collapsed window between its hover size and its strip. The collapsed flag stays set
// throughout, and hoverExpanded alone tells the two apart. A lock stops the expansion but not the
// way back.
void WidgetBaseMap::ExpandOnHover(bool over)
{
    const uint32_t duration = DurationSetting("WidgetExpandTime", 500);
    if (!collapsed || (over && expansionLocked) || hoverExpandSize == -1)
        return;
    hoverExpanded = over;
    RaiseWidgetEvent(name, over ? "Expand" : "Collapse");
    SlideToSize(over ? hoverExpandSize : collapsedSize, duration);
}

// Brings the window into the state its layout gives for the mode. Size changes jump without a
// slide, and the flag is set here and not through SetCollapsed, so no "Collapse" or "Expand" is
// raised by this method.
void WidgetBaseMap::ApplyGameMode(int mode)
{
    if (!layout)
        return;
    if (!layout->IsShownInMode(mode)) {
        if (shown)
            RequestHide(false);
        return;
    }
    // Goes by shown and not isVisible, so a window still fading out is asked to show again.
    if (!shown)
        RequestShow(false);
    if (CanCollapse() && layout->IsCollapsedInMode(mode)) {
        OnCollapseChanged(true);
        if (!expansionLocked && collapsedSize != 0) {
            collapsed = true;
            SlideToSize(collapsedSize, 0);
        }
    } else {
        OnCollapseChanged(false);
        if (collapsedSize != 0) {
            collapsed = false;
            MoveTo(0, 0, 0, false);
        }
    }
}

// Holds the window open until the unlock, which puts back a collapse that was in force before.
// Locks are not counted: one unlock ends several.
void WidgetBaseMap::LockExpanded(bool lock)
{
    if (lock) {
        // A second lock keeps the state from before the first.
        if (!expansionLocked)
            collapsedBeforeLock = collapsed;
        expansionLocked = true;
        OnCollapseChanged(false);
        if (collapsedSize != 0) {
            collapsed = false;
            MoveTo(0, 0, 0, false);
        }
        return;
    }
    // Cleared before SetCollapsed, which refuses to collapse a locked window.
    expansionLocked = false;
    if (collapsedBeforeLock)
        SetCollapsed(true, false);
    collapsedBeforeLock = false;
}

// The window's own nodes win over nodes of the same name on the board. Null, with a warning
// logged, when neither map has it.
Node* WidgetBaseMap::FindNode(const std::string& nodeName)
{
    if (Node* node = nodeMap->GetNode(nodeName))
        return node;
    GameBoard* board = GameBoard::Peek();
    if (board && board->gameMap)
        if (Node* node = board->gameMap->GetNode(nodeName))
            return node;
    LogWarning("Node " + nodeName + " not found in widget " + name);
    return nullptr;
}

// Looks for a node first, then for a control, and gives its rectangle in design pixels. On false,
// out is left untouched.
bool WidgetBaseMap::GetItemRect(const std::string& itemName, WidgetRect& out)
{
    if (Node* node = nodeMap->GetNode(itemName)) {
        ENG_Surface* surface = node->GetSurface();
        // Halves are cut to whole pixels, so a picture 101 wide gives a rectangle 100 wide. A node
        // without a picture gives an empty rectangle at its position.
        const int halfW = surface ? surface->Width() / 2 : 0;
        const int halfH = surface ? surface->Height() / 2 : 0;
        const int cx = x + TruncateToInt(node->x);
        const int cy = y + TruncateToInt(node->y);
        out = WidgetRect { cx - halfW, cy - halfH, cx + halfW, cy + halfH };
        return true;
    }
    const ControlNode* control = controlMap->GetControl(itemName);
    if (!control)
        return false;
    // A control missing any of the four has no definite rectangle, and the result is false, not
    // one filled up with zeros.
    for (const char* attribute : { "x", "y", "width", "height" })
        if (!control->HasAttribute(attribute))
            return false;
    const int cx = x + control->GetInt("x");
    const int cy = y + control->GetInt("y");
    const int halfW = control->GetInt("width") / 2;
    const int halfH = control->GetInt("height") / 2;
    out = WidgetRect { cx - halfW, cy - halfH, cx + halfW, cy + halfH };
    return true;
}

// Keeps the element under the mouse. A leave counts only from the current one, so when the mouse
// moves from A to B and B's enter arrives before A's leave, B stays.
void WidgetBaseMap::OnControlOver(KTGUI::GUIElement* element, int, int, int over)
{
    if (!element)
        return;
    if (element == hoveredControl) {
        if (!over)
            hoveredControl = nullptr;
    } else if (over) {
        hoveredControl = element;
    }
}

// Puts down the item in hand first if the window asks for it, then acts on the three standard
// names. Other names do nothing more here.
void WidgetBaseMap::OnControlClick(KTGUI::GUIElement* element, int, int, int)
{
    if (!element)
        return;
    if (dropItemOnControlClick)
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->ResetActiveItem(true);
    WidgetManager* manager = WidgetManager::Peek();
    if (element->name == "ButtonMenu" && manager)
        manager->ShowWidget("WindowPauseMenu", false);
    else if (element->name == "ButtonBack")
        GoBackLevel();
    else if (element->name == "ButtonGuide" && manager)
        manager->ShowWidget("WindowGuide", false);
}

void WidgetBaseMap::GoBackLevel()
{
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->GoBackLevel();
}

// Shows the back button only while the current level has one to go back to. Update calls it as
// well as OnShow, so a level change under an open window is picked up.
void WidgetBaseMap::ShowBackButtonByLevel()
{
    QULevelManager* levels = QULevelManager::Peek();
    const bool back = levels && !levels->GetLevelBackID("").empty();
    for (KTGUI::GUIElement* element : elements)
        if (element->name == "ButtonBack")
            element->show = back ? 1 : 0;
}

// The timer goes along with the controls, and the Init within Reload acquires it again.
void WidgetBaseMap::ReleaseControls() { ReleaseMouseOutTimer(); }

// Empties the window for a reload or its end. Pictures are detached while the registered names can
// still find the elements, then the maps go, then the elements.
void WidgetBaseMap::ReleaseAll()
{
    ForgetBorrowedPictures();
    ReleaseControls();
    hoveredControl = nullptr;
    nodeMap->Clear();
    controlMap->Clear();
    // Elements are found by name and layer, so layer must still be the one they were registered
    // under.
    if (GUIManager* toolkit = GUIManager::Peek())
        for (const std::string& registered : registeredNames_)
            toolkit->Remove(registered, layer);
    registeredNames_.clear();
    elements.clear();
}

void WidgetBaseMap::ForgetBorrowedPictures()
{
    // The built elements draw with pictures that the maps own. The maps
    // free them below (and derived windows free their own maps as they
    // release their controls), while an element removed during the
    // toolkit's input dispatch is deleted only when the dispatch is over:
    // no element keeps a picture past its map.
    GUIManager* toolkit = GUIManager::Peek();
    for (const std::string& registered : registeredNames_) {
        KTGUI::GUIElement* element = toolkit ? toolkit->Find(registered, layer) : nullptr;
        if (!element)
            continue;
        // Looked up through the toolkit and not through elements, so texts, sliders, lists and
        // edits are covered as well as buttons.
        element->skin = nullptr;
        if (auto* button = dynamic_cast<KTGUI::GUIButtonEx*>(element))
            button->hoverSkin = button->pressedSkin = button->disabledSkin = nullptr;
        if (auto* list = dynamic_cast<KTGUI::GUIListBox*>(element))
            list->normalBackground = list->selectedBackground = list->hoverBackground = nullptr;
        if (auto* slider = dynamic_cast<KTGUI::GUISlideBar*>(element))
            slider->thumb = slider->fill = nullptr;
    }
}

// Builds the content again from mapFile and keeps the window's place, size and name. The shown
// state is put back through OnShow, so a fading window fades in again.
void WidgetBaseMap::Reload()
{
    StopWidgetRoutines(this);
    ReleaseAll();
    const bool wasShown = shown;
    // Saved because LoadMap replaces width and height with the size it measures.
    const int w = width;
    const int h = height;
    if (!mapFile.empty())
        LoadMap(mapFile);
    Init(x, y, w, h, layer, name);
    if (wasShown) {
        // The new nodes take the shown state again.
        shown = false;
        OnShow();
        hoveredControl = nullptr;
    }
    Refresh();
}

// Copies a node into the given map and makes the copy visible even if the source is hidden. The
// source sits on layer 0 during the copying; both end on the layer it had.
Node* WidgetBaseMap::CloneNode(Node* node, LMap& map)
{
    if (!node)
        return nullptr;
    const int remembered = node->layer;
    node->layer = 0;
    node->ReattachToLayer();
    Node* clone = node->Clone(node->name);
    // Getting the node itself back counts as failure, like null: the layer is restored and the map
    // receives nothing.
    if (!clone || clone == node) {
        node->layer = remembered;
        node->ReattachToLayer();
        return nullptr;
    }
    map.AddNode(clone);
    clone->SetVisible(true);
    clone->layer = remembered;
    clone->ReattachToLayer();
    node->layer = remembered;
    node->ReattachToLayer();
    return clone;
}

// Needs both the number and its mark as defined; otherwise the element gets the toolkit's default
// depth.
int WidgetBaseMap::ControlZ(const ControlNode& control)
{
    auto found = control.numbers.find("z");
    return found != control.numbers.end() && control.defined.count("z") ? found->second : KTGUI::GUIElement::kDefaultZ;
}

// Hands the element to the toolkit or deletes it, so after false the caller must not touch its
// pointer. The name is noted on success alone, which keeps ReleaseAll from removing an element
// this window did not add.
bool WidgetBaseMap::Register(KTGUI::GUIElement* element, const std::string& registeredName, const std::string& warning)
{
    if (GUIManager* toolkit = GUIManager::Peek(); toolkit && toolkit->Add(registeredName, layer, element)) {
        registeredNames_.push_back(registeredName);
        return true;
    }
    if (!warning.empty())
        LogWarning(warning);
    // The toolkit did not take it: nobody else would delete it.
    delete element;
    return false;
}

// The one place buttons are made; the Create functions for buttons differ only in what they pass.
// An empty elementName takes the control's name. Null when the control is missing or the button
// could not be made or registered.
KTGUI::GUIButtonEx* WidgetBaseMap::BuildButton(ControlNodeMap& controls, const std::string& elementName,
    const std::string& controlName, int atX, int atY, const std::wstring& givenCaption)
{
    const ControlNode* control = controls.GetControl(controlName);
    if (!control)
        return nullptr;
    std::wstring caption = givenCaption;
    // A given caption wins; otherwise the interface text filed under the control's name is used.
    if (caption.empty())
        if (UTFTextMap* texts = UTFTextMap::Peek())
            caption = texts->GetText(UTFTextMap::UI, controlName).wide;
    std::string font = "WindowButtonFont";
    std::string textColor = "c8c8c8";
    std::string hoverColor = "ffffff";
    int alignment = kAlignCentre;
    int lineSpacing = 0;
    // Text settings are read for a real caption. A button without one gets a single space and the
    // defaults above.
    if (!caption.empty()) {
        font = Text(*control, "font", font.c_str());
        textColor = Text(*control, "text_color", textColor.c_str());
        hoverColor = Text(*control, "text_hover_color", hoverColor.c_str());
        lineSpacing = Number(*control, "line_spacing", 0);
        alignment = control->GetTextAlignment();
    } else {
        caption = L" ";
    }
    const int w = Number(*control, "width", 0);
    const int h = Number(*control, "height", 0);
    // The control's x is a centre: x 200 and width 81 give left 160 and right 241. A given atX is
    // the left edge itself.
    const int left = atX == kCentred ? Number(*control, "x", 0) - w / 2 : atX;
    const int top = atY == kCentred ? Number(*control, "y", 0) - h / 2 : atY;
    auto* button = KTGUI::GUIButtonEx::Create(font, caption, left, top, left + w, top + h, alignment | kButtonFlag, lineSpacing);
    if (!button)
        return nullptr;
    button->zOrder = ControlZ(*control);
    button->textColor = ParseHexColor(textColor);
    button->hoverTextColor = ParseHexColor(hoverColor);
    button->enabled = true;
    button->angle = float(Number(*control, "angle", 0));
    button->name = elementName.empty() ? controlName : elementName;
    const auto padding = control->GetPadding();
    button->paddingLeft = padding[0];
    button->paddingTop = padding[1];
    button->paddingRight = padding[2];
    button->paddingBottom = padding[3];
    const auto margin = control->GetMargin();
    button->marginLeft = margin[0];
    button->marginTop = margin[1];
    button->marginRight = margin[2];
    button->marginBottom = margin[3];
    // The four pictures are set together, and only when the normal one exists.
    if (control->GetSurface()) {
        button->skin = control->GetSurface();
        button->hoverSkin = control->GetOverSurface();
        button->pressedSkin = control->GetPressedSurface();
        button->disabledSkin = control->GetDisableSurface();
    }
    if (control->HasAttribute("click_sound"))
        button->clickSound = control->GetString("click_sound");
    if (control->HasAttribute("hover_sound"))
        button->hoverSound = control->GetString("hover_sound");
    button->SetShadow(control->GetShadow());
    button->tooltipPosition = control->GetTooltipPosition();
    // The callbacks hold a plain pointer to this window, which is why ReleaseAll must take its
    // buttons out of the toolkit.
    button->mouseOverCallback = [this](KTGUI::GUIElement* e, int ex, int ey, int over) { OnControlOver(e, ex, ey, over); };
    button->mouseUpCallback = [this](KTGUI::GUIElement* e, int ex, int ey, int flag) { OnControlClick(e, ex, ey, flag); };
    // A copy, since a failed Register deletes the button along with its name.
    const std::string registered = button->name;
    if (!Register(button, registered, "WindowDialog: " + registered + " init failed!"))
        return nullptr;
    // Joins elements after a successful registration, so that SetAlpha and HitTest do not meet a
    // deleted button.
    elements.push_back(button);
    return button;
}

KTGUI::GUIButtonEx* WidgetBaseMap::CreateButton(const std::string& controlName)
{
    return BuildButton(*controlMap, "", controlName, kCentred, kCentred, L"");
}

KTGUI::GUIButtonEx* WidgetBaseMap::CreateButtonFromMap(ControlNodeMap& controls, const std::string& controlName)
{
    return BuildButton(controls, "", controlName, kCentred, kCentred, L"");
}

KTGUI::GUIButtonEx* WidgetBaseMap::CreateTextButton(const std::string& controlName, const std::wstring& caption)
{
    return BuildButton(*controlMap, "", controlName, kCentred, kCentred, caption);
}

// Lets one control entry serve several buttons, each with its own name and its own top left
// corner.
KTGUI::GUIButtonEx* WidgetBaseMap::CreateButtonAt(const std::string& controlName, const std::string& elementName,
    int atX, int atY)
{
    return BuildButton(*controlMap, elementName, controlName, atX, atY, L"");
}

// Makes a text centred on the control's x and y. It is not added to elements here, so SetAlpha and
// HitTest do not reach it through that list.
KTGUI::GUIText* WidgetBaseMap::CreateText(const std::wstring& text, const std::string& controlName)
{
    const ControlNode* control = controlMap->GetControl(controlName);
    if (!control)
        return nullptr;
    const int w = Number(*control, "width", 0);
    const int h = Number(*control, "height", 0);
    const int left = Number(*control, "x", 0) - w / 2;
    const int top = Number(*control, "y", 0) - h / 2;
    auto* element = KTGUI::GUIText::Create(Text(*control, "font", "WindowTextFont"), text, left, top, left + w,
        top + h, ControlZ(*control), control->GetTextAlignment(), Number(*control, "line_spacing", 0));
    if (!element)
        return nullptr;
    element->textColor = ParseHexColor(Text(*control, "text_color", "ffffff"));
    element->SetShadow(control->GetShadow());
    // Registered as window name plus control name, so two windows on one layer can use the same
    // control; the element's own name is then set to the control's id.
    if (!Register(element, name + controlName, "WidgetDialogBox: " + name + " init failed!"))
        return nullptr;
    element->name = control->Id();
    return element;
}

// Builds a slider from up to three nodes: "Volume" gives the track and the size, "VolumeValue" the
// fill and "VolumeSlider" the handle. The last two may be missing; without a track picture the
// result is null.
KTGUI::GUISlideBar* WidgetBaseMap::CreateSlider(const std::string& nodeName)
{
    Node* node = nodeMap->GetNode(nodeName);
    ENG_Surface* surface = node ? node->GetSurface() : nullptr;
    if (!surface)
        return nullptr;
    const int left = TruncateToInt(node->x) - surface->Width() / 2;
    const int top = TruncateToInt(node->y) - surface->Height() / 2;
    auto* slider = KTGUI::GUISlideBar::Create("WindowTextFont", L" ", left, top, left + surface->Width(),
        top + surface->Height());
    if (!slider)
        return nullptr;
    slider->skin = surface;
    slider->zOrder = node->z;
    // The slider draws these pictures itself, so the nodes are hidden to keep them from being
    // drawn twice.
    node->SetVisible(false);
    if (Node* value = nodeMap->GetNode(nodeName + "Value")) {
        value->SetVisible(false);
        slider->fill = value->GetSurface();
    }
    if (Node* handle = nodeMap->GetNode(nodeName + "Slider")) {
        handle->SetVisible(false);
        slider->thumb = handle->GetSurface();
    }
    if (!Register(slider, name + nodeName, "WindowDialog: " + nodeName + " init failed!"))
        return nullptr;
    return slider;
}

KTGUI::GUIListBox* WidgetBaseMap::CreateListBox(const std::string& controlName, const std::string& suffix)
{
    const ControlNode* control = controlMap->GetControl(controlName);
    if (!control)
        return nullptr;
    const int w = Number(*control, "width", 0);
    const int h = Number(*control, "height", 0);
    const int left = Number(*control, "x", 0);
    // A list box is not centred on x, and its top is offset by half its
    // width: layouts are made for that.
    const int top = Number(*control, "y", 0) - w / 2;
    // With x 50, y 300, width 200 and height 400 the box runs from (50, 200) to (250, 600).
    auto* list = KTGUI::GUIListBox::Create(Text(*control, "font", "WindowHeaderFont"), L" ", left, top, left + w,
        top + h, control->GetTextAlignment());
    if (!list)
        return nullptr;
    list->normalColor = ParseHexColor(Text(*control, "text_color", "000000"));
    list->hoverColor = ParseHexColor(Text(*control, "text_hover_color", "cccccc"));
    list->selectedColor = ParseHexColor(Text(*control, "active_color", "ffffff"));
    list->itemSpacing = Number(*control, "spacing", 0);
    // Its rows' texts stand as far into their rows as the padding says.
    const std::array<int, 4> padding = control->GetPadding();
    list->paddingLeft = padding[0];
    list->paddingTop = padding[1];
    list->paddingRight = padding[2];
    list->paddingBottom = padding[3];
    list->normalBackground = control->GetSurface();
    list->selectedBackground = control->GetPressedSurface();
    list->hoverBackground = control->GetOverSurface();
    // The suffix sets this window's lists apart in the toolkit. A refusal is not logged, and the
    // list is already deleted when null is returned.
    if (!Register(list, name + suffix, ""))
        return nullptr;
    return list;
}

// Makes a text field centred on the control's x and y, registered as window name plus suffix but
// named by the control's id.
KTGUI::GUIEdit* WidgetBaseMap::CreateEdit(const std::string& controlName, const std::string& suffix)
{
    const ControlNode* control = controlMap->GetControl(controlName);
    if (!control)
        return nullptr;
    const int w = Number(*control, "width", 0);
    const int h = Number(*control, "height", 0);
    const int left = Number(*control, "x", 0) - w / 2;
    const int top = Number(*control, "y", 0) - h / 2;
    auto* edit = KTGUI::GUIEdit::Create(Text(*control, "font", "WindowHeaderFont"), L"", left, top, left + w,
        top + h, control->GetTextAlignment());
    if (!edit)
        return nullptr;
    edit->textColor = ParseHexColor(Text(*control, "text_color", "ffffff"));
    edit->caretColor = ParseHexColor(Text(*control, "cursor_color", "ffffff"));
    edit->caretYOffset = Number(*control, "cursor_offset_y", 0);
    edit->skin = control->GetSurface();
    const std::array<int, 4> padding = control->GetPadding();
    const std::array<int, 4> margin = control->GetMargin();
    edit->paddingLeft = padding[0];
    edit->paddingTop = padding[1];
    edit->paddingRight = padding[2];
    edit->paddingBottom = padding[3];
    edit->marginLeft = margin[0];
    edit->marginTop = margin[1];
    edit->marginRight = margin[2];
    edit->marginBottom = margin[3];
    edit->zOrder = ControlZ(*control);
    // The caret is as high as a line of the font.
    TTF_FontManager* fonts = TTF_FontManager::Peek();
    // Without the font service or the font, the caret keeps the height it was created with.
    if (TTF_Font* font = fonts ? fonts->GetFont(edit->fontName) : nullptr)
        edit->caretHeight = font->GetPixelSize();
    if (!Register(edit, name + suffix, ""))
        return nullptr;
    edit->name = control->Id();
    return edit;
}
