#pragma once

#include "widgets/WidgetDialog.h"

#include <string>

class WidgetBase;

// The main menu "MainMenu": greets the current player ("TextGreetings",
// its text with "%s" for the name), leads to the other menu windows and to
// the game ("ButtonPlay"), and asks before leaving ("ButtonExit" and
// Escape). While it is shown the game and its music are paused, the "Menu"
// sound loops (faded in and out over 1000 ms) and the click penalty is
// suspended. With no profile at all it opens the players window. It also
// lets the message queue run whenever the players window is not shown.
class WidgetMainMenu : public WidgetDialog {
public:
    WidgetMainMenu() : WidgetDialog(std::string()) {}

    void OnShow() override;
    void OnHide() override;
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // Escape asks the exit question, unless the menu fades in or out.
    bool OnEscape() override;
    void OnFadeStep() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;

    void RefreshGreeting();
    // Back to the main game, the difficulty asked for when none is chosen,
    // the menu closed as soon as nothing waits to be shown.
    void Play();
    void OpenPlayers();
    void PollPublisher();

    // The greeting template with every "%s" replaced by the name, in one
    // pass (the name is never read as a pattern).
    static std::wstring Greeting(const std::wstring& pattern, const std::wstring& name);

    std::string playersWindow;
    float menuMusicVolume = 0.75f;
    bool inGameWidgetsShown = false;
    bool playRequested = false;
    // Play asked the difficulty question: closed without a choice, it
    // cancels the play.
    bool difficultyAsked = false;
    bool wasShown = false;
};
