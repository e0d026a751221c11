// Hidden-object progress: which entries of a level's group set were found,
// the list the item bars show, the clickable nodes of the chosen set and the
// hint's random target.
#include "quest/QUItemManager.h"

#include "app/Random.h"
#include "app/UTFTextMap.h"
#include "quest/UserPlayersManager.h"
#include "quest/QULevelManager.h"
#include "scene/LMap.h"
#include "scene/Node.h"

#include <string>

namespace {

// The set id the game type stands for.
std::string SetIdOf(int gameType, const std::string& current)
{
    // Types 0 and 1 read the player's own choice. Other values, such as the -1 passed by the list,
    // count and hint methods, keep the set passed in as current.
    if (gameType != 0 && gameType != 1)
        return current;
    UserPlayersManager* players = UserPlayersManager::Peek();
    auto player = players ? players->GetCurrentPlayer() : nullptr;
    if (!player)
        return current;
    const std::string& own = gameType == 0 ? player->mHOItemGroupIDNormal : player->mHOItemGroupIDExtra;
    // A profile that never chose a set plays the current one.
    return own.empty() ? current : own;
}

} // namespace

// Forwards to the const overload so the lookup is written once. Casting const away is sound
// because this overload runs on a non-const manager, whose map is itself writable.
std::map<std::string, HOItemGroup>* QUItemManager::FindHOSet(int gameType, const std::string& levelId)
{
    return const_cast<std::map<std::string, HOItemGroup>*>(
        static_cast<const QUItemManager*>(this)->FindHOSet(gameType, levelId));
}

const std::map<std::string, HOItemGroup>* QUItemManager::FindHOSet(int gameType, const std::string& levelId) const
{
    // An empty level id stands for the current level. The lookup uses find, so asking for an
    // unknown level or set returns null and adds nothing to the map.
    auto level = hoGroups.find(levelId.empty() ? levels->currentLevelId : levelId);
    if (level == hoGroups.end())
        return nullptr;
    auto set = level->second.find(SetIdOf(gameType, hoGroupSetID));
    return set == level->second.end() ? nullptr : &set->second;
}

// Returns 0 when nothing new was found, 1 for a newly found entry and 2 for one that goes to the
// inventory.
int QUItemManager::MarkHOItemFound(const std::string& itemId, const std::string& levelId, int gameType)
{
    auto* set = FindHOSet(gameType, levelId);
    if (!set)
        return 0;
    // A group's own name wins over member ids: a hit here ends the search, and a group already
    // found answers 0 without looking at members.
    auto own = set->find(itemId);
    if (own != set->end()) {
        HOItemGroup& group = own->second;
        if (group.found)
            return 0;
        group.found = true;
        return group.inventory ? 2 : 1;
    }
    // Passes over members already found, so an id listed in two groups is credited to the first
    // group that still lacks it, in name order.
    for (auto& [name, group] : *set) {
        if (group.items.empty())
            continue;
        int result = 0;
        auto member = group.items.find(itemId);
        if (member != group.items.end() && !member->second.found) {
            member->second.found = true;
            result = member->second.inventory ? 2 : 1;
            // The count holds the members still to be found. With three members it goes 3, 2, 1,
            // 0, and the check below marks the group itself found at 0.
            --group.count;
        }
        if (group.count <= 0)
            group.found = true;
        if (result != 0)
            return result;
    }
    return 0;
}

bool QUItemManager::ResetHOGroups(int gameType, const std::string& levelId)
{
    auto* set = FindHOSet(gameType, levelId);
    if (!set)
        return true;
    for (auto& [name, group] : *set) {
        group.found = false;
        if (group.items.empty())
            continue;
        // Marking lowers the count, so a reset has to rebuild it from the member map; otherwise
        // the group would close before all its members were found again.
        group.count = int(group.items.size());
        for (auto& [id, member] : group.items)
            member.found = false;
    }
    return true;
}

// A group with members contributes their ids and not its own name; a group without members
// contributes its name. An unknown set gives an empty list.
std::vector<std::string> QUItemManager::CollectHOItems(int gameType, const std::string& levelId, bool found) const
{
    std::vector<std::string> names;
    const auto* set = FindHOSet(gameType, levelId);
    if (!set)
        return names;
    for (const auto& [name, group] : *set) {
        if (group.items.empty()) {
            if (group.found == found)
                names.push_back(name);
            continue;
        }
        for (const auto& [id, member] : group.items)
            if (member.found == found)
                names.push_back(id);
    }
    return names;
}

