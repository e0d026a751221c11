#pragma once

#include "widgets/WidgetBase.h"

#include <cstdint>
#include <string>

// The window "ShowSay": the speech line. It shows one text with a sound on
// the "Sound" channel and a voice on the "Voice" channel, and hides itself
// after "ShowSayHideDelay" ms (4000) of game time shown, or at once when it
// is clicked. A new line while one shows replaces text and sounds and
// starts the count again.
class WidgetShowSay : public WidgetBase {
public:
    static constexpr const char* kHideTimer = "ShowSayHideTimer";

    // Reads "ShowSayHideDelay".
    WidgetShowSay();
    // Removes the hide timer.
    ~WidgetShowSay() override;

    // The window's rectangle and layer; creates the hide timer (not
    // started).
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;

    // The text of the key in the table ("Any": a random id of the table; a
    // key without text shows itself); then the sound and the voice: one not
    // playing now starts without restart, one playing starts again from its
    // beginning ("none" names no sound).
    void ShowText(const std::string& textKey, const std::string& sound, const std::string& voice, int table);

    // Restarts the hide timer from 0, then shows.
    void OnShow() override;
    // A left press on the line hides it; else, while shown, the hide timer
    // (started on the first frame it is found stopped) hides it once it
    // reached the delay.
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // The text over the board in the speech-line font.
    void Render() override;

    // The hide timer stops; the window is asked to hide with its delay.
    void Close();

    uint32_t hideDelayMs = 4000;
    std::string textKey;
    std::wstring text;
    std::string fontName = "ShowSayFont";
};
