#pragma once

#include "widgets/WidgetDialog.h"

#include <string>

// "WindowRateIt": asks the player to rate the game. It shows only with
// "RateItWidgetEnabled" set and while the current profile has not rated.
// Yes (or Enter) marks the profile as having rated and writes the players
// file, minimises the game window and opens "UrlRate" in the browser; No
// (or Escape) closes it. The message "WindowRateItMessage" may name the
// game as "{projectname}".
class WidgetRateIt : public WidgetDialog {
public:
    WidgetRateIt() : WidgetDialog(std::string()) {}

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnShow() override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void ReleaseControls() override;
    void OnFadeStep() override;
    void OnConfirmKey() override { OnYes(); }
    bool OnEscape() override { return CloseOnEscape(); }

    void OnYes();
    // The setting is on and the current profile (if any) has not rated.
    static bool IsWanted();

    // Owned by the toolkit.
    KTGUI::GUIText* message = nullptr;
};
