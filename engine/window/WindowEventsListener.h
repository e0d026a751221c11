#pragma once

// What the window tells its owner (the engine object); the window calls these
// from inside ENG_Window::PumpMessages on the main thread.
class WindowEventsListener {
public:
    virtual ~WindowEventsListener() = default;
    virtual void OnActivate(bool active) = 0;
    virtual bool IsWindowActive() = 0;
    virtual void OnMinimize(bool minimised) = 0;
    virtual void OnClose() = 0;
    virtual void OnDragStart() = 0;
    virtual void OnDragEnd() = 0;
    virtual void OnMouseMove() = 0;
    // button 0 left, 1 right, 2 middle, 3 wheel up, 4 wheel down; down 1/0.
    virtual void OnMouseButton(int button, int down) = 0;
    // key: engine key code; state 2 down, 3 up.
    virtual void OnKey(int key, int state) = 0;
    virtual void OnToggleFullscreen() = 0;
    virtual void OnMouseWheel(bool up) = 0;
    // The drawable changed size (a window manager resized the window):
    // drawing and mouse mapping follow the new size in pixels.
    virtual void OnResize(int /*width*/, int /*height*/) {}
    virtual void PauseRequestA() = 0;
    virtual void PauseRequestB() = 0;
};
