#pragma once

#include "widgets/WidgetBaseMap.h"

#include <cstdint>

// The window "Fade": a black cover over the whole board that fades in
// before a level change, has the board perform the change once it is fully
// black, and fades out again when the board asks it to hide. While it
// shows, the scene takes no mouse input (the board's fade input block).
class WidgetFade : public WidgetBaseMap {
public:
    WidgetFade();

    // The layout entry's fade time becomes the cover's.
    void ApplyLayout(WidgetLayout* entry, int windowLayer) override;

    // Starts fading in and sets the board's fade input block.
    void Show() override;
    // Starts fading out from where the cover is; a cover still fading in
    // never performs its level change.
    void Hide() override;
    void ShowNow() override;
    void HideNow() override;

    // Advances the fade by the game clock: fully black performs the board's
    // level load; fully clear clears the block, asks the map preloader to
    // prefetch around the requested level and hides the window.
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // The board viewport filled in black with the cover's alpha.
    void Render() override;

    enum class State { Hidden, FadingIn, Opaque, FadingOut };
    State state = State::Hidden;
    // 0 clear .. 255 black.
    float alpha = 0.0f;
    // Milliseconds of a whole fade: setting "DefaultFadeTime" (255).
    float fadeTime = 255.0f;

private:
    void StartFade(State next);
    void Finish();

    uint32_t lastTick_ = 0;
};
