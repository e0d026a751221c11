#include "widgets/WidgetManager.h"

#include "widgets/WidgetBase.h"

void WidgetManager::AddWidget(WidgetBase* window)
{
    if (!window)
        return;
    window->number = nextNumber++;
    window->SetScale(scaleX, scaleY);
    widgets_.push_back(window);
}

WidgetBase* WidgetManager::FindWidget(const std::string& name) const
{
    for (WidgetBase* window : widgets_)
        if (window->name == name)
            return window;
    return nullptr;
}

void WidgetManager::ShowWidget(const std::string& name, bool now)
{
    if (WidgetBase* window = FindWidget(name))
        window->RequestShow(now);
}
