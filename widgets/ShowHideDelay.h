#pragma once

// Showing and hiding of a window (or zoom zone) on request: at once, or
// after the owner's show or hide delay when one is enabled. No delay is
// enabled yet, so every request acts at once.
class ShowHideDelay {
public:
    virtual ~ShowHideDelay() = default;

    // The owner's show and hide handlers.
    virtual void Show() = 0;
    virtual void Hide() = 0;

    void RequestShow(bool /*now*/) { Show(); }
    void RequestHide(bool /*now*/) { Hide(); }
};
