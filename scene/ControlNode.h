#pragma once

#include "engine/TextShadow.h"
#include "scene/ResourceMap.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ControlNodeMap;
class ENG_Surface;

// A rectangle grown to cover boxes given by centre and size. Without
// allowNegative, left and top only move to smaller values above 0 (after a
// reset to 0 they stay 0).
struct ControlBounds {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool allowNegative = false;
};
void ExtendBounds(ControlBounds& bounds, int centreX, int centreY, int width, int height);

// One control of a window's map file ("map" > "controls" > "control"): its
// numbers and texts by attribute name and up to four pictures. A control
// may name a "base" control (in its own map, else in the map's fallback
// map) whose attributes it inherits, recursively; a chain that returns to a
// control met before is cut there with a warning.
//
// Stored names: numbers "x", "y", "z", "angle", "width", "height",
// "spacing", "shadow_dx", "shadow_dy", "shadow_alpha", "cursor_offset_y"
// (from "cursor_offset"), "line_spacing", "halign" (1, 2, 4), "valign" (8,
// 16, 32), "linewrap" (256), "mouseclick_process"; texts "id" (from
// "item_id"), "base", "font", "text_color", "text_hover_color" (from
// "text_color_over"), "active_color", "found_color", "shadow_color",
// "click_sound", "hover_sound", "tooltip_position", "cursor_color",
// "padding", "margin".
class ControlNode : public XMLNodeImplementation, public ResourceMap {
public:
    using SurfacePtr = std::shared_ptr<ENG_Surface>;

    explicit ControlNode(ControlNodeMap* ownerMap) : owner(ownerMap) {}
    ~ControlNode() override;
    ControlNode(const ControlNode&) = delete;
    ControlNode& operator=(const ControlNode&) = delete;

    // Reads the control's attributes; always true.
    bool Parse(const tinyxml2::XMLElement* element) override;

    // Defined here or somewhere along the base chain.
    bool HasAttribute(const std::string& name) const;
    // The value of the first control of the chain that defines the name; a
    // name nobody defines logs "Game: Load inventory map error: Unknown
    // attribute " + name and gives 0 or "".
    int GetInt(const std::string& name) const;
    std::string GetString(const std::string& name) const;
    // The picture and its "_over", "_pressed", "_disable" variants (a missing
    // variant gives the picture); inherited when the control has no
    // "file_surface" of its own.
    ENG_Surface* GetSurface() const;
    // The same picture as a shared handle (it outlives the control map).
    SurfacePtr GetSurfaceHandle() const;
    ENG_Surface* GetOverSurface() const;
    ENG_Surface* GetPressedSurface() const;
    ENG_Surface* GetDisableSurface() const;
    // Text flags: "halign" (default 2) | "valign" (default 16) | "linewrap".
    int GetTextAlignment() const;
    TextShadow GetShadow() const;
    // 1 "top", 2 "bottom", else 0.
    int GetTooltipPosition() const;
    // Four values from one to four numbers separated by spaces.
    std::array<int, 4> GetPadding() const;
    std::array<int, 4> GetMargin() const;

    // The base control, or null (none, itself, or not found).
    const ControlNode* FindBase() const;
    const std::string& Id() const { return id_; }

    // The four values of a padding or margin text.
    static std::array<int, 4> ParseInsets(const std::string& text);

    std::map<std::string, int> numbers;
    std::map<std::string, std::string> texts;
    std::set<std::string> defined;
    SurfacePtr surface;
    SurfacePtr overSurface;
    SurfacePtr pressedSurface;
    SurfacePtr disableSurface;
    ControlNodeMap* owner = nullptr;

private:
    // The first control of the chain (from this one) that defines the name,
    // else the last one of the chain.
    const ControlNode* Definer(const std::string& name) const;
    void LoadSurfaces(const std::string& path);

    std::string id_;
    mutable bool cycleReported_ = false;
};

// The controls of one map file by item id, with the bounding rectangle of
// those that have a position and a size. Base controls missing here are
// looked up in the fallback map.
class ControlNodeMap : public XMLNodeImplementation, public ResourceMap {
public:
    ControlNodeMap() = default;
    ~ControlNodeMap() override;
    ControlNodeMap(const ControlNodeMap&) = delete;
    ControlNodeMap& operator=(const ControlNodeMap&) = delete;

    // The process-wide map: the controls of the GUI layout map, the
    // fallback of the window maps.
    static ControlNodeMap& Shared();

    // Resets the bounding rectangle and reads the "controls" of the file's
    // "map" element; the controls already held stay (Clear first). False
    // with errorPrefix + "Can't open file " + path.
    bool LoadFile(const std::string& path);
    // Reads the "controls" section of a "map" element.
    bool Parse(const tinyxml2::XMLElement* element) override;
    void Clear();
    ControlNode* GetControl(const std::string& id) const;
    size_t Count() const { return controls_.size(); }
    // The controls held, in the order of their ids.
    std::vector<const ControlNode*> Controls() const;

    ControlBounds bounds;
    ControlNodeMap* fallback = nullptr;
    // How the warnings about the file begin: the GUI layout map's by
    // default; a window's map says so.
    std::string errorPrefix = "Game: Load inventory map error: ";

private:
    void AddControl(std::unique_ptr<ControlNode> control);

    std::map<std::string, std::unique_ptr<ControlNode>> controls_;
};
