#pragma once

#include "widgets/WidgetDialog.h"

// The in-game menu "WindowPauseMenu": pauses the game while it is open
// (not before the first level has been entered) and offers "ButtonContinue"
// (or Escape once the window stands still), "ButtonOptions" (the options
// window above it) and "ButtonMainMenu" (the main menu, the game staying
// paused under it). The item in hand is dropped while it is open.
class WidgetPauseMenu : public WidgetDialog {
public:
    WidgetPauseMenu();

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnShow() override;
    void OnHide() override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // Escape, once the menu stands still, continues the game.
    bool OnEscape() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;

    // False until the first hide after the layout was applied, and while
    // the main menu takes over.
    bool unpauseOnHide = false;
    // The Escape that opened the menu does not close it in the same frame.
    bool justShown = false;
};
