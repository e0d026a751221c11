#pragma once

#include "widgets/WidgetDialog.h"

#include <string>
#include <vector>

// Which scroll arrows of a list show: Up once the list is scrolled, Down
// while rows below the box remain. A row pitch (item height plus spacing)
// of 0 or less measures nothing: Down stays hidden.
struct ListArrows {
    bool up = false;
    bool down = false;
};
ListArrows ComputeListArrows(int firstVisible, int itemCount, int boxHeight, int itemHeight, int spacing);

// The text of a letter: the key's game text, else the first table that
// holds it, else the key itself.
std::wstring LetterText(const std::string& key);

// "WindowLetters": the diary's pages as a scrolling list ("ListBox" with
// "Up" and "Down"), rebuilt at every show. Locked pages are listed as
// "MissingPage" while a player plays; clicking an unlocked one makes it the
// diary's active page and opens the notepad on it, a locked one keeps the
// entry selected before. While shown it holds one unit of the game's
// suspension.
class WidgetListMenu : public WidgetDialog {
public:
    WidgetListMenu() : WidgetDialog(std::string()) {}

    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void OnShow() override;
    void OnHide() override;
    // Escape closes it once it is still.
    bool OnEscape() override { return CloseOnEscape(); }
    void OnFadeStep() override;
    void ReleaseControls() override;
    void Refresh() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;

    void OnUpClick();
    void OnDownClick();
    void OnListMouseDown();
    void OnListMouseUp();
    void UpdateArrows();

    KTGUI::GUIListBox* list = nullptr;
    KTGUI::GUIButtonEx* upButton = nullptr;
    KTGUI::GUIButtonEx* downButton = nullptr;
    KTGUI::GUIButtonEx* closeButton = nullptr;
    // The page id of each listed item.
    std::vector<std::string> pageIds;
    bool pendingClick = true;
    int selectionBefore = 0;
    std::string targetWindow = "WindowNotepad";
    // This window's unit of the suspension is held.
    bool suspended = false;
};
