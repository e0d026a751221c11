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
    // Forgets the window (its owner deletes it).
    void RemoveWidget(WidgetBase* window);
    // The registered window of that name, or null.
    WidgetBase* FindWidget(const std::string& name) const;
    // Asks the named window to show (now, or after its show delay); nothing
    // when there is no such window.
    void ShowWidget(const std::string& name, bool now);

    // The per-frame step with the mouse in board offset pixels: updates the
    // visible windows in registration order; true when one of them took the
    // mouse.
    bool Update(int mouseX, int mouseY);
    // Draws every visible window, oldest registration first.
    void Render();
    // Stores the window scale and gives it to every window.
    void SetScale(float x, float y);

    const std::vector<WidgetBase*>& Widgets() const { return widgets_; }

    int firstNumber = 0;
    int nextNumber = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;

private:
    std::vector<WidgetBase*> widgets_;
};
