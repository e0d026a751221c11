/*
 * Carries requests from quest logic to the windows, through the two pointers gui and windows or by
 * looking a window up by name. Either pointer, or a named window, may be absent: the call then
 * does nothing or answers false or null, so callers need no check of their own. Game moments
 * arrive through Take, which hands them to the private methods. One piece of state spans calls: a
 * mode change that leaves a puzzle is held in heldMode_ until LevelEntered applies it.
 */
#include "widgets/WindowPort.h"

#include "engine/gui/GUIButton.h"
#include "menus/WidgetTutorial.h"
#include "quest/QUItemManager.h"
#include "scene/GameModes.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "widgets/BaseGUI.h"
#include "widgets/ButtonHint.h"
#include "widgets/InGamePopups.h"
#include "widgets/Inventory.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetBaseMap.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTasks.h"

#include <type_traits>
#include <variant>

namespace {

// Null has three causes that callers cannot tell apart: no window manager, no window of that name,
// or a window of that name with another type. The lookup is made afresh on each call, so no
// pointer is kept here that a reload of the windows could leave stale.
template <class Window>
Window* FindWindow(const char* name)
{
    WidgetManager* manager = WidgetManager::Peek();
    return manager ? dynamic_cast<Window*>(manager->FindWidget(name)) : nullptr;
}

} // namespace

void WindowPort::Say(const std::string& textId, const std::string& sound, const std::string& voice, int kind)
{
    if (gui)
        gui->ShowSay(textId, sound, voice, kind);
}

void WindowPort::ShowMessageBox(const std::wstring& text, bool exitOnConfirm)
{
    if (MessageDialogManager* messages = MessageDialogManager::Instance())
        messages->ShowBox(text, exitOnConfirm);
}

void WindowPort::QueueMessage(const std::string& messageId)
{
    if (MessageDialogManager* messages = MessageDialogManager::Instance())
        messages->AddMessage(messageId);
}

void WindowPort::BlockInput(bool blocked)
{
    if (gui)
        gui->waitFlag = blocked;
}

void WindowPort::PointerIsTheSystems(bool system)
{
    if (!gui)
        return;
    gui->useSystemCursor = system;
    // The two pointers exclude each other: the game's own cursor is hidden exactly while the
    // system's is in use. PlayCursor reads the same flag.
    gui->mainCursor.show = system ? 0 : 1;
}

void WindowPort::ItemInHandReleased()
{
    if (gui)
        gui->heldItem = false;
}

bool WindowPort::PointerCentre(int& x, int& y)
{
    // The outputs are zeroed first, so they are defined even when the answer is false.
    x = y = 0;
    if (!gui)
        return false;
    const ENG_Entity2d& cursor = gui->mainCursor;
    // Dividing by 2.0 keeps the half of an odd size until the final truncation: a cursor at 100.5
    // with width 33 gives 100.5 + 16.5 = 117.
    x = TruncateToInt(cursor.x + cursor.GetGraphicWidth() / 2.0);
    y = TruncateToInt(cursor.y + cursor.GetGraphicHeight() / 2.0);
    return true;
}

void WindowPort::HintButtonPosition(int& x, int& y)
{
    // Without the container x and y are left as the caller set them.
    if (windows)
        windows->GetItemPosition(x, y, "hint");
}

void WindowPort::HintWanted()
{
    if (windows)
        windows->PressHintButton();
}

Node* WindowPort::HintNode(const std::string& name)
{
    auto* hint = FindWindow<WidgetBaseMap>("Hint");
    return hint ? hint->FindNode(name) : nullptr;
}

HintFlightNodes WindowPort::HintFlight()
{
    // Without the hint window the nodes go back as HintFlightNodes initialises them.
    HintFlightNodes nodes;
    if (auto* hint = FindWindow<WidgetBaseMap>("Hint")) {
        nodes.start = hint->nodeMap->GetNode("partHintStart");
        nodes.flying = hint->nodeMap->GetNode("partHintFly");
        nodes.point = hint->nodeMap->GetNode("partHintPoint");
    }
    return nodes;
}

void WindowPort::HintButtonSkips(bool skip)
{
    if (auto* hint = ButtonHint::Find()) {
        if (skip)
            hint->SwitchToSkipMode();
        else
            hint->SwitchToHintMode();
    }
}

bool WindowPort::HintButtonArmed()
{
    auto* hint = ButtonHint::Find();
    return hint && hint->IsArmed();
}

void WindowPort::ReleaseHintButton()
{
    auto* hint = ButtonHint::Find();
    if (!hint)
        return;
    // Letting go runs through the button's ordinary click handler, as if it had been pressed with
    // button 1. When there is no button to click, the armed flag is cleared directly.
    if (hint->GetButton())
        hint->OnControlClick(hint->GetButton(), 0, 0, 1);
    else
        hint->armed = false;
}

void WindowPort::ClearTaskList()
{
    if (auto* tasks = FindWindow<WidgetTasks>("TasksList"))
        tasks->ClearAll();
}

void WindowPort::TaskListRead()
{
    if (auto* tasks = FindWindow<WidgetTasks>("TasksList"))
        tasks->ListRead();
}

void WindowPort::PlayerChanged()
{
    if (gui)
        gui->CancelSuspension();
}

void WindowPort::GameLoading()
{
    if (auto* hint = ButtonHint::Find())
        hint->OnGameLoaded();
}

