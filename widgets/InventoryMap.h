#pragma once

#include "scene/ResourceMap.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

class ControlNodeMap;

// One window's entry of the GUI layout map ("widget" element): its map
// file, place, size, order, modality, delays, fade time, collapse and
// miss-click rules and the game modes it shows in.
struct WidgetLayout {
    enum Anchor { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3, kNone = 4 };

    // The mode lists it; the collapsed mark of the mode (false when absent).
    bool IsShownInMode(int mode) const { return modes.count(mode) != 0; }
    bool IsCollapsedInMode(int mode) const
    {
        auto found = modes.find(mode);
        return found != modes.end() && found->second;
    }

    // Ids of the windows nested in this one ("widget" inside "widget").
    std::set<std::string> attached;
    // Game mode -> shown collapsed.
    std::map<int, bool> modes;
    int anchor = kNone;
    int x = 0;
    int y = 0;
    int order = 0;
    int slotCount = 0;
    int slotSpacing = 0;
    std::string id;
    bool modal = false;
    std::string mapFile;
    int collapsedSize = 0;
    int hoverExpandSize = -1;
    // The controls of the layout map file, the base of every window's own.
    ControlNodeMap* sharedControls = nullptr;
    bool collapseByMissclick = false;
    bool expandByMouseover = false;
    int autoCollapseDelay = 0;
    bool closeOnMissClick = false;
    bool closeOnMissClickDuringEffect = false;
    int hideDelay = 0;
    int autoHideDelay = 0;
    int showDelay = 0;
    // -1: the size of the window's map content.
    int width = -1;
    int height = -1;
    double fadeTime = 255.0;
    bool activeWhenMouseBlocked = false;
};

// A tuning variable of the layout map ("export" > "var"): an integer
// attribute written "[var]" + id takes the setting named by the config id,
// or the variable's default when that setting is absent. Variables live in
// one process-wide registry that outlives the maps.
struct LayoutVariable {
    // False when id or default is missing (with the attribute reader's
    // warning).
    bool Parse(const tinyxml2::XMLElement* element);
    // Parses and registers the variable (a later one of the same id
    // replaces the earlier); a rejected element registers nothing.
    static bool Create(const tinyxml2::XMLElement* element);
    static std::map<std::string, LayoutVariable>& Registry();

    bool text = true;
    std::string id;
    std::string configId;
    std::string defaultText;
    int numericDefault = 0;
};

// The GUI layout map (setting "Inventory", default
// "resources\maps\GUI\Inventory.xml", or its per-platform variant
// "Inventory_" + the platform's GUI map suffix): the order in which the
// windows are laid out and registered, one layout entry per window, the
// tuning variables and the skins. The same file's "controls" are the shared
// base controls of every window.
class InventoryMap : public XMLNodeImplementation {
public:
    // Absent attribute, as ReadInt answers it.
    static constexpr int kAbsent = 99999;

    struct OrderRecord {
        int order = 0;
        std::string id;
    };

    InventoryMap() = default;
    ~InventoryMap() override;
    InventoryMap(const InventoryMap&) = delete;
    InventoryMap& operator=(const InventoryMap&) = delete;

    // Finds the file (the platform variant first), loads the shared
    // controls from it and parses it; false with a warning when neither
    // file opens or the parse fails.
    bool Load();
    // The "map" element: variables, skins, then the windows.
    bool Parse(const tinyxml2::XMLElement* element) override;
    const WidgetLayout* GetLayout(const std::string& id) const;
    WidgetLayout* GetLayout(const std::string& id);
    // Registers the entry by id (the first entry of an id is kept, with a
    // warning) and inserts its order record before the first record of an
    // order not below its own; false for a duplicate.
    bool AddLayout(std::unique_ptr<WidgetLayout> entry);
    // Forgets entries, order, skins (the variables stay).
    void ClearLayouts();

    // The integer attribute: kAbsent when absent; "[var]" + id: the
    // variable's setting or default (an undefined variable is a warning and
    // counts as absent); else the leading decimal number (blanks and a sign
    // allowed, 0 without digits).
    static int ReadInt(const tinyxml2::XMLElement* element, const char* name);

    std::vector<OrderRecord> order;
    std::map<std::string, std::string> skins;
    std::map<std::string, std::unique_ptr<WidgetLayout>> layouts;
    std::string skinId;
    std::string skinSource;
    std::string defaultSkinSource;
    // The control map the entries share (the process-wide one by default).
    ControlNodeMap* sharedControls = nullptr;
    // Why the last Load found no layout at all (no file, no "map" or
    // "inventory" element), naming the file; empty when the file gave one,
    // even with faults in some windows' entries.
    std::string failure;

private:
    // The "widget" children of the element; false when one of them fails.
    bool ParseWidgets(const tinyxml2::XMLElement* parentElement, WidgetLayout* parent);
};
