#pragma once

#include "app/SingletonTemplate.h"

#include <string>
#include <vector>

class WidgetBase;

// The registry of GUI windows in registration order. It does not own them:
// their container deletes them at shutdown. The board deletes the manager.
class WidgetManager : public SingletonTemplate<WidgetManager> {
public:
    // The number the first window gets; the next number starts there too.
    void SetWindowNumbers(int first)
    {
        firstNumber = first;
        nextNumber = first;
    }
    // Gives the window the next number and the current scale.
    void AddWidget(WidgetBase* window);
    // The registered window of that name, or null.
    WidgetBase* FindWidget(const std::string& name) const;
    // Asks the named window to show (now, or after its show delay); nothing
    // when there is no such window.
    void ShowWidget(const std::string& name, bool now);

    int firstNumber = 0;
    int nextNumber = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;

private:
    std::vector<WidgetBase*> widgets_;
};
