/*
 * Adds a text field to a yes/no message box and lets a name through only if it is neither blank
 * nor taken. Keys reach OnFieldKey after the field has handled them. OnShow arms two flags:
 * replaceOnFirstKey, used up by the first key or paste, and caretToEndPending, used up by an
 * Update once the window is still. The toolkit owns the field, so ReleaseControls only drops the
 * pointer and the next Init builds a new one.
 */
#include "menus/WidgetInputDialogBox.h"

#include "app/Platform.h"
#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/Input.h"
#include "engine/gui/GUIEdit.h"
#include "engine/gui/GUIElement.h"
#include "quest/PlayerNames.h"
#include "quest/UserPlayersManager.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace {

const ENG_Input* Input()
{
    CEngineLib* engine = CEngineLib::Peek();
    return engine ? engine->input.get() : nullptr;
}

bool KeyPressed(int key)
{
    const ENG_Input* input = Input();
    return input && input->IsKeyPressed(key);
}

// Gives 1 for the left Alt key, 2 for the right and 0 for neither; with both down the left one
// counts. OnFieldKey passes the value on when it repeats a key.
int AltSide()
{
    const ENG_Input* input = Input();
    if (!input)
        return 0;
    return input->IsKeyDown(EngineKey::LeftAlt) ? 1 : input->IsKeyDown(EngineKey::RightAlt) ? 2 : 0;
}

} // namespace

std::shared_ptr<WidgetInputDialogBox> WidgetInputDialogBox::Create(const std::string& headerKey, WidgetLayout* layout)
{
    auto dialog = std::make_shared<WidgetInputDialogBox>(headerKey, layout);
    WidgetManager::Instance()->AddWidget(dialog.get());
    return dialog;
}

WidgetInputDialogBox::WidgetInputDialogBox(const std::string& headerKey, WidgetLayout* layout)
    : WidgetDialogBox(headerKey, kYesNo, layout), inputHeaderKey(headerKey)
{
    // The box's own construction ran the base Init only.
    CreateField();
}

void WidgetInputDialogBox::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialogBox::Init(left, top, w, h, windowLayer, windowName);
    CreateField();
}

void WidgetInputDialogBox::CreateField()
{
    // Both the constructor and Init come here, so an existing field ends the call.
    if (field || !controlMap)
        return;
    field = CreateEdit("LoginField", "EnterName");
    if (!field)
        return;
    field->maxLength = int(playernames::kMaxLength);
    field->restricted = true;
    field->show = 1;
    field->alpha = 0;
    // The callback holds a plain this pointer, which is why ReleaseControls clears it before
    // letting the field go.
    field->keyDownCallback = [this](KTGUI::GUIElement*, int key, int ctrl, int shift) { OnFieldKey(key, ctrl, shift); };
}

void WidgetInputDialogBox::ReleaseControls()
{
    if (field) {
        // Out of the toolkit with the window's other controls.
        field->keyDownCallback = nullptr;
        field = nullptr;
    }
    WidgetDialogBox::ReleaseControls();
}

void WidgetInputDialogBox::SetFirstProfileMode(bool on)
{
    firstProfile = on;
    for (KTGUI::GUIElement* element : elements) {
        if (element->name == "ButtonNo") {
            element->enabled = !on;
            element->show = on ? 0 : 1;
        }
        if (element->name == "ButtonYes") {
            // The last shift is taken back first, so the new one is measured from the button's own
            // place and repeated calls do not add up. Width 400 and Yes at 60 to 160 (middle 110)
            // give a shift of 90, thus 150 to 250; switching the mode off returns it to 60 to 160.
            element->left -= yesShift;
            element->right -= yesShift;
            yesShift = on ? width / 2 - (element->left + element->right) / 2 : 0;
            element->left += yesShift;
            element->right += yesShift;
        }
    }
}

std::wstring WidgetInputDialogBox::GetText() const { return field ? field->GetText() : std::wstring(); }

void WidgetInputDialogBox::SetText(const std::wstring& text)
{
    if (field && field->GetText() != text)
        field->SetText(text);
}

void WidgetInputDialogBox::UpdateYesButton()
{
    // Only an empty text disables Yes; a blank name is left to OnConfirm.
    const bool filled = !GetText().empty();
    for (KTGUI::GUIElement* element : elements)
        if (element->name == "ButtonYes")
            element->enabled = filled;
}

