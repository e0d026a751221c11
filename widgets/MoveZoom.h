#pragma once

// The visual part of a window (or zoom zone): placement, scale and the
// visible and active flags.
class MoveZoom {
public:
    virtual ~MoveZoom() = default;

    // Sets the visible and active flags, then tells the owner.
    void SetVisible(bool visible)
    {
        isVisible = visible;
        isActive = visible;
        OnVisibilityChanged();
    }
    virtual void OnVisibilityChanged() {}

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool isVisible = false;
    bool isActive = false;
};
