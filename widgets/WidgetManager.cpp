#include "widgets/WidgetManager.h"

#include "app/SystemDebug.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/Input.h"
#include "widgets/BaseGUI.h"
#include "widgets/WidgetBase.h"

#include <algorithm>

namespace {

// The first entry of the registry whose number is not below `number`.
template <class Registry>
auto FindNumber(Registry& registry, int number)
{
    return std::lower_bound(registry.begin(), registry.end(), number,
        [](const std::pair<int, WidgetBase*>& entry, int wanted) { return entry.first < wanted; });
}

// A pointer position outside every window.
constexpr int kAway = -9999;

// Gives the window the global scale when its own differs (compared
// exactly), recomputing its geometry.
void ApplyScale(WidgetBase& window, float x, float y)
{
    if (window.scaleX == x && window.scaleY == y)
        return;
    window.scaleX = x;
    window.scaleY = y;
    window.UpdateGeometry();
}

} // namespace

bool WidgetManager::AddWidget(WidgetBase* window)
{
    if (!window)
        return false;
    if (nextNumber > kLastLayer) {
        LogWarning("Game: Widget manager: no render layer left for widget " + window->name);
        return false;
    }
    const int number = nextNumber++;
    auto at = FindNumber(registry_, number);
    if (at != registry_.end() && at->first == number)
        at->second = window; // numbers set back: the newer one holds it
    else
        registry_.insert(at, { number, window });
    ApplyScale(*window, scaleX, scaleY);
    return true;
}

void WidgetManager::RemoveWidget(WidgetBase* window)
{
    for (auto it = registry_.begin(); it != registry_.end(); ++it)
        if (it->second == window) {
            registry_.erase(it);
            return;
        }
}

WidgetBase* WidgetManager::FindWidget(const std::string& name) const
{
    for (const auto& [number, window] : registry_)
        if (window->name == name)
            return window;
    return nullptr;
}

bool WidgetManager::ShowWidget(const std::string& name, bool now)
{
    WidgetBase* window = FindWidget(name);
    if (!window)
        return false;
    if (now) {
        window->ShowNow();
        window->Render();
    } else {
        window->RequestShow(false);
    }
    return true;
}

void WidgetManager::HideWidget(const std::string& name)
{
    if (WidgetBase* window = FindWidget(name))
        window->RequestHide(false);
}

void WidgetManager::HideAll()
{
    for (int number : SnapshotNumbers()) {
        WidgetBase* window = At(number);
        if (!window || !window->isVisible)
            continue;
        // As a hide request, but a running auto-hide is left alone.
        TickTimer autoHide = window->autoHideTimer;
        window->RequestHide(false);
        if (window->hideTimer.started)
            window->autoHideTimer = autoHide;
    }
}

void WidgetManager::ReloadAll()
{
    WidgetBase* ingame = FindWidget("Ingame");
    if (ingame)
        ingame->Reload();
    for (int number : SnapshotNumbers()) {
        WidgetBase* window = At(number);
        if (!window || window == ingame)
            continue;
        bool wasShown = window->shown;
        if (wasShown) {
            window->hideTimer.Stop();
            window->hideDelayEnabled = window->hideDelayDefault;
            window->autoHideTimer.Stop();
            window->Hide();
        }
        window->Reload();
        if (wasShown)
            window->ShowNow();
    }
}

std::vector<int> WidgetManager::SnapshotNumbers() const
{
    std::vector<int> numbers;
    numbers.reserve(registry_.size());
    for (const auto& entry : registry_)
        numbers.push_back(entry.first);
    return numbers;
}

WidgetBase* WidgetManager::At(int number) const
{
    auto found = FindNumber(registry_, number);
    return found == registry_.end() || found->first != number ? nullptr : found->second;
}

