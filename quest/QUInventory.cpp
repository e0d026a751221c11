// The inventory rules of quest logic: the primary and secondary lists, the
// item in hand, clicks on inventory items and clearing.
#include "quest/QUItemManager.h"

#include "quest/BaseResources.h"
#include "app/ResourcePaths.h"
#include "engine/Surface.h"
#include "engine/sound/SoundManager.h"
#include "quest/GamePort.h"
#include "quest/QULevelManager.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"

#include <tinyxml2.h>

#include <algorithm>

namespace {

using SurfacePtr = std::shared_ptr<ENG_Surface>;

std::vector<InventoryEntry>::iterator FindIn(std::vector<InventoryEntry>& list, const std::string& itemId)
{
    return std::find_if(list.begin(), list.end(), [&](const InventoryEntry& e) { return e.itemID == itemId; });
}

// The cache's shared handle of a picture; empty for none or a picture that
// is not cached.
SurfacePtr SharedHandle(const ENG_Surface* picture)
{
    BaseResources* resources = BaseResources::Instance();
    return picture && resources ? resources->FindSharedSurface(picture) : SurfacePtr();
}

SurfacePtr LoadPicture(const std::string& file)
{
    BaseResources* resources = BaseResources::Instance();
    return resources && !file.empty() ? resources->GetSurface(file, false, false) : SurfacePtr();
}

// Gives the entry's use of its cached picture back.
void ReleasePicture(InventoryEntry& entry)
{
    if (!entry.surface)
        return;
    if (BaseResources* resources = BaseResources::Instance())
        resources->UnLoadSurface(entry.surface);
    entry.surface.reset();
}

// An item came into the primary inventory: the scripts hear it
// ("Inventory_onItemAdded", the main bar's event) before the bars show it.
void TellItemAdded(const std::vector<InventoryEntry>& primary)
{
    if (const auto& raise = TaskScripts().raiseEvent)
        raise("Inventory", "ItemAdded");
    InventoryPort::Current().InventoryChanged(primary);
}

} // namespace

InventoryEntry QUItemManager::FindInventoryItem(const std::string& itemId) const
{
    for (const std::vector<InventoryEntry>* list : { &primaryInventory, &secondaryInventory })
        for (const InventoryEntry& entry : *list)
            if (entry.itemID == itemId)
                return entry;
    return InventoryEntry {};
}

void QUItemManager::AddInventoryItem(const std::string& itemId, const ENG_Surface* picture)
{
    AddInventoryItem(itemId, SharedHandle(picture));
}

void QUItemManager::AddInventoryItem(const std::string& itemId, const std::shared_ptr<ENG_Surface>& shared)
{
    if (itemId.empty() || !FindInventoryItem(itemId).itemID.empty())
        return;
    if (!shared)
        return;
    auto* node = dynamic_cast<ImageNode*>(gameMap ? gameMap->GetNode(itemId) : nullptr);
    secondaryInventory.push_back(InventoryEntry { itemId, shared, node ? node->miniFile : std::string() });
    saveRequested = true;
}

bool QUItemManager::AddPrimaryInventoryItem(const std::string& itemId, const ENG_Surface* picture)
{
    if (itemId.empty() || !FindInventoryItem(itemId).itemID.empty())
        return false;
    SurfacePtr shared = SharedHandle(picture);
    if (!shared)
        return false;
    auto* node = dynamic_cast<ImageNode*>(gameMap ? gameMap->GetNode(itemId) : nullptr);
    primaryInventory.push_back(InventoryEntry { itemId, shared, node ? node->miniFile : std::string() });
    TellItemAdded(primaryInventory);
    return true;
}

bool QUItemManager::InventoryHasRoom(const std::string& itemId, const std::string& file)
{
    size_t bytes = 0;
    for (const std::vector<InventoryEntry>* list : { &primaryInventory, &secondaryInventory })
        for (const InventoryEntry& entry : *list)
            bytes += entry.itemID.size() + entry.fileSurface.size();
    return inventoryLimit_.Admits(
        primaryInventory.size() + secondaryInventory.size(), bytes, itemId.size() + file.size(), itemId);
}

bool QUItemManager::AddPrimaryInventoryItemFile(const std::string& itemId, const std::string& file)
{
    if (itemId.empty() || !FindInventoryItem(itemId).itemID.empty() || !InventoryHasRoom(itemId, file))
        return false;
    primaryInventory.push_back(InventoryEntry { itemId, LoadPicture(file), file });
    TellItemAdded(primaryInventory);
    return true;
}

bool QUItemManager::AddSecondaryInventoryItemFile(const std::string& itemId, const std::string& file)
{
    if (itemId.empty() || !FindInventoryItem(itemId).itemID.empty() || !InventoryHasRoom(itemId, file))
        return false;
    secondaryInventory.push_back(InventoryEntry { itemId, LoadPicture(file), file });
    saveRequested = true;
    return true;
}

bool QUItemManager::RemoveInventoryEntry(const std::string& itemId)
{
    auto found = FindIn(primaryInventory, itemId);
    if (found != primaryInventory.end()) {
        ReleasePicture(*found);
        primaryInventory.erase(found);
        InventoryPort::Current().InventoryChanged(primaryInventory);
        return true;
    }
    found = FindIn(secondaryInventory, itemId);
    if (found == secondaryInventory.end())
        return false;
    ReleasePicture(*found);
    secondaryInventory.erase(found);
    return true;
}

