#pragma once

#include "scene/MoveZoom.h"
#include "scene/ShowHideDelay.h"

#include <string>

// A GUI window: shown and hidden on request (ShowHideDelay), placed,
// animated and drawn on its own render layer (MoveZoom), with a name, an
// enabled flag (a disabled window is drawn but gets neither updates nor the
// mouse), a modal flag and the shown flag.
//
// Three flags tell a window's visibility apart during transitions:
// shownRequest (the last request was a show), isVisible (drawn and hit
// tested) and shown (shown and not fading out). A window fading out after a
// hide has shownRequest and shown clear and isVisible set until the fade
// ends.
class WidgetBase : public ShowHideDelay, public MoveZoom {
public:
    WidgetBase() = default;
    ~WidgetBase() override;
    WidgetBase(const WidgetBase&) = delete;
    WidgetBase& operator=(const WidgetBase&) = delete;

    // The design rectangle and render layer, and the name.
    virtual void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName);
    // The per-frame step while visible and enabled, with the mouse in board
    // pixels; mouseFree: the mouse is over this window and no newer window
    // took it.
    virtual void Update(int mouseX, int mouseY, bool mouseFree);
    // Clears the visible flag as a hide does.
    virtual void ResetVisibility() { SetVisible(false); }
    // Whether windows older than this one still get their update while a
    // modal window is shown.
    virtual bool AllowsModalUpdate() const { return true; }
    virtual bool IsModal() const { return modal; }
    virtual void UpdateModalFlag() {}
    // The Escape key, offered to the newest shown window first
    // (WidgetManager::HandleEscape). A window that answers the key as it
    // stands acts on it (or, while it may not, e.g. fading in, ignores it)
    // and answers true: older windows and the game's own use of the key
    // (the pause window) then leave it alone. False lets the key go on.
    virtual bool OnEscape() { return false; }
    // Visible and the board point inside the screen rectangle (edges
    // included).
    virtual bool HitTest(int mouseX, int mouseY);

    // Rebuilds the window from its map file (map-built windows).
    virtual void Reload() {}

    // Shows or hides at once, without delays.
    virtual void ShowNow() { RequestShow(true); }
    virtual void HideNow() { RequestHide(true); }

    // A plain window keeps its shown flag with the visible flag.
    void OnShow() override
    {
        SetVisible(true);
        shown = true;
    }
    void OnHide() override
    {
        shown = false;
        SetVisible(false);
    }

    int GetLayer() const override { return layer; }
    virtual void SetLayer(int newLayer) { layer = newLayer; }
    // The visible flag and the shown-request flag follow each other.
    void OnVisibilityChanged(bool visible) override { shownRequest = visible; }

    int layer = 0;
    bool enabled = true;
    bool modal = false;
    std::string name;
    bool shown = false;
    // Gets the mouse while quest effects block it.
    bool activeWhenMouseBlocked = false;
};
