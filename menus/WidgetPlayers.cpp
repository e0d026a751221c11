/*
 * Manages the player profiles: lists them, switches between them, and creates and deletes them.
 * Button clicks open question or name dialogs, whose callbacks carry out the change later, so the
 * handlers return before anything is decided. FillLists rebuilds the rows from the profile map
 * after changes, and row numbers equal positions in that map. With no profile at all, the window
 * stays invisible and stands in for the name dialog until that closes.
 */
#include "menus/WidgetPlayers.h"

#include "quest/BaseResources.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIElement.h"
#include "engine/gui/GUIListBox.h"
#include "quest/PlayerNames.h"
#include "quest/UserPlayersManager.h"
#include "menus/WidgetInputDialogBox.h"
#include "menus/WidgetMainMenu.h"
#include "quest/QUItemManager.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"

#include <iterator>

namespace {

std::wstring UiText(const std::string& id)
{
    UTFTextMap* texts = UTFTextMap::Peek();
    return texts ? texts->GetText(UTFTextMap::UI, id).wide : std::wstring();
}

// Null when the window is not registered or is of another type, so callers have to check.
WidgetMainMenu* MainMenu()
{
    WidgetManager* windows = WidgetManager::Peek();
    return windows ? dynamic_cast<WidgetMainMenu*>(windows->FindWidget("MainMenu")) : nullptr;
}

// Notifies the list just when the value changes; alpha must lie within 0 to 255 to survive the
// cast.
void SetListAlpha(KTGUI::GUIListBox* list, int alpha)
{
    if (list && list->alpha != alpha) {
        list->alpha = uint8_t(alpha);
        list->OnAlphaChanged();
    }
}

} // namespace

WidgetPlayers::~WidgetPlayers()
{
    // The boxes leave the window manager with the window that made them.
    WidgetManager* windows = WidgetManager::Peek();
    for (WidgetBase* box : { static_cast<WidgetBase*>(changeBox.get()), static_cast<WidgetBase*>(deleteBox.get()),
             static_cast<WidgetBase*>(deleteErrorBox.get()), static_cast<WidgetBase*>(newErrorBox.get()),
             static_cast<WidgetBase*>(nameDialog.get()) })
        if (box && windows)
            windows->RemoveWidget(box);
    // The dialog is shared and its action holds this. Clearing it keeps a dialog that outlives the
    // window from calling into a destroyed object.
    if (nameDialog)
        nameDialog->closedAction = nullptr;
}

void WidgetPlayers::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    CreateButton("ButtonOk");
    CreateButton("ButtonCancel");
    buttonNew = CreateButton("ButtonNew");
    CreateButton("ButtonDelete");
    namesList = CreateListBox("ListBox", "ListBox");
    // Without the setting timesList stays null, and the code that fills or selects rows skips it.
    if (VarDB::Instance()->GetInt("ShowPlayedTime", 0) != 0)
        timesList = CreateListBox("ListBoxTime", "TimeListBox");
}

void WidgetPlayers::ReleaseControls()
{
    lastSelected.clear();
    namesList = nullptr;
    timesList = nullptr;
    buttonNew = nullptr;
    WidgetDialog::ReleaseControls();
}

void WidgetPlayers::OnAlphaChanged(int alpha)
{
    WidgetDialog::OnAlphaChanged(alpha);
    SetListAlpha(namesList, alpha);
    SetListAlpha(timesList, alpha);
}

// The lists are filled first, so the base class shows a window that is up to date. With no
// profiles the base OnShow is skipped and the shown flags are set by hand.
void WidgetPlayers::OnShow()
{
    FillLists();
    if (namesList && UserPlayersManager::Instance()->GetPlayers().empty()) {
        OnNew(true);
        // Counted as shown (the main menu leaves it alone and holds its
        // message queue) but never drawn; it hides with the dialog.
        if (isVisible)
            SetVisible(false);
        shown = true;
        shownRequest = true;
        invisible = true;
        return;
    }
    invisible = false;
    WidgetDialog::OnShow();
}

