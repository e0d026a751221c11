/*
 * Fills a list box with the diary's pages and turns a click on a row into opening that page in
 * another window. OnShow builds the rows and pageIds in the same order, so a row index finds its
 * page id in OnListMouseUp. Press and release work as a pair: the press stores the selection, the
 * release accepts the new row or puts the old one back. The arrows are computed from the list's
 * scroll position, so UpdateArrows has to follow each refill and scroll step.
 */
#include "menus/WidgetListMenu.h"

#include "app/UTFTextMap.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIListBox.h"
#include "quest/Document.h"
#include "quest/UserPlayersManager.h"
#include "scene/ControlNode.h"
#include "scene/MapAttributes.h"
#include "widgets/BaseGUI.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace {

BaseGUI* Gui()
{
    return BaseGUI::Current();
}

bool HasCurrentPlayer()
{
    UserPlayersManager* players = UserPlayersManager::Peek();
    return players && players->GetCurrentPlayer() != nullptr;
}

// Reuses an element of that name if the window already has one, so none is created twice; the
// result is null when that element is not a button.
KTGUI::GUIButtonEx* EnsureButton(WidgetBaseMap& window, const std::string& name)
{
    for (KTGUI::GUIElement* element : window.elements)
        if (element->name == name)
            return dynamic_cast<KTGUI::GUIButtonEx*>(element);
    return window.CreateButton(name);
}

} // namespace

ListArrows ComputeListArrows(int firstVisible, int itemCount, int boxHeight, int itemHeight, int spacing)
{
    ListArrows arrows;
    arrows.up = firstVisible > 0;
    const int pitch = itemHeight + spacing;
    // Only whole rows count. A box of 200 with a pitch of 20 fits ten: of 25 items, Down shows at
    // first row 14 (10 < 11) and hides at 15 (10 < 10 fails). Testing the pitch first prevents a
    // division by zero.
    arrows.down = pitch > 0 && boxHeight / pitch < itemCount - firstVisible;
    return arrows;
}

std::wstring LetterText(const std::string& key)
{
    UTFTextMap* texts = UTFTextMap::Peek();
    if (texts) {
        if (const std::wstring& text = texts->GetText(UTFTextMap::Game, key).wide; !text.empty())
            return text;
        if (const std::wstring& text = texts->FindText(key).wide; !text.empty())
            return text;
    }
    // Widens the key byte by byte without decoding it, which fits plain ASCII keys.
    return std::wstring(key.begin(), key.end());
}

void WidgetListMenu::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    auto button = [&](const std::string& control) -> KTGUI::GUIButtonEx* {
        return controlMap && controlMap->GetControl(control) ? EnsureButton(*this, control) : nullptr;
    };
    upButton = button("Up");
    downButton = button("Down");
    closeButton = button("ButtonClose");

    list = nullptr;
    const ControlNode* control = controlMap ? controlMap->GetControl("ListBox") : nullptr;
    if (!control)
        return;
    list = CreateListBox("ListBox");
    if (!list)
        return;
    auto number = [&](const char* attribute) { return control->HasAttribute(attribute) ? control->GetInt(attribute) : 0; };
    const int width = number("width"), height = number("height");
    // The map gives the centre of the box: x 400 and width 300 become left 250 and right 550. A
    // missing attribute counts as 0.
    list->left = number("x") - width / 2;
    list->top = number("y") - height / 2;
    list->right = list->left + width;
    list->bottom = list->top + height;
    list->firstRowOffset = -1;
    list->singleSelection = true;
    list->name = "ListBox";
    list->show = 1;
    list->SetFocus(true);
    list->mouseDownCallback = [this](KTGUI::GUIElement*, int, int, int) { OnListMouseDown(); };
    list->mouseUpCallback = [this](KTGUI::GUIElement*, int, int, int) { OnListMouseUp(); };
}

void WidgetListMenu::ReleaseControls()
{
    // The toolkit drops the list with the window's other registrations.
    list = nullptr;
    upButton = downButton = closeButton = nullptr;
    WidgetDialog::ReleaseControls();
}

