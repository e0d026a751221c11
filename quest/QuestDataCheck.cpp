/*
 * Checks the names that quest tasks mention against the names the game data really has.
 * CheckTaskNames goes through a task's arguments as its command row describes them and collects
 * each unknown name without changing anything. CollectMapNodeNames gathers node names by reading
 * the map files and the zoom zone maps they lead to. Both parts work on plain sets of names, so
 * neither needs a running game.
 */
#include "quest/QuestDataCheck.h"

#include "app/PakFile.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "quest/QUEffectCommand.h"
#include "scene/MapPictures.h"

#include <tinyxml2.h>


namespace {

// Scene nodes that every map has without naming them.
bool IsBuiltInNode(const std::string& name) { return name == "__CamLayers"; }

// A key that is missing from the table counts the same as a name missing under it.
bool Has(const std::map<std::string, std::set<std::string>>& table, const std::string& key, const std::string& name)
{
    auto found = table.find(key);
    return found != table.end() && found->second.count(name) != 0;
}

// The task's name that stands for an argument; empty for a field that is
// no name.
const std::string& NameOf(const QUTask& task, QUTaskField field)
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string none;
    switch (field) {
    case QUTaskField::Text:
        return task.text;
    case QUTaskField::DestID:
        return task.destID;
    case QUTaskField::CounterID:
        return task.counterID;
    default:
        return none;
    }
}

} // namespace

std::vector<UnknownName> CheckTaskNames(
    const QUTask& task, const QuestNames& names, const std::string& ownerLevel, const CommandRow* row)
{
    std::vector<UnknownName> unknown;
    auto report = [&unknown](const std::string& kind, const std::string& name, const std::string& owner = {}) {
        unknown.push_back({ kind, name, owner });
    };
    auto counter = [&](const std::string& name) {
        if (!names.counters.count(name))
            report("counter", name);
    };
    if (task.kind == 0) {
        counter(task.counterID);
        return unknown;
    }
    // A script call has no named arguments to check here, and without a row nothing says what the
    // arguments mean.
    if (task.scriptCall || !row)
        return unknown;
    const std::string& effect = task.taskID;
    // What the arguments before the one at hand named.
    std::string item;
    // The arguments are checked in row order, and a state or level task is judged against the item
    // or level named before it. These variables carry that context from one argument to the next.
    bool itemKnown = false;
    std::string level;
    bool levelKnown = false;
    const std::string* counterName = nullptr;
    for (const CommandArgument& argument : row->arguments) {
        if (!argument.field || argument.names == QUNames::None)
            continue;
        const std::string& name = NameOf(task, *argument.field);
        switch (argument.names) {
        case QUNames::None:
            break;
        case QUNames::Item:
            item = name;
            itemKnown = names.items.count(name) != 0;
            if (!itemKnown)
                report("item", name);
            break;
        case QUNames::ItemState:
            // With an unknown item the state is skipped: the item itself has already been
            // reported, and a second report would add nothing.
            if (!itemKnown || name.empty())
                break;
            if (effect == "setOverState") {
                if (!Has(names.overStates, item, name))
                    report("mouse-over state", name, "item " + item);
            } else if (!Has(names.clickStates, item, name)) {
                report("click state", name, "item " + item);
            }
            break;
        case QUNames::ItemOrNode:
        case QUNames::ItemOrNodeOrHintNode:
        case QUNames::TakenItem:
            // Names that begin with "partHint" are accepted without a lookup in this kind of
            // argument.
            if (argument.names == QUNames::ItemOrNodeOrHintNode && name.rfind("partHint", 0) == 0)
                break;
            if (argument.names == QUNames::TakenItem && effect == "takeItemFile")
                break;
            // An empty node set turns off the whole test, item names included, because a name that
            // is no item might still be a node.
            if (!names.nodes.empty() && !IsBuiltInNode(name) && !names.items.count(name) && !names.nodes.count(name))
                report("item or node", name);
            break;
        case QUNames::Level:
            if (!name.empty() && !names.levels.count(name))
                report("level", name);
            break;
        case QUNames::LevelOrOwn:
            // The level is kept for the level task that may follow. With an empty argument in a
            // task of "scene1", the task name is looked up among those of "scene1".
            level = name.empty() ? ownerLevel : name;
            levelKnown = names.levels.count(level) != 0;
            if (!levelKnown && !level.empty())
                report("level", level);
            break;
        case QUNames::LevelTask:
            if (levelKnown && !name.empty() && !Has(names.levelTasks, level, name))
                report("level task", name, "level " + level);
            break;
        case QUNames::SwitchedOnLevelTask:
            // Switching off what is not there does nothing and harms
            // nothing (one switch-off for every level of a gallery);
            // switching on what is not there leaves the game waiting.
            if (levelKnown && task.val != 0 && !Has(names.roomTasks, level, name))
                report("scheduled level task", name, "level " + level);
            break;
        case QUNames::Counter:
            // Several arguments may name a counter; the first that is not empty is used, and only
            // that one is checked after the loop. With "" and then "clock", "clock" is checked.
            if (!counterName || counterName->empty())
                counterName = &name;
            break;
        }
    }
    if (counterName)
        counter(*counterName);
    return unknown;
}

std::set<std::string> CollectMapNodeNames(const std::vector<std::string>& mapFiles)
{
    std::set<std::string> names;
    std::set<std::string> read;
    // The maps still to read, each with its depth below the scene's map:
    // a list, not a call per map, so that a long chain of zones' maps
    // costs no stack.
    struct Pending {
        std::string file;
        size_t depth;
    };
    std::vector<Pending> maps;
    // Maps are taken from the back of the list, so pushing them in reverse has the first file read
    // first.
    for (auto file = mapFiles.rbegin(); file != mapFiles.rend(); ++file)
        maps.push_back({ *file, 0 });
    while (!maps.empty()) {
        // Moved out before pop_back destroys the entry; the pushes further down may also
        // reallocate the vector, so a reference into it would not survive.
        const Pending map = std::move(maps.back());
        maps.pop_back();
        // A zoom zone's map may name the map it lies in: each file once.
        if (map.file.empty() || !read.insert(map.file).second)
            continue;
        tinyxml2::XMLDocument document;
        if (!LoadXmlFile(document, map.file))
            continue;
        // The elements are walked with a list as well, so deep nesting costs no stack. A null root
        // is skipped by the test in the loop.
        std::vector<const tinyxml2::XMLElement*> pending { document.RootElement() };
        while (!pending.empty()) {
            const tinyxml2::XMLElement* element = pending.back();
            pending.pop_back();
            if (!element)
                continue;
            if (const char* id = element->Attribute("item_id"))
                names.insert(id);
            if (const char* zone = element->Attribute("file_map")) {
                // Scene maps have depth 0 and the maps they name depth 1. If the limit were 2,
                // maps at depth 2 would still be read, but the zones they name would be refused
                // with a warning.
                if (map.depth < kDeepestZoneMap)
                    maps.push_back({ ResolveResourcePath(zone), map.depth + 1 });
                else
                    LogWarning("Game: the zoom zone map " + std::string(zone) + " named in " + map.file
                        + " lies deeper than " + std::to_string(kDeepestZoneMap)
                        + " zone maps below its scene's map; it is not loaded");
            }
            for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
                 child = child->NextSiblingElement())
                pending.push_back(child);
        }
    }
    return names;
}
