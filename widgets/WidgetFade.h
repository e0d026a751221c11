#pragma once

#include "widgets/WidgetBaseMap.h"

#include <cstdint>

// The window "Fade": a black cover over the whole board. A level change
// shows it: it fades in, and once it is fully black the board performs the
// level load; the board then hides it, it fades out, the board's level
// change block ends and the map preloader is asked for the maps around the
// requested level. While it shows it takes the mouse from the scene.
class WidgetFade : public WidgetBaseMap {
public:
    // Named "Fade", full screen, until the layout map places it.
    WidgetFade();

    // The whole board, whatever the layout says.
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    // Sets the board's level change block, then fades in.
    void OnShow() override;
    void OnHide() override;
    // The fade steps by the game clock: the cover takes its time whatever
    // the frame rate. The cover has no controls.
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // Fully black: the board performs the level load (as soon as its map
    // is ready).
    void OnFadeInFinished() override;
    // Fully clear: the block ends, the preloader prefetches, the heap gives
    // back what the last level freed, the window goes invisible.
    void OnFadeOutFinished() override;
    // While on screen: the board in black at the fade's alpha, then the
    // window's own map.
    void Render() override;

private:
    uint32_t lastTick_ = 0;
};

// The window "WidgetFly": a full-screen layer over which items fly to the
// inventory. It never takes the mouse and shows and hides without fading.
class WidgetFly : public WidgetBaseMap {
public:
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    bool HitTest(int /*mouseX*/, int /*mouseY*/) override { return false; }
};