void WidgetListMenu::Refresh()
{
    if (shown)
        OnShow();
}

void WidgetListMenu::OnShow()
{
    pendingClick = true;
    pageIds.clear();
    if (list)
        list->Clear();
    Document* diary = Document::DiaryInstance();
    if (!diary)
        return;
    const bool player = HasCurrentPlayer();
    if (!diary->HasChapters())
        for (const std::string& id : diary->GetAllPages()) {
            // The real id is stored even when the row reads "MissingPage", so OnListMouseUp can
            // check the lock again at the click.
            pageIds.push_back(id);
            const std::string key = player && !diary->IsPageUnlocked(id) ? "MissingPage" : id;
            if (list)
                list->AddItem(LetterText(key));
        }
    if (list) {
        list->Select(0);
        while (list->firstVisible > 0)
            list->Scroll(-1);
    }
    UpdateArrows();
    // Refresh runs OnShow again while the window is shown; the flag keeps that to one Suspend,
    // which OnHide gives back once.
    if (!suspended)
        if (BaseGUI* gui = Gui()) {
            gui->Suspend();
            suspended = true;
        }
    WidgetDialog::OnShow();
}

void WidgetListMenu::OnHide()
{
    if (suspended) {
        suspended = false;
        if (BaseGUI* gui = Gui())
            gui->Unsuspend();
    }
    WidgetDialog::OnHide();
}

void WidgetListMenu::OnFadeStep()
{
    WidgetDialog::OnFadeStep();
    // Clamped before it is narrowed to a byte, where 260 would wrap to 4.
    const int alpha = std::clamp(TruncateToInt(fadeValue.current), 0, 255);
    if (list && list->alpha != alpha) {
        list->alpha = uint8_t(alpha);
        list->OnAlphaChanged();
    }
}

void WidgetListMenu::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    // Buttons missing from the map are null, so a null element must be ruled out before the
    // comparison.
    if (element && element == upButton)
        OnUpClick();
    else if (element && element == downButton)
        OnDownClick();
    else if (element && element == closeButton)
        OnCloseButton(element, x, y, button);
    else
        WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetListMenu::OnUpClick()
{
    if (list)
        list->Scroll(-1);
    UpdateArrows();
}

void WidgetListMenu::OnDownClick()
{
    if (list)
        list->Scroll(1);
    UpdateArrows();
}

void WidgetListMenu::UpdateArrows()
{
    // Without a list both arrows keep their default of false and are hidden.
    ListArrows arrows;
    if (list)
        arrows = ComputeListArrows(list->firstVisible, list->GetItemCount(), list->bottom - list->top,
            list->GetItemHeight(), list->itemSpacing);
    if (upButton)
        upButton->show = arrows.up ? 1 : 0;
    if (downButton)
        downButton->show = arrows.down ? 1 : 0;
}

void WidgetListMenu::OnListMouseDown()
{
    pendingClick = true;
    int index = 0;
    // With nothing selected, row 0 is what a refused click goes back to.
    if (!list || !list->GetSelectedIndex(index))
        index = 0;
    selectionBefore = index;
}

void WidgetListMenu::OnListMouseUp()
{
    int index = -1;
    if (!pendingClick || !list || !list->GetSelectedIndex(index))
        return;
    // An index outside pageIds gives an empty id, which is refused like a locked page. Without a
    // current player each click is refused too, although the rows then show the pages' own texts.
    const std::string id = index >= 0 && size_t(index) < pageIds.size() ? pageIds[size_t(index)] : std::string();
    Document* diary = Document::DiaryInstance();
    if (diary && HasCurrentPlayer() && !id.empty() && diary->IsPageUnlocked(id)) {
        // The page is made active before the window is asked to show, so it is already set when
        // that window opens.
        diary->SetActivePage(id);
        if (WidgetManager* windows = WidgetManager::Peek())
            windows->ShowWidget(targetWindow, false);
    } else {
        list->Select(selectionBefore);
    }
    pendingClick = false;
}
