/*
 * Ties the game's pause state to the visibility of a menu window. OnShow pauses the game and
 * OnHide resumes it, unless unpauseOnHide was cleared because the main menu takes over. Update
 * keeps the active item reset and ends the frame in which Escape is ignored.
 */
#include "menus/WidgetPauseMenu.h"

#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIElement.h"
#include "quest/QUItemManager.h"
#include "scene/GameBoard.h"
#include "widgets/PausePort.h"
#include "widgets/BaseGUI.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

WidgetPauseMenu::WidgetPauseMenu() : WidgetDialog(std::string())
{
    menuFlag = true;
    dropItemWhenShown = true;
}

void WidgetPauseMenu::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    // A button already among the elements is kept, so no second one of the same name is created.
    for (const char* control : { "ButtonContinue", "ButtonOptions", "ButtonMainMenu" })
        if (std::none_of(elements.begin(), elements.end(), [&](const KTGUI::GUIElement* e) { return e->name == control; }))
            CreateButton(control);
}

void WidgetPauseMenu::OnShow()
{
    WidgetDialog::OnShow();
    justShown = true;
    GameBoard* board = GameBoard::Peek();
    if (!board)
        return;
    board->limiter.pauseWindowName = "WindowPauseMenu";
    // Before the first level there is nothing to pause.
    PausePort* pause = PausePort::Installed();
    // A game that is already paused is not paused a second time.
    if (pause && !board->IsPaused() && !board->IsEnteringLevel())
        pause->PauseGame(true);
}

void WidgetPauseMenu::OnHide()
{
    GameBoard* board = GameBoard::Peek();
    if (board) {
        board->limiter.pauseWindowName.clear();
        PausePort* pause = PausePort::Installed();
        if (pause && unpauseOnHide)
            pause->UnPauseGame(true);
    }
    // Set again after each hide, so a switch to the main menu suppresses the resume for that one
    // hide.
    unpauseOnHide = true;
    WidgetDialog::OnHide();
}

void WidgetPauseMenu::Update(int mouseX, int mouseY, bool mouseFree)
{
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->ResetActiveItem(true);
    WidgetDialog::Update(mouseX, mouseY, mouseFree);
    // Cleared after the first update, from when on Escape can close the menu.
    justShown = false;
}

bool WidgetPauseMenu::OnEscape()
{
    if (!shown)
        return false;
    if (!justShown && !IsAnimating())
        OnCloseButton(nullptr, 0, 0, 0);
    return true;
}

void WidgetPauseMenu::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    const std::string control = element ? element->name : std::string();
    WidgetManager* windows = WidgetManager::Peek();
    if (control == "ButtonContinue") {
        OnCloseButton(element, x, y, button);
    } else if (control == "ButtonOptions") {
        if (windows)
            windows->ShowWidget("WindowOptions", false);
    } else if (control == "ButtonMainMenu") {
        // Must come before the hide request, because OnHide reads the flag.
        unpauseOnHide = false;
        RequestHide(false);
        if (windows)
            windows->ShowWidget("MainMenu", false);
    } else {
        WidgetDialog::OnControlClick(element, x, y, button);
    }
}
