#pragma once

#include "app/SingletonTemplate.h"

#include <deque>
#include <memory>
#include <string>

class WidgetBase;
class WidgetDialogBox;

// The queue of notices ("NoSoundCard", "BrokenUserList", script errors...)
// and windows ("WindowDifficulties") shown to the player one at a time, in
// the order they were queued: the next entry waits until the previous one
// is gone, counting a window as busy while it is visible, asked to show or
// waiting out its show delay. A notice is shown by the quest effect
// "showMessage" (the quest message box with the player's name for "%s").
//
// The main menu activates the queue while none of its own windows shows;
// the queue goes inactive when it runs empty. Entries queued while it is
// inactive wait.
class MessageDialogManager : public PublishedInstance<MessageDialogManager> {
public:
    struct Entry {
        std::string text;
        // The queued window's name; empty for a notice.
        std::string window;
    };

    // Queues a notice: the text id of its message.
    void AddMessage(const std::string& textKey) { queue.push_back(Entry { textKey, std::string() }); }
    // Queues a window (null: nothing).
    void AddDialog(WidgetBase* window);
    // The per-frame step (see above).
    void Update();
    // The box notices are shown in (quest logic makes it once).
    void SetMessageBox(const std::shared_ptr<WidgetBase>& box) { messageBox = box; }
    // The quest message box "WindowMessageBox" (made on first need) shows
    // the text as it is; with exitOnConfirm its confirmation ends the
    // program, else it only closes.
    void ShowBox(const std::wstring& text, bool exitOnConfirm);
    // Whether the current entry is still on the screen (or about to be).
    bool CurrentBusy() const;

    std::deque<Entry> queue;
    bool active = false;
    std::weak_ptr<WidgetBase> messageBox;
    // The current entry: the message box, or a window looked up by name.
    bool currentIsBox = false;
    std::string currentWindow;
    // The last box asked for.
    std::wstring boxText;
    bool boxExitOnConfirm = false;
    // The quest message box, once made.
    std::shared_ptr<WidgetDialogBox> questBox;
};
