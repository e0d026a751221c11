/*
 * Keeps named GUI elements per layer, owns them, and feeds them the frame's mouse and keyboard
 * input. Add files an element under its name and puts it into the render layer; from then on
 * Remove or Shutdown deletes it. HandleInput works from the topmost element down and keeps one
 * focused element per layer, which receives left releases and keys. Callbacks may remove elements,
 * so while dispatchDepth_ is above zero removed elements are parked in removed_ and deleted when
 * the outermost walk ends.
 */
#include "engine/GUIManager.h"

#include "engine/Input.h"
#include "engine/Rendering.h"
#include "engine/gui/GUIElement.h"
#include "engine/render/Render.h"

#include <algorithm>
#include <unordered_map>

using KTGUI::GUIElement;

namespace {

// Engine key codes from 111 on (F15, the lock and modifier keys) never
// reach the elements.
constexpr int kDispatchedKeys = 111;

// Gives 0 for neither key, 1 for left and 2 for right; with both held, left wins.
int SideOf(const ENG_Input& input, int leftKey, int rightKey)
{
    if (input.IsKeyDown(leftKey))
        return 1;
    if (input.IsKeyDown(rightKey))
        return 2;
    return 0;
}

// If keys 30 and 45 go down in the same frame, 30 is returned and 45 is not reported. -1 means no
// key in the range changed that way.
int LowestKey(const ENG_Input& input, bool pressed)
{
    for (int key = 0; key < kDispatchedKeys; ++key)
        if (pressed ? input.keys[key].pressed : input.keys[key].released)
            return key;
    return -1;
}

} // namespace

GUIManager::~GUIManager() { Shutdown(); }

bool GUIManager::Add(const std::string& name, int layer, GUIElement* element)
{
    if (!element)
        return false;
    Layer& entry = layers_[layer];
    // emplace does not replace: a name already taken in this layer keeps its old element, and the
    // refused one still belongs to the caller.
    if (!entry.elements.emplace(name, element).second)
        return false;
    element->fontManager = fontManager;
    Rendering::Instance()->Add(element, layer);
    return true;
}

GUIElement* GUIManager::Find(const std::string& name, int layer) const
{
    auto found = layers_.find(layer);
    if (found == layers_.end())
        return nullptr;
    auto element = found->second.elements.find(name);
    return element == found->second.elements.end() ? nullptr : element->second;
}

bool GUIManager::Remove(const std::string& name, int layer)
{
    auto found = layers_.find(layer);
    if (found == layers_.end())
        return false;
    Layer& entry = found->second;
    auto at = entry.elements.find(name);
    if (at == entry.elements.end())
        return false;
    GUIElement* element = at->second;
    entry.elements.erase(at);
    if (Rendering* rendering = Rendering::Peek())
        rendering->Remove(element, layer);
    if (entry.focused == element)
        entry.focused = nullptr;
    // During a walk the caller still holds raw pointers, perhaps to the very element whose
    // callback is running, so the deletion waits for DeleteRemoved.
    if (dispatchDepth_ > 0)
        removed_.push_back(element);
    else
        delete element;
    return true;
}

// Only records the focus: unlike a click in HandleInput, it does not call SetFocus on the old or
// the new element. Null clears the focus; a layer that does not exist gives false.
bool GUIManager::SetFocus(GUIElement* element, int layer)
{
    auto found = layers_.find(layer);
    if (found == layers_.end())
        return false;
    found->second.focused = element;
    return true;
}

GUIElement* GUIManager::GetFocus(int layer) const
{
    auto found = layers_.find(layer);
    return found == layers_.end() ? nullptr : found->second.focused;
}

std::vector<std::string> GUIManager::GetNames(int layer) const
{
    std::vector<std::string> names;
    auto found = layers_.find(layer);
    if (found != layers_.end())
        for (const auto& [name, element] : found->second.elements)
            names.push_back(name);
    return names;
}

bool GUIManager::IsRemoved(const GUIElement* element) const
{
    // Compares addresses only. Parked elements are not deleted yet, so a newly created element
    // cannot share an address with one of them.
    return std::find(removed_.begin(), removed_.end(), element) != removed_.end();
}

