#include "widgets/Inventory.h"

#include "scene/ControlNode.h"
#include "scene/GameBoard.h"
#include "scene/LMap.h"
#include "widgets/WidgetFade.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTooltip.h"

Inventory::Inventory(GUI* owner)
    : gui(owner), map(std::make_unique<LMap>()), controls(std::make_unique<ControlNodeMap>())
{
}

Inventory::~Inventory() { DestroyWidgets(); }

void Inventory::CreateWidgets()
{
    if (created_)
        return;
    created_ = true;
    windows_.push_back(std::make_unique<WidgetFade>());
    windows_.push_back(std::make_unique<WidgetTooltip>());
    WidgetManager* manager = WidgetManager::Instance();
    for (const auto& window : windows_)
        manager->AddWidget(window.get());
}

void Inventory::DestroyWidgets()
{
    WidgetManager* manager = WidgetManager::Peek();
    GameBoard* board = GameBoard::Peek();
    for (const auto& window : windows_) {
        if (manager)
            manager->RemoveWidget(window.get());
        if (board && board->fadeWindow == window.get())
            board->fadeWindow = nullptr;
    }
    windows_.clear();
}
