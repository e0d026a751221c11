// The inventory rules of quest logic: items taken from the scene and flown
// to the bar, the primary and secondary lists, the item in hand, clicks on
// inventory items and clearing.
#include "quest/QUItemManager.h"

#include "quest/BaseResources.h"
#include "app/ParseUtils.h"
#include "app/ResourcePaths.h"
#include "app/VarDB.h"
#include "engine/Camera2d.h"
#include "engine/Surface.h"
#include "engine/sound/SoundManager.h"
#include "quest/GamePort.h"
#include "quest/DCManager.h"
#include "quest/FlyItemManager.h"
#include "quest/QULevelManager.h"
#include "scene/BoardView.h"
#include "scene/ComplexNodeManager.h"
#include "scene/GameModes.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"

#include <tinyxml2.h>

#include <algorithm>

namespace {

using SurfacePtr = std::shared_ptr<ENG_Surface>;

// FlyItemToInventory's kind for an item that flies back from the cursor.
constexpr int kDrop = 200;

// A picture file with its "_mini" taken out: only a name that ends in
// "_mini" followed by a three-letter extension is changed.
std::string WithoutMini(const std::string& file)
{
    const std::string mini = "_mini";
    // The length check comes first because the sizes are unsigned and the subtraction below would
    // wrap on a short name. "key_mini.png" has 12 characters, so the suffix is looked for at 12 -
    // 4 - 5 = 3, and the result is "key" plus ".png".
    if (file.size() < mini.size() + 4 || file[file.size() - 4] != '.')
        return file;
    const size_t at = file.size() - 4 - mini.size();
    if (file.compare(at, mini.size(), mini) != 0)
        return file;
    return file.substr(0, at) + file.substr(file.size() - 4);
}

std::vector<InventoryEntry>::iterator FindIn(std::vector<InventoryEntry>& list, const std::string& itemId)
{
    // On a miss this gives the end of the list passed in, so the result must be compared with that
    // same list's end.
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
    // An entry may have no picture, for example when its file did not load; then there is no use
    // to give back.
    if (!entry.surface)
        return;
    // The cache is told while the entry still holds its handle, as the reset below empties it.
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

// True means the task was one of the two kinds handled here, even if nothing was taken; false is
// kept for other task ids.
bool QUItemManager::TakeItem(const QUTask& task)
{
    const std::string& id = task.destID;
    if (task.taskID == "takeItem") {
        Node* node = gameMap ? gameMap->GetNode(id) : nullptr;
        if (!node)
            return true;
        auto* image = dynamic_cast<ImageNode*>(node);
        // A node that is not an image has no mini picture. The null then makes the add methods
        // refuse the item, since they need a cached picture.
        ENG_Surface* mini = image ? image->GetMiniSurface() : nullptr;
        const std::string imageFile = node->file;
        if (gameMode == GameMode::Quest) {
            QUItem* item = GetItem(id);
            if (item) {
                // The item's record says hidden at once, even when the node itself is still fading
                // out below.
                item->nodeVisibleSet = true;
                item->nodeVisible = false;
                item->changed = true;
            }
            // "TakeItemNodeFadeTime" (10 ms units) fades the taken node out,
            // filed under the open zoom zone or else the level, finished
            // when that is left; under 1 (or without the timed commands) the
            // node leaves at once.
            const int fadeTime = VarDB::Instance()->GetDuration("TakeItemNodeFadeTime", 0, kLongestSettingMs / 10);
            DCManager* commands = fadeTime < 1 ? nullptr : DCManager::Instance();
            if (!commands) {
                node->SetVisible(false);
            } else {
                ComplexNodeManager* zones = ComplexNodeManager::Peek();
                std::string owner = zones ? zones->GetOpenZoneName() : std::string();
                if (owner.empty())
                    owner = levels->currentLevelId;
                commands->AddCommand(owner, "fade", item, id + "FadeD", 0, 0, node, fadeTime, 0, true);
            }
            PlayEffectSound("item_found", true);
            // Kind 0 is not a drop, so the flight starts at the node's own position and not at the
            // cursor.
            FlyItemToInventory(id, 0);
            AddPrimaryInventoryItem(id, mini);
            saveRequested = true;
        } else if (gameMode == GameMode::Hog) {
            // The sound and the found list depend on the add: an item already held gives neither.
            if (AddPrimaryInventoryItem(id, mini)) {
                PlayEffectSound("item_found", false);
                foundItems.push_back(InventoryEntry { id, nullptr, imageFile });
            }
            saveRequested = true;
        } else if (gameMode == GameMode::Frog) {
            // A non-zero val1 sends the item to the secondary list, otherwise it goes to the
            // primary one. Separately, a val of 0 also records it among the found items.
            if (task.val1 != 0)
                AddInventoryItem(id, mini);
            else
                AddPrimaryInventoryItem(id, mini);
            PlayEffectSound("item_found", false);
            saveRequested = true;
            if (task.val == 0)
                foundItems.push_back(InventoryEntry { id, nullptr, imageFile });
        }
        return true;
    }
    if (task.taskID == "takeItemFile") {
        // Reads the entry back from the inventory, so it may run only after a successful add. The
        // name is changed on a copy: the inventory keeps the mini picture's file, while the found
        // list gets the name without "_mini".
        auto addFound = [&] {
            InventoryEntry entry = FindInventoryItem(id);
            entry.fileSurface = WithoutMini(entry.fileSurface);
            foundItems.push_back(entry);
        };
        if (gameMode == GameMode::Quest || gameMode == GameMode::Hog) {
            // A refused add, for an item already held or over the limit, ends the task here with
            // no sound, save request or found entry.
            if (!AddPrimaryInventoryItemFile(id, task.text))
                return true;
            PlayEffectSound("item_found", false);
            saveRequested = true;
            if (gameMode == GameMode::Hog && task.val == 0)
                addFound();
        } else if (gameMode == GameMode::Frog) {
            // Here val1 picks the list as it does for "takeItem", and the result of either add
            // decides about the sound, the save and the found entry.
            const bool added = task.val1 != 0 ? AddSecondaryInventoryItemFile(id, task.text)
                                              : AddPrimaryInventoryItemFile(id, task.text);
            if (added) {
                PlayEffectSound("item_found", false);
                saveRequested = true;
                if (task.val == 0)
                    addFound();
            }
        }
        return true;
    }
    return false;
}

// Puts a scene node in hand without entering it in either inventory list, and without running the
// reset or "SetActive" level tasks that SetActiveItem runs.
bool QUItemManager::TakeToUse(const std::string& nodeName)
{
    Node* node = gameMap ? gameMap->GetNode(nodeName) : nullptr;
    if (!node)
        return true;
    activeItem = nodeName;
    auto* image = dynamic_cast<ImageNode*>(node);
    // Without a mini picture the handle is emptied, so the picture of an item held before does not
    // stay on the new one.
    activeItemSurface = image && image->hasMini ? image->miniPicture : nullptr;
    saveRequested = true;
    return true;
}

bool QUItemManager::FlyItemToInventory(const std::string& itemId, int kind)
{
    // The cursor's point on the board, under the main camera: where a
    // dropped item starts (an item taken from the scene starts at its node).
    int px = 0, py = 0;
    Node* node = gameMap ? gameMap->GetNode(itemId) : nullptr;
    if (!node || kind == kDrop) {
        GamePort::Current().PointerCentre(px, py);
        if (boardView && boardView->mainCamera) {
            const ENG_Camera2d& camera = *boardView->mainCamera;
            // A zoom that is zero or negative counts as 1, which keeps the divisions below
            // defined.
            const double zoomX = camera.zoomX > 0.0f ? camera.zoomX : 1.0;
            const double zoomY = camera.zoomY > 0.0f ? camera.zoomY : 1.0;
            // Turns the screen point into a board point by adding the camera's offset. With
            // camera.x at 112 and a zoom of 2, px grows by (512 - 112) / 2 = 200.
            px += TruncateToInt((512 - camera.x) / zoomX);
            py += TruncateToInt((384 - camera.y) / zoomY);
        }
    }
    if (!node) {
        // The picture is that of the item in hand, not one looked up by itemId. A caller dropping
        // an item must therefore start the flight before it clears activeItem.
        InventoryEntry entry = FindInventoryItem(activeItem);
        if (entry.fileSurface.empty() || !gameMap)
            return false;
        ImageNode* made = gameMap->AddImageNode(entry.fileSurface, px, py, 0, 13);
        if (!made)
            return false;
        // The new node takes the item's name and starts hidden; only its picture and position
        // serve the flight.
        made->name = itemId;
        made->SetVisible(false);
        node = made;
    }
    if (kind == kDrop)
        return FlyItemManager::StartFlight(node, kDrop, px, py) > 0;
    // The game mode is passed as the flight's kind, and the start is the node's position. As with
    // a drop, only a positive result counts as a flight started.
    return FlyItemManager::StartFlight(node, gameMode, TruncateToInt(node->GetPosX()), TruncateToInt(node->GetPosY())) > 0;
}

// Returns a copy, primary list first. A miss gives an entry with an empty itemID, which is what
// the callers test for.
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
    // Only a picture found in the cache gives a handle here; for another one the overload below
    // gets an empty handle and adds nothing.
    AddInventoryItem(itemId, SharedHandle(picture));
}

void QUItemManager::AddInventoryItem(const std::string& itemId, const std::shared_ptr<ENG_Surface>& shared)
{
    // The search covers both lists, so an id can be held once in total. An empty id is refused
    // because it would look like a miss to FindInventoryItem.
    if (itemId.empty() || !FindInventoryItem(itemId).itemID.empty())
        return;
    if (!shared)
        return;
    // The mini picture's file is stored for saving. Without a node it stays empty, and
    // ReadInventory then takes the picture from the scene node instead.
    auto* node = dynamic_cast<ImageNode*>(gameMap ? gameMap->GetNode(itemId) : nullptr);
    secondaryInventory.push_back(InventoryEntry { itemId, shared, node ? node->miniFile : std::string() });
    saveRequested = true;
}

// Unlike the secondary adds, this one does not request a save itself; TakeItem does so after
// calling it.
bool QUItemManager::AddPrimaryInventoryItem(const std::string& itemId, const ENG_Surface* picture)
{
    if (itemId.empty() || !FindInventoryItem(itemId).itemID.empty())
        return false;
    SurfacePtr shared = SharedHandle(picture);
    if (!shared)
        return false;
    // The node supplies just the file name; the item is added with its picture even if the node is
    // gone.
    auto* node = dynamic_cast<ImageNode*>(gameMap ? gameMap->GetNode(itemId) : nullptr);
    primaryInventory.push_back(InventoryEntry { itemId, shared, node ? node->miniFile : std::string() });
    TellItemAdded(primaryInventory);
    return true;
}

bool QUItemManager::InventoryHasRoom(const std::string& itemId, const std::string& file)
{
    // Adds up the text held by both lists, ids plus file names: an entry "key" with "key.png"
    // counts 3 + 7 = 10 bytes. The limit is asked with the entry count, this sum and the size of
    // the newcomer.
    size_t bytes = 0;
    for (const std::vector<InventoryEntry>* list : { &primaryInventory, &secondaryInventory })
        for (const InventoryEntry& entry : *list)
            bytes += entry.itemID.size() + entry.fileSurface.size();
    return inventoryLimit_.Admits(
        primaryInventory.size() + secondaryInventory.size(), bytes, itemId.size() + file.size(), itemId);
}

bool QUItemManager::AddPrimaryInventoryItemFile(const std::string& itemId, const std::string& file)
{
    // The room check comes last, so the limit is not consulted for an empty or repeated id.
    if (itemId.empty() || !FindInventoryItem(itemId).itemID.empty() || !InventoryHasRoom(itemId, file))
        return false;
    // The entry is added even if its picture cannot be loaded. It then has an empty handle but
    // keeps its file name, so a save still records it.
    primaryInventory.push_back(InventoryEntry { itemId, LoadPicture(file), file });
    TellItemAdded(primaryInventory);
    return true;
}

bool QUItemManager::AddSecondaryInventoryItemFile(const std::string& itemId, const std::string& file)
{
    if (itemId.empty() || !FindInventoryItem(itemId).itemID.empty() || !InventoryHasRoom(itemId, file))
        return false;
    // The secondary list raises no "ItemAdded" event and does not notify the inventory port; it
    // just requests a save.
    secondaryInventory.push_back(InventoryEntry { itemId, LoadPicture(file), file });
    saveRequested = true;
    return true;
}

// Takes the entry out of the list that holds it and reports whether there was one. An item in hand
// is not looked at here; RemoveInventoryItem deals with that first.
bool QUItemManager::RemoveInventoryEntry(const std::string& itemId)
{
    auto found = FindIn(primaryInventory, itemId);
    if (found != primaryInventory.end()) {
        // The picture is released before the erase, which destroys the entry and makes the
        // iterator invalid.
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
    // An id in neither list counts as done, and the item in hand is left alone in that case.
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
    // Choosing the item already in hand puts it back, with sound and flight. The result is false
    // because nothing is in hand afterwards.
    if (!activeItem.empty() && activeItem == itemId) {
        ResetActiveItem(false);
        return false;
    }
    // The previous item goes back silently, since another is about to take its place. This happens
    // before the lookup, so an unknown id leaves the hand empty.
    ResetActiveItem(true);
    InventoryEntry entry = FindInventoryItem(itemId);
    if (entry.itemID.empty())
        return false;
    activeItemSurface = entry.surface;
    activeItem = itemId;
    PlayEffectSound("item_set_active", true);
    // The item is already in hand when its tasks run, so they can refer to it. For "key" the tasks
    // are those named "keySetActive".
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
    // A copy is needed because the level task can change activeItem. The comparison below then
    // lets the item fly back only if it is still the one in hand.
    const std::string held = activeItem;
    RunTasks(levels->GetLevelTasks("", "ResetActiveInventoryItem"), false);
    if (!silent) {
        PlayEffectSound("item_reset_active", false);
        if (activeItem == held)
            FlyItemToInventory(held, kDrop);
    }
    // Cleared after the flight has started, because FlyItemToInventory may need activeItem to find
    // the picture.
    activeItem.clear();
    activeItemSurface.reset();
    resettingActiveItem_ = false;
}

// True is returned only for an armed hint click that found "Hint" tasks. An ordinary click returns
// false even when it has left tasks in pendingTasks, so the result does not tell whether there is
// work to run.
bool QUItemManager::ClickInventoryItem(const std::string& itemId)
{
    if (FindInventoryItem(itemId).itemID.empty())
        return false;
    // Looked up without marking the item's level active.
    const QUItem* item = FindItem(itemId);
    if (hintClickArmed) {
        // The armed hint is used up by this click even if the item has no hint tasks.
        hintClickArmed = false;
        if (!item)
            return false;
        pendingTasks = item->GetClickTasks("Hint");
        return !pendingTasks.empty();
    }
    if (!item)
        return false;
    pendingTasks = item->GetClickTasks("clickInventory");
    // The click's tasks stay if at least one of them names the item in hand as its source, and
    // then the whole list stays. With tasks for "knife" and "torch", holding the knife keeps both,
    // while holding a lamp drops both.
    if (!pendingTasks.empty()
        && std::none_of(pendingTasks.begin(), pendingTasks.end(),
            [&](const QUTask& task) { return task.sourceID == activeItem; }))
        pendingTasks.clear();
    return false;
}

bool QUItemManager::ClearInventories()
{
    // The hand is emptied as well, which ClearInventory does not do.
    activeItem.clear();
    activeItemSurface.reset();
    GamePort::Current().ItemInHandReleased();
    // Each picture is handed back before the list is cleared; clearing alone would drop the
    // handles without telling the cache.
    for (InventoryEntry& entry : primaryInventory)
        ReleasePicture(entry);
    primaryInventory.clear();
    // The port is told about the primary list only, once it is empty.
    InventoryPort::Current().InventoryChanged(primaryInventory);
    for (InventoryEntry& entry : secondaryInventory)
        ReleasePicture(entry);
    secondaryInventory.clear();
    return true;
}

// Empties both lists but leaves activeItem set, so an item can stay in hand without an entry
// behind it.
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
    // The lists are written in their own order, primary first, under two element names that
    // ReadInventory uses to tell them apart. The item in hand is saved by id alone.
    tinyxml2::XMLElement* inventory = parent.InsertNewChildElement("Inventory");
    inventory->SetAttribute("ActiveIItemID", activeItem.c_str());
    for (const auto& [list, name] :
        { std::pair { &primaryInventory, "InventoryItem" }, std::pair { &secondaryInventory, "SecondaryInventoryItem" } })
        for (const InventoryEntry& entry : *list) {
            tinyxml2::XMLElement* item = inventory->InsertNewChildElement(name);
            item->SetAttribute("IItemID", entry.itemID.c_str());
            // The path is stored in its collapsed form, and ReadInventory expands it again.
            item->SetAttribute("IItemFileSurface", CollapseResourcesPrefix(entry.fileSurface).c_str());
        }
}

void QUItemManager::ReadInventory(const tinyxml2::XMLElement& inventory)
{
    // The old lists must go first: the adds below refuse ids already held, so leftovers would keep
    // their old entries and list.
    ClearInventories();
    for (const tinyxml2::XMLElement* item = inventory.FirstChildElement(); item; item = item->NextSiblingElement()) {
        const std::string name = item->Name();
        const bool primary = name == "InventoryItem";
        // Elements with other names are skipped, as are items without an id, and reading goes on
        // with the next one.
        if (!primary && name != "SecondaryInventoryItem")
            continue;
        const char* id = item->Attribute("IItemID");
        const char* file = item->Attribute("IItemFileSurface");
        if (!id || !*id)
            continue;
        // A saved file restores the item without its scene node, subject to the inventory limit.
        // Either way, each primary item added raises "ItemAdded" just as one taken in play does.
        if (file && *file) {
            const std::string path = ExpandResourcesPrefix(file);
            if (primary)
                AddPrimaryInventoryItemFile(id, path);
            else
                AddSecondaryInventoryItemFile(id, path);
            continue;
        }
        // Without a saved file the picture has to come from the scene, so the map must already
        // hold the item's image node; if it does not, the item is left out.
        auto* node = dynamic_cast<ImageNode*>(gameMap ? gameMap->GetNode(id) : nullptr);
        if (!node)
            continue;
        if (primary)
            AddPrimaryInventoryItem(id, node->GetMiniSurface());
        else
            AddInventoryItem(id, node->GetMiniSurface());
    }
    // This has to follow the loop because SetActiveItem accepts only items found in the lists. It
    // also plays its sound and runs the item's "SetActive" tasks, so loading can trigger level
    // logic.
    if (const char* held = inventory.Attribute("ActiveIItemID"); held && *held)
        SetActiveItem(held);
}
