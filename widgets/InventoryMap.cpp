/*
 * Turns the GUI layout XML into per-window records and a list giving their order. Load picks the
 * file that opens, fills the shared control map from it and passes the "map" element to Parse.
 * Parse registers the variables before it walks the windows, because integer attributes may refer
 * to them; ParseWidgets then descends through nested windows and stores them with AddLayout. The
 * id-keyed table owns the records and the order list refers to them by id, so the two must change
 * together.
 */
#include "widgets/InventoryMap.h"

#include "app/PakFile.h"
#include "app/Platform.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "app/VarDB.h"
#include "scene/ControlNode.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

#include <cstring>

namespace {

constexpr const char* kVarPrefix = "[var]";
constexpr const char* kDefaultPath = "resources\\maps\\GUI\\Inventory.xml";

// A game mode name of a "show" element, -1 for an unknown one.
int ModeNumber(const char* text)
{
    // The numbers are the keys of WidgetLayout::modes, so "hog" makes a window visible under key
    // 1. Matching is case-sensitive, and a null text falls through to -1.
    static const struct {
        const char* name;
        int mode;
    } kModes[] = { { "quest", 0 }, { "hog", 1 }, { "frog", 2 }, { "minigame", 3 }, { "comics", 4 } };
    for (const auto& entry : kModes)
        if (text && std::strcmp(text, entry.name) == 0)
            return entry.mode;
    return -1;
}

int AnchorOf(const char* text)
{
    // A name's index is its Anchor value, so the array must keep the enum's order: "top" is found
    // at 2, which is kTop.
    static const char* const kNames[] = { "left", "right", "top", "bottom" };
    for (int i = 0; i < 4; ++i)
        if (text && std::strcmp(text, kNames[i]) == 0)
            return i;
    return WidgetLayout::kNone;
}

// The leading decimal number after optional blanks; 0 without digits.
int LeadingDecimal(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    return ParseLeadingInt(text);
}

void ReadIntInto(const tinyxml2::XMLElement* element, const char* name, int& field)
{
    // The absent marker leaves the field as it was, so the WidgetLayout defaults survive: without
    // "width" the entry keeps -1. A literal 99999 is taken for absent too.
    int value = InventoryMap::ReadInt(element, name);
    if (value != InventoryMap::kAbsent)
        field = value;
}

void ReadBoolInto(const tinyxml2::XMLElement* element, const char* name, bool& field)
{
    int value = InventoryMap::ReadInt(element, name);
    // A number other than 0 means true; a word such as "true" has no digits, reads as 0 and gives
    // false.
    if (value != InventoryMap::kAbsent)
        field = value != 0;
}

} // namespace

bool LayoutVariable::Parse(const tinyxml2::XMLElement* element)
{
    const char* idText = GetMapAttribute("id", element, false);
    const char* defaultValue = GetMapAttribute("default", element, false);
    if (!idText || !defaultValue)
        return false;
    id = idText;
    const char* config = element->Attribute("config_id");
    configId = config ? config : id;
    defaultText = defaultValue;
    const char* type = element->Attribute("type");
    text = !type || std::strcmp(type, "text") == 0;
    if (!text)
        numericDefault = LeadingDecimal(defaultText.c_str());
    return true;
}

bool LayoutVariable::Create(const tinyxml2::XMLElement* element)
{
    // Parsing into a local first means a rejected element leaves an earlier variable of that id
    // untouched.
    LayoutVariable variable;
    if (!variable.Parse(element))
        return false;
    Registry()[variable.id] = variable;
    return true;
}

std::map<std::string, LayoutVariable>& LayoutVariable::Registry()
{
    static std::map<std::string, LayoutVariable> registry;
    return registry;
}

InventoryMap::~InventoryMap() = default;

int InventoryMap::ReadInt(const tinyxml2::XMLElement* element, const char* name)
{
    const char* text = element ? element->Attribute(name) : nullptr;
    if (!text)
        return kAbsent;
    const size_t prefix = std::strlen(kVarPrefix);
    if (std::strncmp(text, kVarPrefix, prefix) != 0)
        return LeadingDecimal(text);
    const std::string id = text + prefix;
    const auto& registry = LayoutVariable::Registry();
    auto found = registry.find(id);
    if (found == registry.end()) {
        LogWarning("Game: Load inventory map warning: undefined variable " + id + " in attribute " + name);
        return kAbsent;
    }
    const LayoutVariable& variable = found->second;
    // A variable "gap" with default "12" and no config_id asks for the setting "gap" and yields 12
    // when that is absent.
    const int fallback = variable.text ? LeadingDecimal(variable.defaultText.c_str()) : variable.numericDefault;
    return VarDB::Instance()->GetInt(variable.configId, fallback);
}

