#include "quest/QuestDataCheck.h"

#include "app/PakFile.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "scene/MapPictures.h"

#include <tinyxml2.h>


namespace {

// Effects whose destID is a quest item, and whose text is one of its
// states.
const std::set<std::string> kItemEffects = { "setOverState", "setClickState", "setOverText", "setPrevState",
    "setClearState", "runItemTasks" };
// Effects whose destID is a scene node (most often an item's own).
const std::set<std::string> kObjectEffects = { "show", "hide", "move", "Move", "moveRelative", "MoveD", "rotate",
    "Rotate", "rotateRelative", "RotateD", "fade", "Fade", "fadeRelative", "FadeD", "scale", "Scale", "scaleRelative",
    "ScaleD", "setTransparency", "SetTransparency", "SetScale", "SetScaleXY", "SetScale_d10", "setSurface", "setText",
    "play", "stop", "pause", "MoveNode", "MoveNode_d10", "SetAngleZ_d10", "setAnimSequense", "startAnimSequense",
    "partHighlight", "particlesHighlightNode", "lookAt", "takeItem", "takeToUse", "itemFound" };
// Effects that act on the counter named by counterID.
const std::set<std::string> kCounterEffects = { "add", "dec", "set" };

// Scene nodes that every map has without naming them.
bool IsBuiltInNode(const std::string& name) { return name == "__CamLayers"; }

bool Has(const std::map<std::string, std::set<std::string>>& table, const std::string& key, const std::string& name)
{
    auto found = table.find(key);
    return found != table.end() && found->second.count(name) != 0;
}

} // namespace

std::vector<UnknownName> CheckTaskNames(const QUTask& task, const QuestNames& names, const std::string& ownerLevel)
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
    if (task.scriptCall)
        return unknown;
    const std::string& effect = task.taskID;
    if (kItemEffects.count(effect)) {
        if (!names.items.count(task.destID)) {
            report("item", task.destID);
        } else if (!task.text.empty()) {
            if (effect == "setOverState" && !Has(names.overStates, task.destID, task.text))
                report("mouse-over state", task.text, "item " + task.destID);
            if ((effect == "setClickState" || effect == "runItemTasks")
                && !Has(names.clickStates, task.destID, task.text))
                report("click state", task.text, "item " + task.destID);
        }
    } else if (kObjectEffects.count(effect)) {
        const std::string& node = task.destID;
        const bool windowNode = (effect == "MoveNode" || effect == "MoveNode_d10") && node.rfind("partHint", 0) == 0;
        if (!names.nodes.empty() && !windowNode && !IsBuiltInNode(node) && !names.items.count(node)
            && !names.nodes.count(node))
            report("item or node", node);
    } else if (effect == "loadLevel" || effect == "levelActivity" || effect == "setActiveLevel") {
        if (!task.text.empty() && !names.levels.count(task.text))
            report("level", task.text);
    } else if (effect == "runLevelTasks" || effect == "tasksSwitch" || effect == "setLevelBackID") {
        const std::string level = task.destID.empty() ? ownerLevel : task.destID;
        if (!names.levels.count(level)) {
            if (!level.empty())
                report("level", level);
        } else if (effect == "runLevelTasks" && !task.text.empty() && !Has(names.levelTasks, level, task.text)) {
            report("level task", task.text, "level " + level);
        } else if (effect == "tasksSwitch" && task.val != 0 && !Has(names.roomTasks, level, task.text)) {
            // Switching off what is not there does nothing and harms
            // nothing (one switch-off for every level of a gallery);
            // switching on what is not there leaves the game waiting.
            report("scheduled level task", task.text, "level " + level);
        }
        if (effect == "setLevelBackID" && !task.text.empty() && !names.levels.count(task.text))
            report("level", task.text);
    } else if (effect == "startCounter" || effect == "stopCounter") {
        counter(task.text.empty() ? task.counterID : task.text);
    } else if (kCounterEffects.count(effect)) {
        counter(task.counterID);
    }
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
    for (auto file = mapFiles.rbegin(); file != mapFiles.rend(); ++file)
        maps.push_back({ *file, 0 });
    while (!maps.empty()) {
        const Pending map = std::move(maps.back());
        maps.pop_back();
        // A zoom zone's map may name the map it lies in: each file once.
        if (map.file.empty() || !read.insert(map.file).second)
            continue;
        tinyxml2::XMLDocument document;
        if (!LoadXmlFile(document, map.file))
            continue;
        std::vector<const tinyxml2::XMLElement*> pending { document.RootElement() };
        while (!pending.empty()) {
            const tinyxml2::XMLElement* element = pending.back();
            pending.pop_back();
            if (!element)
                continue;
            if (const char* id = element->Attribute("item_id"))
                names.insert(id);
            if (const char* zone = element->Attribute("file_map")) {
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
