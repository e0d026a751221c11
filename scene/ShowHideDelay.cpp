/*
 * Drives delayed showing and hiding from three stopwatches. A request either acts at once or
 * starts its stopwatch, and repeated calls of UpdateDelays complete whatever has elapsed. A show
 * request leaves a pending hide running and the reverse, so both can be pending; when both have
 * elapsed in one update, the show fires first and the window ends hidden.
 */
#include "scene/ShowHideDelay.h"

#include "app/NextChange.h"

namespace {

// When a delay that runs is over (NextChange).
void ReportDelay(const TickTimer& timer, uint32_t delay)
{
    // The subtraction is signed and 64 bits wide, so a delay already exceeded gives a negative
    // remainder instead of wrapping to a huge wait.
    if (timer.started && !timer.paused)
        PassChanges().Within(int64_t(delay) - int64_t(timer.Elapsed()));
}

} // namespace

void ShowHideDelay::SetDelays(uint32_t show, uint32_t hide, uint32_t autoHide)
{
    showDelay = show;
    hideDelay = hide;
    autoHideDelay = autoHide;
    showDelayDefault = showDelayEnabled = show != 0;
    hideDelayDefault = hideDelayEnabled = hide != 0;
    autoHideEnabled = autoHide != 0;
}

bool ShowHideDelay::IsShowDelayOver() const { return showTimer.started && showTimer.Elapsed() >= showDelay; }

bool ShowHideDelay::IsHideDelayOver() const { return hideTimer.started && hideTimer.Elapsed() >= hideDelay; }

void ShowHideDelay::StartAutoHide()
{
    // A stopwatch already running is not restarted, so repeated show requests do not prolong the
    // time until the auto-hide.
    if (!autoHideTimer.started && autoHideEnabled && autoHideDelay != 0)
        autoHideTimer.Start();
}

bool ShowHideDelay::RequestShow(bool now)
{
    if (now) {
        if (showTimer.started) {
            showTimer.Stop();
            showDelayEnabled = showDelayDefault;
        }
    } else if (showTimer.started) {
        // While the show is pending, a further request only polls the stopwatch; it does not start
        // the wait again.
        if (!IsShowDelayOver())
            return false;
        showTimer.Stop();
        showDelayEnabled = showDelayDefault;
    } else if (showDelayEnabled && showDelay != 0) {
        showTimer.Start();
        if (!IsShowDelayOver())
            return false;
        showTimer.Stop();
        showDelayEnabled = showDelayDefault;
    }
    Show();
    StartAutoHide();
    return true;
}

void ShowHideDelay::HideAfterDelay()
{
    if (hideTimer.started) {
        if (!IsHideDelayOver())
            return;
        hideTimer.Stop();
        hideDelayEnabled = hideDelayDefault;
    } else if (hideDelayEnabled && hideDelay != 0) {
        hideTimer.Start();
        if (!IsHideDelayOver())
            return;
        hideTimer.Stop();
        hideDelayEnabled = hideDelayDefault;
    }
    autoHideTimer.Stop();
    Hide();
}

void ShowHideDelay::RequestHide(bool now)
{
    if (now) {
        if (hideTimer.started) {
            hideTimer.Stop();
            hideDelayEnabled = hideDelayDefault;
        }
        autoHideTimer.Stop();
        Hide();
        return;
    }
    HideAfterDelay();
}

bool ShowHideDelay::UpdateDelays()
{
    if (showTimer.started && showTimer.Elapsed() >= showDelay) {
        showTimer.Stop();
        showDelayEnabled = showDelayDefault;
        Show();
        StartAutoHide();
    }
    if (hideTimer.started && hideTimer.Elapsed() >= hideDelay) {
        hideTimer.Stop();
        hideDelayEnabled = hideDelayDefault;
        autoHideTimer.Stop();
        Hide();
    }
    // Reported after the show and hide steps, so a stopwatch that just fired is left out and an
    // auto-hide that just started is included.
    ReportDelay(showTimer, showDelay);
    ReportDelay(hideTimer, hideDelay);
    ReportDelay(autoHideTimer, autoHideDelay);
    if (autoHideTimer.started) {
        if (autoHideTimer.Elapsed() < autoHideDelay)
            return false;
        autoHideTimer.Stop();
        // With an auto-hide of 3000 ms and an enabled hide delay of 500 ms, the window hides about
        // 3500 ms after it was shown.
        HideAfterDelay();
    }
    return hideTimer.started ? false : showTimer.started != 0;
}