const WidgetLayout* InventoryMap::GetLayout(const std::string& id) const
{
    auto found = layouts.find(id);
    return found == layouts.end() ? nullptr : found->second.get();
}

WidgetLayout* InventoryMap::GetLayout(const std::string& id)
{
    auto found = layouts.find(id);
    return found == layouts.end() ? nullptr : found->second.get();
}

bool InventoryMap::AddLayout(std::unique_ptr<WidgetLayout> entry)
{
    // Tested before either container changes, so a refused duplicate leaves no stray order record.
    if (layouts.count(entry->id)) {
        LogWarning("Game: Load inventory map warning: duplicate widget id " + entry->id + ", the first entry is kept");
        return false;
    }
    OrderRecord record { entry->order, entry->id };
    auto at = order.begin();
    // Stops at the first order not below the new one, so of equal orders the later arrival comes
    // first: adding 10 to 10, 20 gives the new 10, the old 10, 20.
    while (at != order.end() && at->order < record.order)
        ++at;
    order.insert(at, record);
    layouts[entry->id] = std::move(entry);
    return true;
}

// The records are destroyed here, so pointers obtained from GetLayout dangle afterwards. The
// shared control map and the failure text are left as they are.
void InventoryMap::ClearLayouts()
{
    order.clear();
    layouts.clear();
    skins.clear();
    skinId.clear();
    skinSource.clear();
    defaultSkinSource.clear();
}

bool InventoryMap::Load()
{
    VarDB* settings = VarDB::Instance();
    const std::string path = ResolveResourcePath(settings->GetString("Inventory", kDefaultPath));
    const std::string platformPath = ResolveResourcePath(
        settings->GetString("Inventory_" + Platform::Instance()->GetGuiMapSuffix(), path));
    tinyxml2::XMLDocument document;
    std::string loaded = platformPath;
    if (!LoadXmlFile(document, platformPath)) {
        // When both paths are equal, the attempt below retries the same file and reports it, so a
        // warning here would be doubled.
        if (platformPath != path)
            WarnXmlLoadFailure(document, platformPath, true);
        LogLine("Game: Loading default platform gui map " + path);
        loaded = path;
        if (!LoadXmlFile(document, path)) {
            LogWarning("Game: Load default inventory map error: Can't open file " + path);
            WarnXmlLoadFailure(document, path, true);
            failure = XmlLoadFailure(document, path);
            if (failure.empty())
                failure = "Can't open file " + path;
            return false;
        }
    }
    // A control map set beforehand is kept. The pointer must be settled before Parse, which copies
    // it into the entries.
    if (!sharedControls)
        sharedControls = &ControlNodeMap::Shared();
    sharedControls->LoadFile(loaded);
    const tinyxml2::XMLElement* map = document.FirstChildElement("map");
    // From here on, an empty failure with a false result means that the elements were found but a
    // window entry was faulty.
    failure.clear();
    if (!map)
        failure = "No \"map\" element in " + loaded;
    else if (!map->FirstChildElement("inventory"))
        failure = "No \"inventory\" element in " + loaded;
    // A window the file gets wrong leaves the others in play.
    return Parse(map);
}

bool InventoryMap::Parse(const tinyxml2::XMLElement* element)
{
    if (!element) {
        LogWarning("Game: Load inventory map error: Can't find \"map\" section!");
        return false;
    }
    if (const tinyxml2::XMLElement* exports = element->FirstChildElement("export"))
        for (const tinyxml2::XMLElement* var = exports->FirstChildElement("var"); var;
             var = var->NextSiblingElement("var"))
            LayoutVariable::Create(var);
    if (const tinyxml2::XMLElement* section = element->FirstChildElement("skins")) {
        for (const tinyxml2::XMLElement* skin = section->FirstChildElement("skin"); skin;
             skin = skin->NextSiblingElement("skin")) {
            const char* id = GetMapAttribute("id", skin, false);
            const char* source = GetMapAttribute("src", skin, false);
            if (id && source)
                skins[id] = source;
        }
        // Indexing adds an empty "default" entry if the section has none, so the default source is
        // then empty.
        defaultSkinSource = skins["default"];
    }
    const tinyxml2::XMLElement* inventory = element->FirstChildElement("inventory");
    bool parsed = false;
    if (inventory) {
        const char* skin = inventory->Attribute("skin");
        skinId = skin ? skin : "default";
        auto found = skins.find(skinId);
        skinSource = found == skins.end() ? std::string() : found->second;
        parsed = ParseWidgets(inventory, nullptr);
    }
    // A false result undoes nothing: windows already stored stay registered.
    if (!parsed) {
        LogWarning("Game: Load inventory map error");
        return false;
    }
    return true;
}

