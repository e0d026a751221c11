#pragma once

#include "widgets/MoveZoom.h"
#include "widgets/ShowHideDelay.h"

#include <string>

// A GUI window as the window manager holds it: name, number, the shown
// flag that callers read, and its show/hide and visual parts.
class WidgetBase : public ShowHideDelay, public MoveZoom {
public:
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
    {
        x = left;
        y = top;
        width = w;
        height = h;
        layer = windowLayer;
        name = windowName;
    }
    void Show() override
    {
        shown = true;
        SetVisible(true);
    }
    void Hide() override
    {
        shown = false;
        SetVisible(false);
    }
    // At once, without fade or delays.
    virtual void ShowNow()
    {
        shown = true;
        SetVisible(true);
    }
    virtual void HideNow()
    {
        shown = false;
        SetVisible(false);
    }
    void SetScale(float x, float y)
    {
        scaleX = x;
        scaleY = y;
    }

    // The window's per-frame step while it is visible, with the mouse in
    // board offset pixels.
    virtual void Update(int /*mouseX*/, int /*mouseY*/) {}
    // Whether the window takes the mouse at that point (board offset
    // pixels). A window without controls takes none.
    virtual bool HitTest(int /*mouseX*/, int /*mouseY*/) { return false; }
    // Draws the window (only called while it is visible).
    void Render() override {}

    std::string name;
    int layer = 0;
    int number = 0; // given by the window manager
    bool shown = false;
    bool enabled = false;
    bool modal = false;
};