bool WidgetManager::Update(int mouseX, int mouseY)
{
    BaseGUI* gui = BaseGUI::Current();
    if (gui)
        gui->ApplyCursorKind(0);
    const bool blocked = gui && gui->mouseBlocked;
    CEngineLib* engine = CEngineLib::Peek();
    const ENG_Input* input = engine ? engine->input.get() : nullptr;
    const bool pressed = input && input->mouse[EngineMouse::Left].pressed;
    const bool released = input && input->mouse[EngineMouse::Left].released;

    // Newest first. A window registered during the pass takes part from the
    // next frame; one removed during the pass is skipped.
    std::vector<int> numbers = SnapshotNumbers();
    bool showPending = false;
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
        WidgetBase* window = At(*it);
        if (window && window->HasPendingDelay() && window->UpdateDelays())
            showPending = true;
    }

    bool taken = false;
    bool modalSeen = false;
    bool claimed = false;
    bool blockedCursorWanted = false;
    bool allowsModal = true;
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
        WidgetBase* window = At(*it);
        if (!window)
            continue;
        bool keep = false;
        if (window->isVisible && window->enabled) {
            const bool hit = window->HitTest(mouseX, mouseY);
            if (showPending && hit)
                continue;
            if (modalSeen && window->shownRequest) {
                // Frozen under a modal window: the mouse has left it, so that
                // nothing of it stays lit or hovered under that window.
                keep = false;
                if (GUIManager* toolkit = GUIManager::Peek())
                    toolkit->HandleInput(ENG_Input(), kAway, kAway, window->layer);
            } else {
                bool free = hit && !taken;
                if (blocked) {
                    if (!claimed && free) {
                        blockedCursorWanted = !window->activeWhenMouseBlocked;
                        if (window->activeWhenMouseBlocked) {
                            gui->blockedCursor = false;
                            claimed = true;
                        }
                    }
                    free = free && window->activeWhenMouseBlocked;
                }
                if (allowsModal || !window->IsModal())
                    window->Update(mouseX, mouseY, free);
                // The update may have removed the window.
                if (At(*it) != window)
                    continue;
                allowsModal = window->AllowsModalUpdate();
                keep = window->shown && (free || !window->HitTest(mouseX, mouseY));
            }
            taken = taken || hit;
            if (hit && pressed) {
                taken = true;
                break;
            }
            if (window->IsModal()) {
                taken = true;
                modalSeen = true;
            }
            if (keep)
                continue;
        }
        if (released)
            if (GUIManager* toolkit = GUIManager::Peek(); toolkit && input)
                toolkit->HandleInput(*input, kAway, kAway, window->layer);
    }
    if (blockedCursorWanted && blocked)
        gui->ShowBlockedCursor();
    return taken;
}

bool WidgetManager::HandleEscape()
{
    // A window may hide or open others as it answers: the walk goes over a
    // snapshot and ends with the first answer.
    const std::vector<int> numbers = SnapshotNumbers();
    for (auto it = numbers.rbegin(); it != numbers.rend(); ++it) {
        WidgetBase* window = At(*it);
        if (!window || !window->isVisible || !window->enabled)
            continue;
        // Nothing under a modal window reacts: one that does not close on
        // the key keeps it from the windows under it and from the pause
        // window.
        if (window->OnEscape() || window->IsModal())
            return true;
    }
    return false;
}

void WidgetManager::Render(const std::function<void()>& beneathModal)
{
    bool beneathDrawn = !beneathModal;
    for (int number : SnapshotNumbers()) {
        WidgetBase* window = At(number);
        if (!window || !window->isVisible)
            continue;
        if (!beneathDrawn && window->IsModal()) {
            beneathModal();
            beneathDrawn = true;
        }
        window->Render();
    }
    if (!beneathDrawn)
        beneathModal();
}

void WidgetManager::SetScale(float x, float y)
{
    scaleX = x;
    scaleY = y;
    // Over a snapshot: a window laid out again may register or remove
    // windows (one removed meanwhile is skipped).
    for (int number : SnapshotNumbers())
        if (WidgetBase* window = At(number))
            ApplyScale(*window, x, y);
}

std::vector<WidgetBase*> WidgetManager::Widgets() const
{
    std::vector<WidgetBase*> windows;
    for (const auto& entry : registry_)
        windows.push_back(entry.second);
    return windows;
}

int WidgetManager::NumberOf(const WidgetBase* window) const
{
    for (const auto& [number, registered] : registry_)
        if (registered == window)
            return number;
    return -1;
}

bool WindowShown(const std::string& name)
{
    WidgetManager* windows = WidgetManager::Peek();
    WidgetBase* window = windows ? windows->FindWidget(name) : nullptr;
    return window && window->shown;
}

void ScaleWindows(float x, float y)
{
    if (WidgetManager* windows = WidgetManager::Peek())
        windows->SetScale(x, y);
}