std::vector<GUIElement*> GUIManager::TopFirst(int layer, const Layer& entry) const
{
    // Keyed by the base class because DrawingOrder returns ENG_RenderingObject pointers. Objects
    // in the render layer that are not elements of this manager find no match and are skipped.
    std::unordered_map<const ENG_RenderingObject*, GUIElement*> byObject;
    byObject.reserve(entry.elements.size());
    for (const auto& [name, element] : entry.elements)
        byObject.emplace(element, element);
    std::vector<GUIElement*> walk;
    walk.reserve(entry.elements.size());
    std::vector<ENG_RenderingObject*> drawn = Rendering::Instance()->DrawingOrder(layer);
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        auto found = byObject.find(*it);
        if (found != byObject.end()) {
            walk.push_back(found->second);
            // What stays in the map is what the render layer did not list. With elements back, ok
            // and title and a drawing order of back, ok, the walk is ok, back, title.
            byObject.erase(found);
        }
    }
    // Elements taken out of the render layer behind the manager's back are
    // never drawn there; they come last, by name.
    for (const auto& [name, element] : entry.elements)
        if (byObject.count(element))
            walk.push_back(element);
    return walk;
}

// Checks removal and visibility anew on each call, since an earlier callback in the same frame may
// have removed or hidden an element of the walk.
GUIElement* GUIManager::FirstHit(const std::vector<GUIElement*>& walk, int x, int y) const
{
    for (GUIElement* element : walk)
        if (!IsRemoved(element) && element->show && element->IsInside(x, y))
            return element;
    return nullptr;
}

void GUIManager::DeleteRemoved()
{
    std::vector<GUIElement*> doomed;
    // The swap empties removed_ before any destructor runs, so a destructor that calls back into
    // the manager cannot have the same element deleted twice.
    doomed.swap(removed_);
    for (GUIElement* element : doomed)
        delete element;
}

// Events go out in a fixed order: pointer move, left press, left release, other buttons, wheel,
// keys. A press and release in the same frame therefore both count, and the release sees the focus
// the press has set.
void GUIManager::HandleInput(const ENG_Input& input, int x, int y, int layer)
{
    auto found = layers_.find(layer);
    if (found == layers_.end())
        return;
    // The walk is a copy: callbacks may add and remove elements meanwhile.
    // It visits the element drawn on top first, so a click hits what is seen.
    std::vector<GUIElement*> walk = TopFirst(layer, found->second);
    // Looks the layer up again after callbacks, because one that calls Shutdown clears layers_ and
    // leaves found dangling.
    auto current = [this, layer]() -> Layer* {
        auto it = layers_.find(layer);
        return it == layers_.end() ? nullptr : &it->second;
    };
    // A counter and not a flag, because a callback may start another walk; only the outermost one
    // may delete.
    ++dispatchDepth_;

    // Pointer moves: one element hovered at most, every element told.
    if (x != found->second.lastX || y != found->second.lastY) {
        bool taken = false;
        for (GUIElement* element : walk) {
            if (IsRemoved(element))
                continue;
            // The first visible element under the pointer gets 1 and those after it get 0, so of
            // two overlapping elements only the upper one is hovered.
            const bool hit = !taken && element->show && element->IsInside(x, y);
            taken = taken || hit;
            element->OnMouseOver(element, x, y, hit ? 1 : 0);
        }
        if (Layer* entry = current()) {
            entry->lastX = x;
            entry->lastY = y;
        }
    }

    // Left press: the element hit takes the focus.
    if (input.mouse[EngineMouse::Left].pressed) {
        GUIElement* hit = FirstHit(walk, x, y);
        if (hit)
            hit->OnMouseDown(hit, x, y);
        Layer* entry = current();
        // If the element removed itself in OnMouseDown, neither branch runs and the focus stays as
        // Remove left it. A click on the element already focused makes no SetFocus calls.
        if (entry && hit && !IsRemoved(hit)) {
            if (entry->focused != hit) {
                if (GUIElement* previous = entry->focused)
                    previous->SetFocus(false);
                if ((entry = current())) {
                    entry->focused = hit;
                    hit->SetFocus(true);
                }
            }
        } else if (entry && !hit) {
            // The focus is cleared before the old element is told, so GetFocus already gives null
            // inside its callback.
            GUIElement* previous = entry->focused;
            entry->focused = nullptr;
            if (previous)
                previous->SetFocus(false);
        }
    }

    // Left release: only the focused element hears of it, inside or not.
    if (input.mouse[EngineMouse::Left].released) {
        Layer* entry = current();
        if (entry && entry->focused) {
            GUIElement* focused = entry->focused;
            GUIElement* hit = FirstHit(walk, x, y);
            // The last argument tells whether the release hit the focused element. Pressing on ok
            // and releasing over cancel calls ok's OnMouseUp with cancel and 0.
            if (hit == focused) {
                focused->OnMouseUp(focused, x, y, 1);
            } else {
                // With nothing under the pointer, the last element in the layer's map is passed
                // instead of null.
                GUIElement* other = hit;
                if (!other && !entry->elements.empty())
                    other = entry->elements.rbegin()->second;
                focused->OnMouseUp(other, x, y, 0);
            }
        }
    }

    // Right and middle buttons go to the element hit, focus aside.
    const ENG_Input::MouseButton& rightButton = input.mouse[EngineMouse::Right];
    const ENG_Input::MouseButton& middleButton = input.mouse[EngineMouse::Middle];
    if (rightButton.pressed)
        if (GUIElement* hit = FirstHit(walk, x, y))
            hit->OnRightMouseDown(hit, x, y);
    if (rightButton.released)
        if (GUIElement* hit = FirstHit(walk, x, y))
            hit->OnRightMouseUp(hit, x, y);
    if (middleButton.pressed)
        if (GUIElement* hit = FirstHit(walk, x, y))
            hit->OnMiddleMouseDown(hit, x, y);
    if (middleButton.released)
        if (GUIElement* hit = FirstHit(walk, x, y))
            hit->OnMiddleMouseUp(hit, x, y);

    // The wheel: record 3 is a step up (+1), record 4 a step down (-1).
    // Wheel down (record 4) moves on (+1), wheel up (record 3) goes back
    // (-1): wheel up shows a list's earlier rows.
    if (input.mouse[EngineMouse::WheelDown].pressed)
        if (GUIElement* hit = FirstHit(walk, x, y))
            hit->OnMouseWheel(hit, x, y, +1);
    if (input.mouse[EngineMouse::WheelUp].pressed)
        if (GUIElement* hit = FirstHit(walk, x, y))
            hit->OnMouseWheel(hit, x, y, -1);

    // Keys: the lowest code pressed and the lowest released this frame.
    if (Layer* entry = current(); entry && entry->focused) {
        const int ctrl = SideOf(input, EngineKey::LeftCtrl, EngineKey::RightCtrl);
        const int alt = SideOf(input, EngineKey::LeftAlt, EngineKey::RightAlt);
        // CapsLock adds 4 to the side: left Shift alone gives 1, CapsLock alone 4, and right Shift
        // with CapsLock 6.
        const int shift = SideOf(input, EngineKey::LeftShift, EngineKey::RightShift)
            + (input.IsKeyDown(EngineKey::CapsLock) ? 4 : 0);
        const int down = LowestKey(input, true);
        if (down >= 0)
            entry->focused->OnKeyDown(entry->focused, down, ctrl, shift, alt);
        const int up = LowestKey(input, false);
        // OnKeyDown may have moved the focus or ended the layer, so the key release goes to
        // whichever element is focused now.
        entry = current();
        if (up >= 0 && entry && entry->focused)
            entry->focused->OnKeyUp(entry->focused, up, ctrl, shift, alt);
    }

    if (--dispatchDepth_ == 0)
        DeleteRemoved();
}