// Handles one level of siblings, storing a window before its children. A missing id ends the level
// at once, while a missing map_file or an unknown mode marks the result false and reading goes on.
bool InventoryMap::ParseWidgets(const tinyxml2::XMLElement* parentElement, WidgetLayout* parent)
{
    bool ok = true;
    for (const tinyxml2::XMLElement* widget = parentElement->FirstChildElement("widget"); widget;
         widget = widget->NextSiblingElement("widget")) {
        const char* id = GetMapAttribute("id", widget, false);
        if (!id)
            return false;
        // Ids are unique across nesting levels. Skipping a repeat also skips its nested windows
        // and does not mark the level as failed.
        if (layouts.count(id)) {
            LogWarning(std::string("Game: Load inventory map warning: duplicate widget id ") + id
                + ", the first entry is kept");
            continue;
        }
        auto entry = std::make_unique<WidgetLayout>();
        entry->id = id;
        ReadIntInto(widget, "x", entry->x);
        ReadIntInto(widget, "y", entry->y);
        ReadIntInto(widget, "width", entry->width);
        ReadIntInto(widget, "height", entry->height);
        ReadIntInto(widget, "slot_count", entry->slotCount);
        ReadIntInto(widget, "slot_spacing", entry->slotSpacing);
        if (const char* mapFile = GetMapAttribute("map_file", widget, false))
            entry->mapFile = ResolveResourcePath(mapFile);
        else
            ok = false;
        if (const char* anchor = widget->Attribute("anchor"))
            entry->anchor = AnchorOf(anchor);
        ReadIntInto(widget, "order", entry->order);
        ReadBoolInto(widget, "modal", entry->modal);
        ReadIntInto(widget, "collapsed_size", entry->collapsedSize);
        ReadIntInto(widget, "expand_mouseover", entry->hoverExpandSize);
        ReadIntInto(widget, "showDelay", entry->showDelay);
        ReadIntInto(widget, "hideDelay", entry->hideDelay);
        ReadIntInto(widget, "autoHideDelay", entry->autoHideDelay);
        ReadBoolInto(widget, "collapseByMissclick", entry->collapseByMissclick);
        ReadBoolInto(widget, "expandByMouseover", entry->expandByMouseover);
        ReadIntInto(widget, "autoCollapseDelay", entry->autoCollapseDelay);
        ReadBoolInto(widget, "closeOnMissClick", entry->closeOnMissClick);
        ReadBoolInto(widget, "closeOnMissClickDuringEffect", entry->closeOnMissClickDuringEffect);
        ReadBoolInto(widget, "activeWhenMouseBlocked", entry->activeWhenMouseBlocked);
        if (parent)
            parent->attached.insert(entry->id);
        entry->sharedControls = sharedControls;
        // Taken before ownership moves. The record stays at this address while nested windows are
        // added, because the table holds it through a unique_ptr. AddLayout cannot refuse it, as
        // the id was tested above.
        WidgetLayout* added = entry.get();
        // Storing the parent first makes a child that repeats its id count as the duplicate. A
        // child of equal order still lands ahead of its parent in the order list.
        AddLayout(std::move(entry));
        // Nested windows are attached to this one; their failures stay
        // theirs.
        ParseWidgets(widget, added);
        for (const tinyxml2::XMLElement* show = widget->FirstChildElement("show"); show;
             show = show->NextSiblingElement("show")) {
            int mode = ModeNumber(GetMapAttribute("mode", show, false));
            if (mode < 0) {
                ok = false;
                continue;
            }
            int collapsed = ReadInt(show, "collapsed");
            // The key alone means shown: mode "hog" without "collapsed" stores false under 1, so
            // the window is shown there and not collapsed.
            added->modes[mode] = collapsed != kAbsent && collapsed != 0;
        }
        // An explicit 0 is kept; the setting is consulted when the attribute is absent.
        int fade = ReadInt(widget, "fade_time");
        added->fadeTime = fade != kAbsent ? double(fade) : double(VarDB::Instance()->GetDuration("DefaultFadeTime", 255, kLongestSettingMs));
    }
    return ok;
}