bool QUItemManager::RemoveInventoryItem(const std::string& itemId)
{
    if (FindInventoryItem(itemId).itemID.empty())
        return true;
    if (activeItem == itemId) {
        // Out of hand without sound, level task or flight.
        activeItem.clear();
        activeItemSurface.reset();
        GamePort::Current().ItemInHandReleased();
    }
    RemoveInventoryEntry(itemId);
    return true;
}

bool QUItemManager::SetActiveItem(const std::string& itemId)
{
    if (!activeItem.empty() && activeItem == itemId) {
        ResetActiveItem(false);
        return false;
    }
    ResetActiveItem(true);
    InventoryEntry entry = FindInventoryItem(itemId);
    if (entry.itemID.empty())
        return false;
    activeItemSurface = entry.surface;
    activeItem = itemId;
    PlayEffectSound("item_set_active", true);
    RunTasks(levels->GetLevelTasks("", itemId + "SetActive"), false);
    return true;
}

void QUItemManager::ResetActiveItem(bool silent)
{
    // The level task runs while the item is still in hand; a "resetItem"
    // in it must not put the item back a second time.
    if (activeItem.empty() || resettingActiveItem_)
        return;
    resettingActiveItem_ = true;
    const std::string held = activeItem;
    RunTasks(levels->GetLevelTasks("", "ResetActiveInventoryItem"), false);
    if (!silent) {
        PlayEffectSound("item_reset_active", false);
        if (activeItem == held)
            FlyItemToInventory(held, 200);
    }
    activeItem.clear();
    activeItemSurface.reset();
    resettingActiveItem_ = false;
}

bool QUItemManager::ClickInventoryItem(const std::string& itemId)
{
    if (FindInventoryItem(itemId).itemID.empty())
        return false;
    // Looked up without marking the item's level active.
    const QUItem* item = FindItem(itemId);
    if (hintClickArmed) {
        hintClickArmed = false;
        if (!item)
            return false;
        pendingTasks = item->GetClickTasks("Hint");
        return !pendingTasks.empty();
    }
    if (!item)
        return false;
    pendingTasks = item->GetClickTasks("clickInventory");
    if (!pendingTasks.empty()
        && std::none_of(pendingTasks.begin(), pendingTasks.end(),
            [&](const QUTask& task) { return task.sourceID == activeItem; }))
        pendingTasks.clear();
    return false;
}

bool QUItemManager::ClearInventories()
{
    activeItem.clear();
    activeItemSurface.reset();
    GamePort::Current().ItemInHandReleased();
    for (InventoryEntry& entry : primaryInventory)
        ReleasePicture(entry);
    primaryInventory.clear();
    InventoryPort::Current().InventoryChanged(primaryInventory);
    for (InventoryEntry& entry : secondaryInventory)
        ReleasePicture(entry);
    secondaryInventory.clear();
    return true;
}

void QUItemManager::ClearInventory()
{
    // The pictures go back to the surface cache as with every other
    // removal; the item in hand keeps its own handle.
    for (InventoryEntry& entry : primaryInventory)
        ReleasePicture(entry);
    primaryInventory.clear();
    InventoryPort::Current().InventoryChanged(primaryInventory);
    for (InventoryEntry& entry : secondaryInventory)
        ReleasePicture(entry);
    secondaryInventory.clear();
}

void QUItemManager::WriteInventory(tinyxml2::XMLElement& parent) const
{
    tinyxml2::XMLElement* inventory = parent.InsertNewChildElement("Inventory");
    inventory->SetAttribute("ActiveIItemID", activeItem.c_str());
    for (const auto& [list, name] :
        { std::pair { &primaryInventory, "InventoryItem" }, std::pair { &secondaryInventory, "SecondaryInventoryItem" } })
        for (const InventoryEntry& entry : *list) {
            tinyxml2::XMLElement* item = inventory->InsertNewChildElement(name);
            item->SetAttribute("IItemID", entry.itemID.c_str());
            item->SetAttribute("IItemFileSurface", CollapseResourcesPrefix(entry.fileSurface).c_str());
        }
}

void QUItemManager::ReadInventory(const tinyxml2::XMLElement& inventory)
{
    ClearInventories();
    for (const tinyxml2::XMLElement* item = inventory.FirstChildElement(); item; item = item->NextSiblingElement()) {
        const std::string name = item->Name();
        const bool primary = name == "InventoryItem";
        if (!primary && name != "SecondaryInventoryItem")
            continue;
        const char* id = item->Attribute("IItemID");
        const char* file = item->Attribute("IItemFileSurface");
        if (!id || !*id)
            continue;
        if (file && *file) {
            const std::string path = ExpandResourcesPrefix(file);
            if (primary)
                AddPrimaryInventoryItemFile(id, path);
            else
                AddSecondaryInventoryItemFile(id, path);
            continue;
        }
        auto* node = dynamic_cast<ImageNode*>(gameMap ? gameMap->GetNode(id) : nullptr);
        if (!node)
            continue;
        if (primary)
            AddPrimaryInventoryItem(id, node->GetMiniSurface());
        else
            AddInventoryItem(id, node->GetMiniSurface());
    }
    if (const char* held = inventory.Attribute("ActiveIItemID"); held && *held)
        SetActiveItem(held);
}
