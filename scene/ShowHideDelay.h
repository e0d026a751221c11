#pragma once

#include "engine/TickTimer.h"

#include <cstdint>

// Showing and hiding of a window (or zoom zone) on request: at once, or
// after the owner's show or hide delay, with an optional auto-hide after
// the window has shown. Each delay is enabled by default when it is not 0
// (SetDelays); a caller may switch the current enable off for one
// transition, which returns to the default once the transition completes or
// is cancelled. The stopwatches run on the platform tick.
class ShowHideDelay {
public:
    virtual ~ShowHideDelay() = default;

    // The shown-request flag, then the owner's handler.
    virtual void Show()
    {
        shownRequest = true;
        OnShow();
    }
    virtual void Hide()
    {
        shownRequest = false;
        OnHide();
    }
    virtual void OnShow() {}
    virtual void OnHide() {}

    // Delays in milliseconds; each enable (default and current) is
    // delay != 0.
    void SetDelays(uint32_t show, uint32_t hide, uint32_t autoHide);

    // now: shows at once, cancelling a pending delayed show. Otherwise
    // waits for the show delay when it is enabled: false while it has not
    // elapsed. Once shown, the auto-hide stopwatch starts when enabled.
    bool RequestShow(bool now);
    // now, or no hide delay enabled: hides at once (a pending delayed hide
    // is cancelled). Otherwise the hide waits for the hide delay. Either way
    // a running auto-hide is cancelled when the hide happens.
    void RequestHide(bool now);
    // The per-frame step: fires an elapsed show, then hide, then auto-hide
    // (which goes through the hide delay). True while a show is pending and
    // no hide is.
    bool UpdateDelays();
    // False when that stopwatch is not started.
    bool IsShowDelayOver() const;
    bool IsHideDelayOver() const;
    bool HasPendingDelay() const { return showTimer.started || hideTimer.started || autoHideTimer.started; }

    bool shownRequest = false;
    bool showDelayDefault = false;
    bool hideDelayDefault = false;
    bool showDelayEnabled = false;
    bool hideDelayEnabled = false;
    bool autoHideEnabled = false;
    TickTimer hideTimer;
    TickTimer showTimer;
    TickTimer autoHideTimer;
    uint32_t hideDelay = 0;
    uint32_t autoHideDelay = 0;
    uint32_t showDelay = 0;

private:
    void StartAutoHide();
    // The hide request from its delay step on.
    void HideAfterDelay();
};
