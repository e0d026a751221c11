#pragma once

#include "widgets/WidgetDialog.h"

#include <functional>
#include <memory>
#include <string>

class InventoryMap;
struct WidgetLayout;

// The generic message box: a header, one message and either an OK button
// (a notice) or Yes and No buttons (a question), with an action run when
// the player confirms. Its owners hold it by shared pointer; confirming or
// closing hides it, nothing deletes it but its owner.
//
// The message is the interface text of the message key (the key itself
// without one) with every "%s" replaced, in one pass, by the message text.
// Escape closes the box (without the action) once it has faded in.
class WidgetDialogBox : public WidgetDialog, public std::enable_shared_from_this<WidgetDialogBox> {
public:
    enum Type { kOk = 0, kYesNo = 1 };

    // A box laid out on the window manager's next number (see the
    // constructor) and registered there.
    static std::shared_ptr<WidgetDialogBox> Create(const std::string& headerKey, int type, WidgetLayout* layout);

    // With the layout entry (the GUI layout map's "WidgetDialogBox") the
    // box takes it on the window manager's next number; without one it is
    // full screen on that layer, named after the number. Then it is hidden
    // and modal.
    WidgetDialogBox(const std::string& headerKey, int type, WidgetLayout* layout);

    // The dialog's Init; the buttons "ButtonOk" (type 0), "ButtonYes" and
    // "ButtonNo" (type 1); the message in the control "TextMessage"; the
    // map node "LoginField" hidden.
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    // The message of the key with the text for "%s".
    void SetTexts(const std::string& key, const std::wstring& text);
    // SetTexts, the action kept, a show request with the show delay.
    void ShowDialog(const std::string& key, const std::wstring& text, std::function<void()> confirm);
    // While it is shown the box has Escape, also while it fades in (when
    // the key does nothing); once still, Escape closes it.
    bool OnEscape() override { return CloseOnEscape(); }
    // Runs the action (when one was given), then hides the box.
    virtual void OnConfirm();
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void ReleaseControls() override;
    void OnFadeStep() override;

    // Lays the box out again on the window manager's next number and
    // registers it there, so that it is drawn over every other window.
    // Call it outside the window pass.
    void MoveToTop();

    // The message of a box: the interface text of the key (the key itself
    // without one) with each "%s" replaced by the text; the text is not
    // searched again.
    static std::wstring BuildMessage(const std::string& key, const std::wstring& text);

    // A GUI layout map whose "WidgetDialogBox" entry lays boxes out (tests);
    // without one the in-game container's entry counts.
    static inline InventoryMap* layoutMap = nullptr;
    // That entry, or null.
    static WidgetLayout* SharedLayout();

    int type = kOk;
    std::string headerKey;
    std::string messageKey = "none";
    std::wstring messageText;
    std::wstring message;
    // Owned by the toolkit.
    KTGUI::GUIText* messageElement = nullptr;
    std::function<void()> confirmAction;
    WidgetLayout* boxLayout = nullptr;

private:
    // The layout (or the full screen) on the layer; hidden and modal.
    void LayOut(int windowLayer);
};
