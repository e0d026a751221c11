#include "quest/FlyItemManager.h"

#include "quest/NaturalCubicSpline.h"
#include "script/LuaCall.h"

FlyItem::FlyItem() = default;
FlyItem::~FlyItem() = default;

FlyItemManager::FlyItemManager() = default;
FlyItemManager::~FlyItemManager() = default;

int FlyItemManager::StartFlight(Node* /*itemNode*/, int /*kind*/, int /*startX*/, int /*startY*/) { return 0; }

void FlyItemManager::Update()
{
    if (FlyItemManager* flights = Peek())
        flights->Step();
}

void FlyItemManager::Step() {}

void FlyItemManager::DropAll() { flights_.clear(); }

const FlyItem* FlyItemManager::FindFlight(const std::string& itemName) const
{
    for (const auto& flight : flights_)
        if (flight->itemName == itemName)
            return flight.get();
    return nullptr;
}
