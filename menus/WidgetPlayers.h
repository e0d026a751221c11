#pragma once

#include "widgets/WidgetDialog.h"

#include <memory>
#include <string>

class WidgetDialogBox;
class WidgetInputDialogBox;

namespace KTGUI {
class GUIListBox;
}

// The players window "WindowPlayers": the profiles by name ("ListBox") and,
// with setting "ShowPlayedTime", their play times ("ListBoxTime"). OK on
// another profile asks first, then saves the game being left, makes that
// profile current, loads its game and goes back to the main menu; New asks
// for a name (proposing "DefaultNewPlayerName" + n) and switches to the new
// profile at once; Delete asks first and refuses the current profile.
// "ButtonNew" is disabled while "PlayersMax" profiles exist. Escape closes
// the window once it is still.
//
// With no profile at all the window never appears: it opens the name
// dialog in first-profile mode and counts as shown, invisibly, until the
// dialog closes (with or without a name); then it hides, so that the main
// menu's message queue runs again. Hidden from outside meanwhile, it
// closes the dialog too.
class WidgetPlayers : public WidgetDialog {
public:
    WidgetPlayers() : WidgetDialog(std::string()) {}
    ~WidgetPlayers() override;

    void OnShow() override;
    // Also closes the first-profile name dialog.
    void OnHide() override;
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    bool OnEscape() override { return CloseOnEscape(); }
    void ReleaseControls() override;
    void OnAlphaChanged(int alpha) override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;

    void FillLists();
    void OnOk();
    void OnNew(bool firstProfile);
    // The name dialog, created and registered on first use (a first start
    // makes it during the loading screen, with the pictures of the windows
    // the start opens).
    WidgetInputDialogBox& NameDialog();
    void OnNameEntered(bool firstProfile);
    void OnDelete();
    void ChangePlayer(const std::wstring& playerName);

    // Owned by the toolkit; null when the map lacks them.
    KTGUI::GUIListBox* namesList = nullptr;
    KTGUI::GUIListBox* timesList = nullptr;
    KTGUI::GUIElement* buttonNew = nullptr;
    std::shared_ptr<WidgetDialogBox> changeBox;
    std::shared_ptr<WidgetDialogBox> deleteBox;
    std::shared_ptr<WidgetDialogBox> deleteErrorBox;
    std::shared_ptr<WidgetDialogBox> newErrorBox;
    std::shared_ptr<WidgetInputDialogBox> nameDialog;
    std::wstring lastSelected;
    // Shown without being drawn while the first name is asked for.
    bool invisible = false;

private:
    // The box, created on first use with the header and registered.
    WidgetDialogBox& Box(std::shared_ptr<WidgetDialogBox>& box, const std::string& header, int type);
    // The selected name of the names list, or empty.
    std::wstring SelectedName() const;
    void OnNameDialogClosed();
};
