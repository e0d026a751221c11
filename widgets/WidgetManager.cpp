#include "widgets/WidgetManager.h"

#include "widgets/WidgetBase.h"

#include <algorithm>

void WidgetManager::AddWidget(WidgetBase* window)
{
    if (!window)
        return;
    window->number = nextNumber++;
    window->SetScale(scaleX, scaleY);
    widgets_.push_back(window);
}

void WidgetManager::RemoveWidget(WidgetBase* window)
{
    widgets_.erase(std::remove(widgets_.begin(), widgets_.end(), window), widgets_.end());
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

bool WidgetManager::Update(int mouseX, int mouseY)
{
    bool taken = false;
    // By index: a window's step may register or remove windows.
    for (size_t i = 0; i < widgets_.size(); ++i) {
        WidgetBase* window = widgets_[i];
        if (!window->isVisible)
            continue;
        if (!taken && window->HitTest(mouseX, mouseY))
            taken = true;
        window->Update(mouseX, mouseY);
    }
    return taken;
}

void WidgetManager::Render()
{
    for (size_t i = 0; i < widgets_.size(); ++i)
        if (widgets_[i]->isVisible)
            widgets_[i]->Render();
}

void WidgetManager::SetScale(float x, float y)
{
    scaleX = x;
    scaleY = y;
    for (WidgetBase* window : widgets_)
        window->SetScale(x, y);
}