// A puzzle that ends sets its level to another mode while its board and its
// win are still on screen, before its way back fades it out: the puzzle's
// own frame stays until the level is left, and the windows of the mode come
// with the next level entry, under the cover as it lifts, not over the
// puzzle.
void WindowPort::GameModeChanged(int mode)
{
    // Without the container the change is dropped, not held for later.
    if (!windows)
        return;
    // The test uses the mode the windows are in, which stays Mini while a change is held. A second
    // change to a non-Mini mode therefore replaces the held one, so the last one wins, and a
    // change back to Mini falls through, cancels it and is applied at once.
    if (windows->gameMode == GameMode::Mini && mode != GameMode::Mini) {
        heldMode_ = mode;
        return;
    }
    heldMode_ = -1;
    ApplyGameMode(mode);
}

// Dereferences windows without a check, so both callers test it first. The mode is also stored in
// gameMode because GameModeChanged compares against it next time.
void WindowPort::ApplyGameMode(int mode)
{
    windows->gameMode = mode;
    windows->SetGameMode(mode);
}

void WindowPort::LevelEntered()
{
    // Any value from 0 up counts as a held mode, so a mode number must not be negative. The hold
    // is cleared even without a container, which keeps an old mode from surfacing at a later level
    // entry.
    if (windows && heldMode_ >= 0)
        ApplyGameMode(heldMode_);
    heldMode_ = -1;
}

void WindowPort::LevelLeaving()
{
    if (!gui)
        return;
    gui->FadeOutAdditiveOverlay(0, true);
    // As when a game block ends: a block whose routine the level change
    // stopped must not keep the mouse blocked in the new level.
    gui->cursorKind = -1;
    gui->mouseBlocked = false;
}

bool WindowPort::ShowFoundItems(const std::vector<InventoryEntry>& found)
{
    auto* popup = FindWindow<WidgetHOFindedItem>("WindowHOFindedItem");
    // False tells the caller that nothing was put on screen, either because the list is empty or
    // because the popup is absent.
    if (found.empty() || !popup)
        return false;
    // The popup gets its items before it is asked to show.
    popup->ShowFoundItem(found);
    popup->RequestShow(false);
    return true;
}

void WindowPort::ReloadWindows()
{
    if (WidgetManager* manager = WidgetManager::Peek())
        manager->ReloadAll();
}

bool WindowPort::TutorialWindowsPresent()
{
    // All three windows must exist with the expected types; a single missing one makes the answer
    // false.
    return FindWindow<WidgetTutorialMain>("WindowTutorialMain") && FindWindow<WidgetTutorialInfo>("WindowTutorialInfo")
        && FindWindow<WidgetTutorialAsk>("WindowTutorialAsk");
}

void WindowPort::ShowTutorialPages(std::shared_ptr<const std::vector<TutorialPage>> pages)
{
    if (auto* overlay = FindWindow<WidgetTutorialMain>("WindowTutorialMain"))
        overlay->ShowPages(std::move(pages));
}

void WindowPort::AskTutorial(const std::string& chapterId)
{
    if (auto* question = FindWindow<WidgetTutorialAsk>("WindowTutorialAsk"))
        question->Ask(chapterId);
}

bool WindowPort::TutorialQuestionShown()
{
    auto* question = FindWindow<WidgetTutorialAsk>("WindowTutorialAsk");
    // A missing window counts as no question shown.
    return question && question->isVisible;
}

void WindowPort::StartAdditiveOverlay(Node* node)
{
    if (gui)
        gui->StartAdditiveOverlay(node);
}

// Null while the system's pointer is in use, as well as without the interface, so callers must
// test the result.
ENG_Entity2d* WindowPort::PlayCursor() { return gui && !gui->useSystemCursor ? gui->collisionCursor : nullptr; }

MiniGameSkipDialog* WindowPort::SkipDialog() { return FindWindow<MiniGameSkipDialog>("WindowMiniGameDialog"); }

// The variant's type picks the handler at compile time. M is the plain moment type, with the const
// and the reference of the parameter stripped; otherwise no is_same_v test would match. Entering a
// level is not among these moments: LevelEntered is called on its own.
void WindowPort::Take(const GameMoment& moment)
{
    std::visit(
        [this](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, moment::LevelLeaving>)
                LevelLeaving();
            else if constexpr (std::is_same_v<M, moment::GameModeChanged>)
                GameModeChanged(m.mode);
            else if constexpr (std::is_same_v<M, moment::HintButtonSkips>)
                HintButtonSkips(m.skip);
            else if constexpr (std::is_same_v<M, moment::HintWanted>)
                HintWanted();
            else if constexpr (std::is_same_v<M, moment::InputBlocked>)
                BlockInput(m.blocked);
            else if constexpr (std::is_same_v<M, moment::PointerChosen>)
                PointerIsTheSystems(m.system);
            else if constexpr (std::is_same_v<M, moment::PlayerChanged>)
                PlayerChanged();
            else if constexpr (std::is_same_v<M, moment::GameLoading>)
                GameLoading();
            else if constexpr (std::is_same_v<M, moment::TaskListCleared>)
                ClearTaskList();
            else if constexpr (std::is_same_v<M, moment::TaskListRead>)
                TaskListRead();
            else if constexpr (std::is_same_v<M, moment::FilesReloaded>)
                ReloadWindows();
            else
                static_assert(sizeof(M) == 0, "a moment the windows do not take");
        },
        moment);
}
