#pragma once

#include "widgets/WidgetBaseMap.h"

#include <cstdint>
#include <string>

// The window "ShowSay": the speech line. It shows one text with a sound on
// the "Sound" channel and a voice on the "Voice" channel, and hides itself
// after "ShowSayHideDelay" ms (4000) of game time shown, or at once when it
// is clicked. A new line while one shows replaces text and sounds and
// starts the count again. The text shows in the map's text node whose name
// contains "ShowSay" (the last one); a map without one logs a warning and
// the line only plays its sounds.
class TextNode;

class WidgetShowSay : public WidgetBaseMap {
public:
    static constexpr const char* kHideTimer = "ShowSayHideTimer";

    // Reads "ShowSayHideDelay".
    WidgetShowSay();
    // Removes the hide timer.
    ~WidgetShowSay() override;

    // The base's Init; creates the hide timer (not started); finds the
    // text node.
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
    void ReleaseControls() override;

    // The hide timer stops; the window is asked to hide with its delay.
    void Close();

    uint32_t hideDelayMs = 4000;
    std::string textKey;
    std::wstring text;

private:
    TextNode* textNode_ = nullptr;
    bool warned_ = false;
};