void WidgetPlayers::OnHide()
{
    // Hidden from outside while it asks for the first name: the dialog is
    // all there is of it, and goes too.
    if (invisible) {
        // Cleared before the dialog is hidden: if hiding runs closedAction, OnNameDialogClosed
        // then returns at once instead of requesting another hide.
        invisible = false;
        if (nameDialog && nameDialog->shown)
            nameDialog->HideNow();
    }
    WidgetDialog::OnHide();
}

// Runs for the ordinary new-player dialog too, where the window is visible and has to stay open.
void WidgetPlayers::OnNameDialogClosed()
{
    if (!invisible)
        return;
    invisible = false;
    RequestHide(true);
}

void WidgetPlayers::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetDialog::Update(mouseX, mouseY, mouseFree);
    // The played times follow the names: with row 2 selected in the names, row 2 is selected here
    // as well. If no name is selected, the time row is deselected.
    if (namesList && timesList) {
        int index = -1;
        if (namesList->GetSelectedIndex(index))
            timesList->Select(index);
        else if (timesList->GetSelectedIndex(index))
            timesList->Deselect(index);
    }
}

void WidgetPlayers::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    const std::string control = element ? element->name : std::string();
    if (control == "ButtonOk")
        OnOk();
    else if (control == "ButtonCancel")
        OnCloseButton(element, x, y, button);
    else if (control == "ButtonNew")
        OnNew(false);
    else if (control == "ButtonDelete")
        OnDelete();
    else
        WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetPlayers::FillLists()
{
    UserPlayersManager* players = UserPlayersManager::Instance();
    if (namesList)
        namesList->Clear();
    if (timesList)
        timesList->Clear();
    const UserPlayersManager::PlayerMap& profiles = players->GetPlayers();
    UserPlayersManager::PlayerPtr current = players->PeekCurrentPlayer();
    // Row 0 is selected when no profile is current. If the current one is third in the map,
    // selected ends up as 2.
    int selected = 0;
    int index = 0;
    for (const auto& [name, player] : profiles) {
        if (namesList)
            namesList->AddItem(player->mName);
        if (timesList)
            timesList->AddItem(player->GetPlayedTimeText());
        if (player == current)
            selected = index;
        ++index;
    }
    if (namesList)
        namesList->Select(selected);
    if (timesList)
        timesList->Select(selected);
    if (WidgetMainMenu* menu = MainMenu())
        menu->RefreshGreeting();
    // At the limit no further profile can be started: with a maximum of 5, the button works at 4
    // profiles and is disabled at 5.
    if (buttonNew)
        buttonNew->enabled = int(profiles.size()) < players->GetPlayersMax();
}

// Empty when there is no names list; callers take an empty name as no selection.
std::wstring WidgetPlayers::SelectedName() const
{
    std::wstring selected;
    if (namesList)
        namesList->GetSelectedText(selected);
    return selected;
}

// Creates the box on first use and keeps it in the given member, so header and type matter just
// for that first call. The header also serves as the window name.
WidgetDialogBox& WidgetPlayers::Box(std::shared_ptr<WidgetDialogBox>& box, const std::string& header, int type)
{
    if (!box) {
        box = WidgetDialogBox::Create(header, type, WidgetDialogBox::SharedLayout());
        box->name = header;
    }
    return *box;
}

// Choosing the current player, or nothing, simply closes the window. Another name opens a
// question, and the window stays open until it is answered. The callback owns a copy of the name,
// so a later change of selection does not alter whom it switches to.
void WidgetPlayers::OnOk()
{
    UserPlayersManager::PlayerPtr current = UserPlayersManager::Instance()->PeekCurrentPlayer();
    const std::wstring selected = SelectedName();
    if (!selected.empty() && (!current || selected != current->mName)) {
        lastSelected = selected;
        Box(changeBox, "WindowChangePlayerHeader", WidgetDialogBox::kYesNo)
            .ShowDialog("WindowChangePlayerMessage", selected, [this, selected] { ChangePlayer(selected); });
        return;
    }
    OnCloseButton(nullptr, 0, 0, 0);
}