void GUIManager::RenderLayer14()
{
    auto found = layers_.find(kBoardLayer);
    if (found == layers_.end())
        return;
    std::vector<GUIElement*> walk = TopFirst(kBoardLayer, found->second);
    // As in the render layers: runs of pictures with the same texture and
    // state go to the driver as one draw, in this order.
    ENG_Render* render = renderer ? renderer : ENG_Render::Current();
    // Without a ready renderer gl is null; the elements are still rendered, only without batching.
    OpenGLRender* gl = render && render->IsReady() ? render->backEnd.get() : nullptr;
    if (gl)
        gl->BeginBatch();
    ++dispatchDepth_;
    // Walks the top-first list backwards, so the topmost element is drawn last and covers the
    // others.
    for (auto it = walk.rbegin(); it != walk.rend(); ++it)
        if (!IsRemoved(*it))
            (*it)->Render();
    if (gl)
        gl->EndBatch();
    if (--dispatchDepth_ == 0)
        DeleteRemoved();
}

void GUIManager::Shutdown()
{
    Rendering* rendering = Rendering::Peek();
    for (auto& [layer, entry] : layers_)
        for (auto& [name, element] : entry.elements) {
            if (rendering)
                rendering->Remove(element, layer);
            // When Shutdown is called from a callback, the running walk still holds these
            // pointers. They are parked, IsRemoved makes the walk skip them, and its end deletes
            // them.
            if (dispatchDepth_ > 0)
                removed_.push_back(element);
            else
                delete element;
        }
    layers_.clear();
    if (dispatchDepth_ == 0)
        DeleteRemoved();
}
