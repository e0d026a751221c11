/*
 * Builds a modal message box on top of WidgetDialog and runs a stored action when the player
 * confirms. The constructor lays the box out hidden; ShowDialog then fills in the text, stores the
 * action and requests the show. Clicks are sorted by element name into confirming, closing or the
 * base's handling. The key and text of the message are kept in members, so that MoveToTop can
 * release all controls and build them again with the same content.
 */
#include "widgets/WidgetDialogBox.h"

#include "app/DesignSize.h"
#include "app/Platform.h"
#include "app/UTFTextMap.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIElement.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/Node.h"
#include "widgets/Inventory.h"
#include "widgets/InventoryMap.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace {

std::wstring InterfaceText(const std::string& key)
{
    if (UTFTextMap* texts = UTFTextMap::Peek()) {
        const std::wstring& text = texts->GetText(UTFTextMap::UI, key).wide;
        if (!text.empty())
            return text;
    }
    return Platform::WideFromUtf8(key);
}

void ShowElement(KTGUI::GUIElement* element, bool show)
{
    if (element)
        element->show = show ? 1 : 0;
}

} // namespace

std::wstring WidgetDialogBox::BuildMessage(const std::string& key, const std::wstring& text)
{
    std::wstring result = InterfaceText(key);
    ReplaceAll(result, L"%s", text);
    return result;
}

WidgetLayout* WidgetDialogBox::SharedLayout()
{
    if (layoutMap)
        return layoutMap->GetLayout("WidgetDialogBox");
    Inventory* container = Inventory::Instance();
    return container ? container->dialogTemplate : nullptr;
}

std::shared_ptr<WidgetDialogBox> WidgetDialogBox::Create(const std::string& headerKey, int type, WidgetLayout* layout)
{
    // The manager gets a plain pointer, so the returned shared pointer is what keeps the box
    // alive. Shared ownership is also what lets OnConfirm lock the box while its action runs.
    auto box = std::make_shared<WidgetDialogBox>(headerKey, type, layout);
    WidgetManager::Instance()->AddWidget(box.get());
    return box;
}

WidgetDialogBox::WidgetDialogBox(const std::string& key, int boxType, WidgetLayout* layout)
    : WidgetDialog(std::string()), type(boxType), headerKey(key), boxLayout(layout)
{
    // Set before LayOut, because WidgetDialog::Init falls back to the window's name when there is
    // no caption: a full-screen box on number 12 would be headed "12".
    headerText = InterfaceText(headerKey);
    // Virtual calls made during construction stop at this class, so overrides in a derived class
    // do not run for this first layout.
    LayOut(WidgetManager::Instance()->nextNumber);
}

void WidgetDialogBox::LayOut(int windowLayer)
{
    if (boxLayout)
        ApplyLayout(boxLayout, windowLayer);
    else
        Init(0, 0, kDesignWidth, kDesignHeight, windowLayer, std::to_string(windowLayer));
    HideNow();
    modal = true;
    // The flag is a cached copy of IsModal, so it is refreshed after modal is set.
    UpdateModalFlag();
}

void WidgetDialogBox::MoveToTop()
{
    WidgetManager* windows = WidgetManager::Instance();
    // Without a layout entry LayOut names the box after its new number: a box called "7" moved to
    // 9 would become "9". The old name is put back before the box is registered again.
    const std::string kept = name;
    windows->RemoveWidget(this);
    ReleaseAll();
    // LayOut ends hidden, so a box that was showing has to be shown again by the caller. The
    // confirm action is untouched.
    LayOut(windows->nextNumber);
    name = kept;
    windows->AddWidget(this);
    SetTexts(messageKey, messageText);
}

void WidgetDialogBox::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    // All three buttons are created whatever the type, and only those of the type are shown.
    // ShowElement accepts the null of a missing control.
    ShowElement(CreateButton("ButtonOk"), type == kOk);
    ShowElement(CreateButton("ButtonYes"), type == kYesNo);
    ShowElement(CreateButton("ButtonNo"), type == kYesNo);
    message = BuildMessage(messageKey, messageText);
    messageElement = CreateText(message, "TextMessage");
    if (Node* login = nodeMap->GetNode("LoginField"))
        login->SetVisible(false);
    SetAlpha(0);
    if (messageElement) {
        messageElement->alpha = 0;
        messageElement->OnAlphaChanged();
    }
}

void WidgetDialogBox::SetTexts(const std::string& key, const std::wstring& text)
{
    std::wstring built = BuildMessage(key, text);
    // Without an element the strings are still stored below, and the next Init builds the message
    // from them.
    if (messageElement && messageElement->GetText() != built)
        messageElement->SetText(built);
    message = built;
    messageKey = key;
    messageText = text;
}

void WidgetDialogBox::ShowDialog(const std::string& key, const std::wstring& text, std::function<void()> confirm)
{
    SetTexts(key, text);
    confirmAction = std::move(confirm);
    if (messageElement) {
        // The message takes the alpha the fade has reached, so a box reused halfway through a fade
        // at 127.6 shows it at 127.
        messageElement->alpha = uint8_t(std::clamp(TruncateToInt(fadeValue.current), 0, 255));
        messageElement->OnAlphaChanged();
    }
    RequestShow(false);
}

void WidgetDialogBox::OnConfirm()
{
    // A box given no action is only hidden. The action may drop the last
    // owner of the box: keep it alive to the end of this call.
    std::shared_ptr<WidgetDialogBox> self = weak_from_this().lock();
    if (confirmAction) {
        // A copy is run because the action may call ShowDialog on this box, which replaces
        // confirmAction while it would still be executing.
        std::function<void()> action = confirmAction;
        action();
    }
    RequestHide(false);
}

void WidgetDialogBox::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    if (element && (element->name == "ButtonOk" || element->name == "ButtonYes")) {
        OnConfirm();
        return;
    }
    if (element && element->name == "ButtonNo") {
        OnCloseButton(element, x, y, button);
        return;
    }
    WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetDialogBox::ReleaseControls()
{
    messageElement = nullptr;
    WidgetDialog::ReleaseControls();
}

void WidgetDialogBox::OnFadeStep()
{
    WidgetDialog::OnFadeStep();
    const int alpha = std::clamp(TruncateToInt(fadeValue.current), 0, 255);
    // The window's fade step handles the header, and the message is brought to the same alpha
    // here; an unchanged value skips the notification.
    if (messageElement && messageElement->alpha != alpha) {
        messageElement->alpha = uint8_t(alpha);
        messageElement->OnAlphaChanged();
    }
}