// The order matters: the profiles are saved before the game restarts for the other player, and the
// main menu is shown after HideAll, which would otherwise hide it too. The settings are applied
// last, to the profile that is current by then.
void WidgetPlayers::ChangePlayer(const std::wstring& playerName)
{
    if (BaseResources* resources = BaseResources::Instance())
        resources->SavePlayers(true);
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->RestartGame("new", playerName);
    if (WidgetManager* windows = WidgetManager::Peek())
        windows->HideAll();
    if (WidgetMainMenu* menu = MainMenu()) {
        menu->ShowNow();
        menu->RefreshGreeting();
    }
    RequestHide(false);
    if (UserPlayersManager::PlayerPtr player = UserPlayersManager::Instance()->GetCurrentPlayer())
        player->ApplySettings();
}

WidgetInputDialogBox& WidgetPlayers::NameDialog()
{
    if (!nameDialog) {
        nameDialog = WidgetInputDialogBox::Create("WindowAddPlayerNameHeader", WidgetDialogBox::SharedLayout());
        nameDialog->name = "WindowAddPlayerName";
        nameDialog->closedAction = [this] { OnNameDialogClosed(); };
    }
    return *nameDialog;
}

void WidgetPlayers::OnNew(bool firstProfile)
{
    // Makes sure the dialog exists, since the lines below use the member directly. It is reused,
    // so mode and text are set anew each time.
    NameDialog();
    nameDialog->SetFirstProfileMode(firstProfile);
    UserPlayersManager* players = UserPlayersManager::Instance();
    const bool any = !players->GetPlayers().empty();
    // The test tells whether a proposed name is taken. Without profiles every name counts as free
    // and FindPlayer is not asked.
    const std::wstring proposal = playernames::ProposeNewName(UiText("DefaultNewPlayerName"),
        [players, any](const std::wstring& name) { return any && players->FindPlayer(name) != nullptr; });
    nameDialog->SetText(proposal);
    nameDialog->ShowDialog(" ", std::wstring(), [this, firstProfile] { OnNameEntered(firstProfile); });
}

// AddPlayer decides whether the name is acceptable. A refusal shows the error box, refreshes the
// lists and ends here, with the current player unchanged.
void WidgetPlayers::OnNameEntered(bool firstProfile)
{
    if (!nameDialog)
        return;
    const std::wstring name = nameDialog->GetText();
    UserPlayersManager* players = UserPlayersManager::Instance();
    const bool accepted = players->AddPlayer(name);
    if (!accepted) {
        Box(newErrorBox, "WindowNewErrorHeader", WidgetDialogBox::kOk)
            .ShowDialog("WindowNewErrorMessage", name, nullptr);
    } else if (firstProfile) {
        // Done before FillLists, so that the selected row and the greeting already belong to the
        // new player.
        players->SetCurrentPlayer(name);
    }
    FillLists();
    if (!accepted)
        return;
    const UserPlayersManager::PlayerMap& profiles = players->GetPlayers();
    const auto found = profiles.find(name);
    // The distance from the start of the map is the row: a name found as the second entry gives 1,
    // the second row.
    if (namesList && found != profiles.end())
        namesList->Select(int(std::distance(profiles.begin(), found)));
    // A further profile becomes the active one without the question OnOk asks. The first one has
    // been made current above and needs no restart here.
    if (!firstProfile)
        ChangePlayer(name);
}

void WidgetPlayers::OnDelete()
{
    const std::wstring selected = SelectedName();
    if (selected.empty())
        return;
    lastSelected = selected;
    UserPlayersManager::PlayerPtr current = UserPlayersManager::Instance()->PeekCurrentPlayer();
    // The current player cannot be deleted; an error box says so and the profile stays.
    if (current && selected == current->mName) {
        Box(deleteErrorBox, "WindowDeleteErrorHeader", WidgetDialogBox::kOk)
            .ShowDialog("WindowDeleteErrorMessage", selected, nullptr);
        return;
    }
    // Removal waits for a yes and uses the copied name. Refilling afterwards drops the row and can
    // enable the new-player button again.
    Box(deleteBox, "WindowDeletePlayerHeader", WidgetDialogBox::kYesNo)
        .ShowDialog("WindowDeletePlayerMessage", selected, [this, selected] {
            UserPlayersManager::Instance()->RemovePlayer(selected);
            FillLists();
        });
}