int QUItemManager::CountUnfoundHOGroups()
{
    // -1 with an empty level selects the current set of the current level.
    const auto* set = FindHOSet(-1, "");
    int unfound = 0;
    if (set)
        for (const auto& [name, group] : *set)
            unfound += group.found ? 0 : 1;
    // Counts groups, not members: a group with three members left adds one.
    return unfound;
}

void QUItemManager::RebuildHOList()
{
    hoList.clear();
    auto* set = FindHOSet(-1, "");
    if (!set)
        return;
    UTFTextMap* texts = UTFTextMap::Peek();
    for (auto& [name, group] : *set) {
        // The text is looked up once and kept in the group. A missing text leaves it empty, so the
        // next rebuild looks and warns again.
        if (group.text.empty() && texts && !name.empty()) {
            if (texts->GetText(1, name).id.empty())
                texts->WarnMissingText(name, "hidden-object group " + name);
            else
                group.text = texts->GetText(1, name).wide;
        }
        HOListEntry entry;
        entry.id = name;
        entry.text = group.text;
        entry.counted = !group.items.empty() && group.count > 0;
        // The number goes on the entry's copy only. A text "Key" with three members left shows
        // "Key (3)"; writing it to the group would pile up suffixes with each rebuild.
        if (entry.counted)
            entry.text += L" (" + std::to_wstring(group.count) + L")";
        entry.inventory = group.inventory;
        entry.found = group.found;
        hoList.push_back(std::move(entry));
    }
}

bool QUItemManager::ApplyHOGroupSet(const std::string& levelId, const std::string& setId)
{
    auto level = hoGroups.find(levelId.empty() ? levels->currentLevelId : levelId);
    if (level == hoGroups.end())
        return true;
    const std::string chosen = setId.empty() ? hoGroupSetID : setId;
    auto clickable = [this](const std::map<std::string, HOItemGroup>& groups, bool on) {
        auto apply = [this, on](const std::string& nodeName) {
            if (Node* node = gameMap ? gameMap->GetNode(nodeName) : nullptr)
                node->hitMask = on;
        };
        for (const auto& [name, group] : groups) {
            // While members remain to be found, the member nodes take the clicks, found ones
            // included; otherwise the node named like the group does.
            if (!group.items.empty() && group.count > 0) {
                for (const auto& [id, member] : group.items)
                    apply(id);
            } else {
                apply(name);
            }
        }
    };
    // The other sets are switched off before the chosen one is switched on, so a node shared by
    // two sets ends up clickable.
    for (const auto& [id, groups] : level->second)
        if (id != chosen)
            clickable(groups, false);
    auto set = level->second.find(chosen);
    if (set != level->second.end())
        clickable(set->second, true);
    return true;
}

// The pointer leads into the stored map, so changes made through it count for the other methods;
// null means the current set lacks the group.
HOItemGroup* QUItemManager::GetHOItemGroup(const std::string& groupName)
{
    auto* set = FindHOSet(-1, "");
    if (!set)
        return nullptr;
    auto group = set->find(groupName);
    return group == set->end() ? nullptr : &group->second;
}

std::string QUItemManager::GetRandomHintItem()
{
    const auto* set = FindHOSet(-1, "");
    if (!set)
        return std::string();
    std::vector<std::string> candidates;
    for (const auto& [name, group] : *set) {
        // A group without members qualifies by its found flag alone, while members must also have
        // a visible, registered node.
        if (group.items.empty()) {
            if (!group.found)
                candidates.push_back(name);
            continue;
        }
        for (const auto& [id, member] : group.items) {
            if (member.found)
                continue;
            Node* node = gameMap ? gameMap->GetNode(id) : nullptr;
            if (node && node->visible && node->registered)
                candidates.push_back(id);
        }
    }
    if (candidates.empty())
        return std::string();
    // The empty case has returned above, so there is at least one name to pick from.
    return candidates[size_t(CurrentRandom().Below(int(candidates.size())))];
}
