#pragma once

#include "app/SingletonTemplate.h"

#include <deque>
#include <string>

// The queue of messages shown to the player one at a time ("NoSoundCard",
// "BrokenUserList", ...). The message window comes with the dialogs; until
// then the message taken from the queue is only remembered.
class MessageDialogManager : public SingletonTemplate<MessageDialogManager> {
public:
    void AddMessage(const std::string& textKey) { queue.push_back(textKey); }
    // Shows the next queued message when none is showing.
    void Update()
    {
        if (!showing.empty() || queue.empty())
            return;
        showing = queue.front();
        queue.pop_front();
    }

    // A message box with a text ready to show; with exitOnConfirm its
    // confirmation ends the program. The box window comes with the dialogs;
    // until then the last box asked for is only remembered.
    void ShowBox(const std::wstring& text, bool exitOnConfirm)
    {
        boxText = text;
        boxExitOnConfirm = exitOnConfirm;
    }

    std::deque<std::string> queue;
    std::wstring boxText;
    bool boxExitOnConfirm = false;
    std::string showing;
};
