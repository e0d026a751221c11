#pragma once

#include "app/SingletonTemplate.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class WidgetBase;

// The registry of GUI windows. Each registration gets the next number,
// which is also the window's render layer: windows are drawn from the
// oldest registration to the newest (a later one on top) and get the mouse
// and their update from the newest to the oldest. Numbers start at the
// first window number and are never reused; a number beyond the last render
// layer is refused.
//
// The manager refers to windows and never deletes one: their owners remove
// them from here before deleting them. Windows may be registered or removed
// while the update pass runs (a click opens a box, a box closes another):
// the pass walks a snapshot of the numbers and skips those gone meanwhile;
// windows registered during the pass take part from the next frame.
class WidgetManager : public PublishedInstance<WidgetManager> {
public:
    // The highest render layer a window may draw on.
    static constexpr int kLastLayer = 127;

    // The number the first window gets; the next number starts there too.
    void SetWindowNumbers(int first)
    {
        firstNumber = first;
        nextNumber = first;
    }
    // Registers the window under the next number (null: nothing); a window
    // whose board scale differs from the global scale takes it. False, with
    // a warning, when no render layer is left.
    bool AddWidget(WidgetBase* window);
    // Forgets the oldest registration of the window (its owner deletes it).
    void RemoveWidget(WidgetBase* window);
    // The oldest registered window of exactly that name, or null.
    WidgetBase* FindWidget(const std::string& name) const;
    // now: shown at once at full alpha and drawn into the frame being
    // built; otherwise a show request that honours the show delay. False
    // when there is no such window.
    bool ShowWidget(const std::string& name, bool now);
    // A hide request that honours the hide delay (a pending auto-hide is
    // cancelled); nothing when there is no such window.
    void HideWidget(const std::string& name);
    // Every visible window, oldest first, gets a hide request.
    void HideAll();
    // Reloads "Ingame" first, then every other window from its map, hiding
    // a shown one first and showing it again at once afterwards.
    void ReloadAll();

    // The per-frame step with the mouse in board pixels: the delay step,
    // then the input and update pass from the newest window to the oldest.
    // True when the mouse is over a window or was taken by one.
    bool Update(int mouseX, int mouseY);
    // The Escape key of this frame, before the windows' updates: offered
    // (WidgetBase::OnEscape) to every visible, enabled window from the
    // newest to the oldest until one answers it; a modal window that does
    // not answer it takes the key all the same, so nothing under it (nor
    // the pause window) reacts. True when a window took the key.
    bool HandleEscape();
    // Draws every visible window, oldest registration first; `beneathModal`
    // (when given) runs right before the first visible modal window, or after
    // the last window when none is shown.
    void Render(const std::function<void()>& beneathModal = {});
    // Stores the global window scale and gives it to every window whose
    // board scale differs.
    void SetScale(float x, float y);

    // The registered windows, oldest first.
    std::vector<WidgetBase*> Widgets() const;
    // The registration number of the window, -1 when it is not registered.
    int NumberOf(const WidgetBase* window) const;

    int firstNumber = 0;
    int nextNumber = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;

private:
    std::vector<int> SnapshotNumbers() const;
    WidgetBase* At(int number) const;

    // By number (registrations usually come in rising order, so a new
    // one goes at the end). Walked and searched each frame, it is kept in
    // one block.
    std::vector<std::pair<int, WidgetBase*>> registry_;
};

// The published window manager's answers to the scene's ports, which the
// game installs: whether a window of that name exists and shows
// (FPSRate_::SetWindowShownPort; also the game's own question), and the
// windows scaled with the board (BoardView::SetWindowScalePort). Without a
// window manager no window shows and nothing is scaled.
bool WindowShown(const std::string& name);
void ScaleWindows(float x, float y);