void WidgetInputDialogBox::ShowError(const std::string& suffix)
{
    if (!errorBox) {
        errorBox = WidgetDialogBox::Create(inputHeaderKey + "ErrorHeader", kOk, boxLayout);
        errorBox->name = name + "Error";
    }
    errorBox->ShowDialog(inputHeaderKey + suffix, std::wstring(), nullptr);
}

void WidgetInputDialogBox::Paste(const std::wstring& clipboard)
{
    if (!field)
        return;
    // Set past the field's own filter: a pasted name may hold any printable
    // character, but never one that the players file could not keep.
    field->text = playernames::CleanPastedName(clipboard, size_t(std::max(0, field->maxLength)));
    // A caret at the end has the index of the last character: 3 for a name of four letters, -1 for
    // an empty text.
    field->SetCursorPos(int(field->text.size()) - 1);
    replaceOnFirstKey = false;
    UpdateYesButton();
}

void WidgetInputDialogBox::OnFieldKey(int key, int ctrl, int shift)
{
    UpdateYesButton();
    if (!field)
        return;
    if (playernames::IsPasteKey(key, ctrl, shift)) {
        Platform* platform = Platform::Instance();
        Paste(platform ? platform->GetClipboardText() : std::wstring());
        return;
    }
    if (!replaceOnFirstKey)
        return;
    // Cleared before the key is repeated below, because that call comes back into this method and
    // would otherwise clear and repeat without end. With "Anna" proposed and b typed, the field
    // already holds "Annab"; it is emptied and given b again, which leaves "b".
    replaceOnFirstKey = false;
    if (playernames::KeyKeepsProposal(key))
        return;
    field->text.clear();
    field->SetCursorPos(-1);
    // The same key again, now on the empty field (the callback finds the
    // proposal gone and only follows the text with Yes).
    field->OnKeyDown(field, key, ctrl, shift, AltSide());
}

void WidgetInputDialogBox::OnShow()
{
    WidgetDialogBox::OnShow();
    if (field) {
        if (GUIManager* toolkit = GUIManager::Peek())
            toolkit->SetFocus(field, layer);
        field->SetFocus(true);
        field->SetCursorPos(int(field->text.size()) - 1);
    }
    caretToEndPending = true;
    replaceOnFirstKey = true;
    UpdateYesButton();
}

void WidgetInputDialogBox::OnHide()
{
    // Read before the base method hides the window; hiding a window that was not shown runs no
    // action.
    const bool wasShown = shown || isVisible;
    WidgetDialogBox::OnHide();
    if (wasShown && closedAction) {
        // Runs a copy, so the action may replace or clear closedAction while it runs.
        std::function<void()> action = closedAction;
        action();
    }
}

void WidgetInputDialogBox::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetDialogBox::Update(mouseX, mouseY, mouseFree);
    // Enter does nothing during a fade, so it cannot confirm a window that is still opening or
    // already closing.
    if (IsAnimating() || !shown)
        return;
    if (KeyPressed(EngineKey::Enter)) {
        OnConfirm();
        return;
    }
    // A click anywhere gives the field the keys again. It is taken back at
    // the release, once the button under the mouse has had its click.
    const ENG_Input* input = Input();
    if (field && input && input->mouse[EngineMouse::Left].released) {
        if (GUIManager* toolkit = GUIManager::Peek())
            toolkit->SetFocus(field, layer);
        field->SetFocus(true);
    }
    if (caretToEndPending && field) {
        caretToEndPending = false;
        field->SetCursorPos(int(field->text.size()) - 1);
    }
}

void WidgetInputDialogBox::OnConfirm()
{
    // Each refusal returns before the base method, so the owner's action does not run and the
    // typed text stays for correction.
    const std::wstring entered = GetText();
    if (playernames::IsBlankName(entered)) {
        ShowError("ErrorMessage");
        return;
    }
    if (UserPlayersManager::Instance()->FindPlayer(entered)) {
        ShowError("PlayerExists");
        return;
    }
    WidgetDialogBox::OnConfirm();
}

void WidgetInputDialogBox::OnAlphaChanged(int alpha)
{
    WidgetDialogBox::OnAlphaChanged(alpha);
    // The alpha must lie within 0 to 255, as it is narrowed to a byte.
    if (field && field->alpha != alpha) {
        field->alpha = uint8_t(alpha);
        field->OnAlphaChanged();
    }
}
