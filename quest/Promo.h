#pragma once

#include "app/SingletonTemplate.h"

#include <string>

// The promotion overlay hook. Every operation is empty and nothing sets the
// enabled flag, so the callers (the loading screen, the board, the link
// service, the scores, the main menu) skip it; Update tests the flag
// itself and Init is called without a test.
class Promo : public PublishedInstance<Promo> {
public:
    Promo() = default;
    virtual ~Promo() = default;
    virtual int GetOffsetX() { return 0; }
    virtual int GetOffsetY() { return 0; }
    virtual void Show() {}
    virtual void Hide() {}
    virtual bool IsLoaded() { return false; }
    virtual bool IsVisible() { return false; }
    virtual bool IsBlocking() { return false; }
    virtual bool IsFinished() { return false; }
    virtual void SetAlpha(float /*alpha*/) {}
    virtual void Init() {}
    virtual void Render() {}
    virtual void Tick() {}
    virtual void SetPaused(bool /*paused*/) {}
    virtual void SetState(int /*state*/) {}
    virtual void OnMouseUp(int /*x*/, int /*y*/) {}
    virtual void OnMouseDown(int /*x*/, int /*y*/) {}
    virtual void OnMouseMove(int /*x*/, int /*y*/) {}
    virtual void OnScoreChanged(int /*value*/) {}
    virtual void OnOpenURL(const std::string& /*url*/) {}

    // The overlay's frame step and its mouse, only when enabled.
    void Update()
    {
        if (!enabled)
            return;
        Tick();
    }
    bool IsEnabled() const { return enabled; }

    int state = 3;
    bool pausedCache = false;
    bool enabled = false;
    int value = 0;
};
