#pragma once

#include "widgets/WidgetDialogBox.h"

#include <functional>
#include <memory>
#include <string>

namespace KTGUI {
class GUIEdit;
}

// The name dialog: a Yes/No message box with a one-line field (the control
// "LoginField") for the name of a new profile. It proposes a name; the first
// key typed replaces it (moving the caret or Enter keeps it); the keyboard
// gives letters and digits only, at most 9 of them; Ctrl+V and Shift+Insert
// paste the clipboard, cleaned of control characters and non-characters,
// trimmed and cut to 9. Yes is disabled while the field is empty. Yes and
// Enter refuse an empty name (H + "ErrorMessage") and the exact name of an
// existing profile (H + "PlayerExists") with an error box of its own
// (header H + "ErrorHeader"), H being the header id; otherwise the owner's
// action runs and the dialog hides. In first-profile mode No, which could
// do nothing, is disabled and hidden, and Yes stands alone in the middle;
// Escape still closes it.
class WidgetInputDialogBox : public WidgetDialogBox {
public:
    // Built on the shared message-box layout and registered with the window
    // manager.
    static std::shared_ptr<WidgetInputDialogBox> Create(const std::string& headerKey, WidgetLayout* layout);

    WidgetInputDialogBox(const std::string& headerKey, WidgetLayout* layout);

    // Builds and registers the field from "LoginField" (window name +
    // "EnterName"), bound to OnFieldKey; nothing without the control.
    void CreateField();
    void SetFirstProfileMode(bool on);
    std::wstring GetText() const;
    void SetText(const std::wstring& text);
    void UpdateYesButton();
    // The error box with the message H + suffix.
    void ShowError(const std::string& suffix);
    // Runs after the field has taken a key: Yes follows the text, the paste
    // keys paste, and the first other key replaces the proposal.
    void OnFieldKey(int key, int ctrl, int shift);
    // The field's text replaced by the cleaned clipboard text.
    void Paste(const std::wstring& clipboard);

    void OnShow() override;
    void OnHide() override;
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    void ReleaseControls() override;
    void OnConfirm() override;
    // The field fades with the window.
    void OnAlphaChanged(int alpha) override;

    // Owned by the toolkit; null without "LoginField".
    KTGUI::GUIEdit* field = nullptr;
    std::shared_ptr<WidgetDialogBox> errorBox;
    bool firstProfile = false;
    // How far Yes is moved from its place while it stands alone.
    int yesShift = 0;
    bool caretToEndPending = true;
    bool replaceOnFirstKey = true;
    std::string inputHeaderKey;
    // Runs whenever the dialog has hidden, with or without a name (the
    // players window, invisible on a first start, hides with it).
    std::function<void()> closedAction;
};
