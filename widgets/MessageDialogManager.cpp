/*
 * Shows queued windows and text notices one at a time. Update takes the front entry once the
 * current one is no longer busy: a window is found by name and asked to show, a text goes to quest
 * logic as a task. ShowBox fills one reused message box, which CurrentBusy watches through a weak
 * handle.
 */
#include "widgets/MessageDialogManager.h"

#include "quest/QUItemManager.h"
#include "quest/QUTask.h"
#include "scene/GameBoard.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetDialogBox.h"
#include "widgets/WidgetManager.h"

namespace {

bool Busy(const WidgetBase* window)
{
    // A requested or delayed show counts as busy too, or the next entry could open before this
    // window appears.
    return window && (window->isVisible || window->shownRequest || window->showTimer.started);
}

} // namespace

void MessageDialogManager::AddDialog(WidgetBase* window)
{
    // The name is queued instead of the pointer, so a window gone before its turn is just not
    // found. It must not be empty, since an empty name marks a text notice.
    if (window)
        queue.push_back(Entry { std::string(), window->name });
}

bool MessageDialogManager::CurrentBusy() const
{
    if (currentIsBox)
        return Busy(messageBox.lock().get());
    if (currentWindow.empty())
        return false;
    WidgetManager* windows = WidgetManager::Peek();
    return Busy(windows ? windows->FindWidget(currentWindow) : nullptr);
}

void MessageDialogManager::Update()
{
    if (!active)
        return;
    WidgetManager* windows = WidgetManager::Peek();
    if (queue.empty()) {
        active = false;
        // The last entry is remembered while it is on the screen: the main
        // menu waits for it before it closes.
        if (!CurrentBusy()) {
            currentIsBox = false;
            currentWindow.clear();
        }
        return;
    }
    if (CurrentBusy())
        return;
    Entry entry = queue.front();
    queue.pop_front();
    currentIsBox = false;
    currentWindow.clear();
    if (!entry.window.empty()) {
        // A window that is not found still uses up its entry; the next one waits for another call.
        if (WidgetBase* window = windows ? windows->FindWidget(entry.window) : nullptr) {
            window->RequestShow(false);
            currentWindow = entry.window;
        }
        return;
    }
    // Quest logic shows the notice; without it the notice is dropped.
    QUItemManager* questLogic = QUItemManager::Peek();
    if (!questLogic)
        return;
    QUTask task;
    task.kind = 1;
    task.taskID = "showMessage";
    task.text = entry.text;
    questLogic->RunEffectTask(task, false);
    currentIsBox = true;
}

void MessageDialogManager::ShowBox(const std::wstring& text, bool exitOnConfirm)
{
    boxText = text;
    boxExitOnConfirm = exitOnConfirm;
    if (!questBox) {
        questBox = WidgetDialogBox::Create("WindowMessageBox", WidgetDialogBox::kOk, WidgetDialogBox::SharedLayout());
        questBox->name = "WindowMessageBox";
        messageBox = questBox;
    }
    std::function<void()> quit;
    if (exitOnConfirm)
        quit = [] {
            // The board is looked up when the callback runs, so no pointer to it is held
            // meanwhile.
            if (GameBoard* board = GameBoard::Peek())
                board->SetExit(true);
        };
    // The text is ready: "%s" of an unknown key stands for it whole.
    questBox->ShowDialog("%s", text, std::move(quit));
}
