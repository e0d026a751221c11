/*
 * Turns the controls of a window's XML map into values that can be looked up by name and inherited
 * from base controls. Loading runs from LoadFile through the map's Parse to each control's Parse,
 * and AddControl then stores the result and widens the map's bounds. A control keeps only what it
 * defines itself; the set of defined names decides, at the time of a query, which control in the
 * base chain answers. Bases are found by id through the owning map and then its fallback, so a
 * control depends on its map staying alive.
 */
#include "scene/ControlNode.h"

#include "app/PakFile.h"
#include "app/ParseUtils.h"
#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "engine/Surface.h"
#include "scene/ImageNode.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

constexpr const char* kInventoryError = "Game: Load inventory map error: ";

// Pairs the spelling used in the XML with the key used for lookups; the two differ for a few
// names, such as cursor_offset, which is stored as cursor_offset_y.
struct NumberAttribute {
    const char* attribute;
    const char* stored;
};

const NumberAttribute kNumbers[] = {
    { "x", "x" },
    { "y", "y" },
    { "z", "z" },
    { "angle", "angle" },
    { "width", "width" },
    { "height", "height" },
    { "spacing", "spacing" },
    { "shadow_dx", "shadow_dx" },
    { "shadow_dy", "shadow_dy" },
    { "shadow_alpha", "shadow_alpha" },
    { "cursor_offset", "cursor_offset_y" },
    { "line_spacing", "line_spacing" },
    { "mouseclick_process", "mouseclick_process" },
};

// The first entry matters beyond lookups: Parse takes the control's id from the stored key "id".
const NumberAttribute kTexts[] = {
    { "item_id", "id" },
    { "base", "base" },
    { "font", "font" },
    { "text_color", "text_color" },
    { "text_color_over", "text_hover_color" },
    { "active_color", "active_color" },
    { "found_color", "found_color" },
    { "shadow_color", "shadow_color" },
    { "click_sound", "click_sound" },
    { "hover_sound", "hover_sound" },
    { "tooltip_position", "tooltip_position" },
    { "cursor_color", "cursor_color" },
    { "padding", "padding" },
    { "margin", "margin" },
};

int ClampToInt(int64_t value) { return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

} // namespace

// A box centred at 100 with width 50 spans 75 to 125. Halving drops the remainder, so width 51
// gives the same span. Without allowNegative, a left edge of 40 moves to 10 for a box starting at
// 10, but stays 40 for one starting at -5.
void ExtendBounds(ControlBounds& bounds, int centreX, int centreY, int width, int height)
{
    // The halves are 64-bit so that adding them to a centre near the int limits cannot overflow;
    // ClampToInt then brings the edges back into range.
    const int64_t halfW = int64_t(width) / 2, halfH = int64_t(height) / 2;
    const int right = ClampToInt(centreX + halfW), bottom = ClampToInt(centreY + halfH);
    const int left = ClampToInt(centreX - halfW), top = ClampToInt(centreY - halfH);
    bounds.right = std::max(bounds.right, right);
    bounds.bottom = std::max(bounds.bottom, bottom);
    if (bounds.allowNegative) {
        bounds.left = std::min(bounds.left, left);
        bounds.top = std::min(bounds.top, top);
        return;
    }
    if (left < bounds.left && left > 0)
        bounds.left = left;
    if (top < bounds.top && top > 0)
        bounds.top = top;
}

// ---------------------------------------------------------------------------
// ControlNode

ControlNode::~ControlNode()
{
    ReleaseSharedSurface(overSurface);
    ReleaseSharedSurface(pressedSurface);
    ReleaseSharedSurface(disableSurface);
    ReleaseSharedSurface(surface);
}

// A null element leaves the control empty, with an empty id. The order of the steps matters:
// numbers are read before the pictures, because LoadSurfaces fills in only a width or height that
// is still undefined.
bool ControlNode::Parse(const tinyxml2::XMLElement* element)
{
    if (!element)
        return true;
    // Value and defined mark are written together. An absent attribute gets neither, which is what
    // lets Definer go on to the base control.
    for (const NumberAttribute& entry : kNumbers)
        if (const char* text = element->Attribute(entry.attribute)) {
            numbers[entry.stored] = ParseLeadingInt(text);
            defined.insert(entry.stored);
        }

    if (const char* text = element->Attribute("halign")) {
        const std::string word = text;
        // Zero marks an unknown word, for which nothing is stored. The control then still inherits
        // a base's alignment, and the centre default in GetTextAlignment applies only if the chain
        // has none.
        int value = word == "left" ? 1 : word == "center" ? 2 : word == "right" ? 4 : 0;
        if (value) {
            numbers["halign"] = value;
            defined.insert("halign");
        } else {
            LogLine("Map: Used center because of unknown horizontal aling: " + word);
        }
    }
    if (const char* text = element->Attribute("valign")) {
        const std::string word = text;
        int value = word == "top" ? 8 : word == "center" ? 16 : word == "bottom" ? 32 : 0;
        if (value) {
            numbers["valign"] = value;
            defined.insert("valign");
        } else {
            LogLine("Map: Used center because of unknown vertical aling: " + word);
        }
    }
    // A value of 0 counts as absent, so it does not switch off wrapping inherited from a base.
    if (const char* text = element->Attribute("linewrap"); text && ParseLeadingInt(text) != 0) {
        numbers["linewrap"] = 256;
        defined.insert("linewrap");
    }
    if (const char* text = element->Attribute("mouseclick_process")) {
        numbers["mouseclick_process"] = ParseLeadingInt(text);
        defined.insert("mouseclick_process");
    }
    if (const char* text = element->Attribute("file_surface"))
        LoadSurfaces(text);
    for (const NumberAttribute& entry : kTexts)
        if (const char* text = element->Attribute(entry.attribute)) {
            texts[entry.stored] = text;
            defined.insert(entry.stored);
        }
    id_ = texts.count("id") ? texts["id"] : std::string();
    return true;
}

// Loads the main picture and its variants. The picture's size becomes the control's own width and
// height where the XML gave none, which also hides a base's size: a 64 by 32 picture with
// width="100" makes a control of 100 by 32.
void ControlNode::LoadSurfaces(const std::string& value)
{
    const std::string path = ResolveResourcePath(value);
    if (ImageNode::FileExists(path)) {
        surface = GetSharedSurface(path, true, false);
        if (surface) {
            if (!defined.count("width")) {
                numbers["width"] = surface->Width();
                defined.insert("width");
            }
            if (!defined.count("height")) {
                numbers["height"] = surface->Height();
                defined.insert("height");
            }
            // Marked only once the picture has really loaded; otherwise lookups of the picture go
            // on to the base.
            defined.insert("surface");
        }
    }
    // An empty path counts as a definition without a picture, so the control shows none instead of
    // inheriting the base's.
    if (path.empty()) {
        defined.insert("surface");
        return;
    }
    struct Variant {
        const char* word;
        SurfacePtr* target;
    };
    const Variant variants[] = { { "_over", &overSurface }, { "_pressed", &pressedSurface },
        { "_disable", &disableSurface } };
    for (const Variant& variant : variants) {
        const std::string variantPath = ImageNode::VariantPath(path, variant.word);
        // A variant without a file stays null, and its getter falls back to the main picture.
        if (ImageNode::FileExists(variantPath))
            *variant.target = GetSharedSurface(variantPath, true, false);
    }
}

// Resolved anew on each call, so a base may stand later in the file than the control that names
// it. The self-reference test comes before both lookups, so a control cannot extend one with its
// own id in the fallback map.
const ControlNode* ControlNode::FindBase() const
{
    auto found = texts.find("base");
    if (!defined.count("base") || found == texts.end() || found->second.empty() || found->second == id_)
        return nullptr;
    if (!owner)
        return nullptr;
    if (const ControlNode* base = owner->GetControl(found->second))
        return base;
    return owner->fallback ? owner->fallback->GetControl(found->second) : nullptr;
}

// The pointers are borrowed: they dangle once the map is cleared or a control is replaced by
// another with the same id.
std::vector<const ControlNode*> ControlNodeMap::Controls() const
{
    std::vector<const ControlNode*> all;
    all.reserve(controls_.size());
    for (const auto& [id, control] : controls_)
        all.push_back(control.get());
    return all;
}

// Never returns null. When nobody defines the name, the result is the last control reached, so
// callers must still check whether it holds the value.
const ControlNode* ControlNode::Definer(const std::string& name) const
{
    const ControlNode* current = this;
    std::vector<const ControlNode*> seen { this };
    while (!current->defined.count(name)) {
        const ControlNode* base = current->FindBase();
        if (!base)
            break;
        // The starting control is in the list too. If A is based on B and B on A, a search from A
        // for an undefined name stops at B.
        if (std::find(seen.begin(), seen.end(), base) != seen.end()) {
            // Lookups happen often, so the flag limits the warning to once per control asked.
            if (!cycleReported_)
                LogWarning(std::string(kInventoryError) + "base controls form a cycle: " + id_ + " reaches "
                    + base->id_ + " again");
            cycleReported_ = true;
            break;
        }
        seen.push_back(base);
        current = base;
    }
    return current;
}

bool ControlNode::HasAttribute(const std::string& name) const { return Definer(name)->defined.count(name) != 0; }

// Only numbers are searched: asking for a name stored as text, such as "font", logs the error and
// gives 0.
int ControlNode::GetInt(const std::string& name) const
{
    const ControlNode* definer = Definer(name);
    auto found = definer->numbers.find(name);
    if (found == definer->numbers.end()) {
        LogLine(std::string(kInventoryError) + "Unknown attribute " + name);
        return 0;
    }
    return found->second;
}

std::string ControlNode::GetString(const std::string& name) const
{
    // The base name itself is not inherited; without one of its own the control answers with an
    // empty string and logs nothing.
    if (name == "base" && !defined.count(name))
        return {};
    const ControlNode* definer = Definer(name);
    auto found = definer->texts.find(name);
    if (found == definer->texts.end()) {
        LogLine(std::string(kInventoryError) + "Unknown attribute " + name);
        return {};
    }
    return found->second;
}

ENG_Surface* ControlNode::GetSurface() const { return Definer("surface")->surface.get(); }

ControlNode::SurfacePtr ControlNode::GetSurfaceHandle() const { return Definer("surface")->surface; }

// The variant is taken from the control that defines the main picture. A control with its own
// picture but no "_over" file therefore shows its own picture, not the base's variant.
ENG_Surface* ControlNode::GetOverSurface() const
{
    const ControlNode* definer = Definer("surface");
    return definer->overSurface ? definer->overSurface.get() : definer->surface.get();
}

ENG_Surface* ControlNode::GetPressedSurface() const
{
    const ControlNode* definer = Definer("surface");
    return definer->pressedSurface ? definer->pressedSurface.get() : definer->surface.get();
}

ENG_Surface* ControlNode::GetDisableSurface() const
{
    const ControlNode* definer = Definer("surface");
    return definer->disableSurface ? definer->disableSurface.get() : definer->surface.get();
}

int ControlNode::GetTextAlignment() const
{
    // The values are separate bits and can be combined: right (4), centre (16) and wrapping (256)
    // give 276.
    int flags = HasAttribute("halign") ? GetInt("halign") : 2;
    flags |= HasAttribute("valign") ? GetInt("valign") : 16;
    if (HasAttribute("linewrap"))
        flags |= GetInt("linewrap");
    return flags;
}

// Each part is inherited on its own, so offset and colour may come from different controls. A
// missing alpha counts as 0, which leaves the shadow disabled even when an offset is given.
TextShadow ControlNode::GetShadow() const
{
    TextShadow shadow;
    const bool hasDx = HasAttribute("shadow_dx"), hasDy = HasAttribute("shadow_dy");
    const bool hasAlpha = HasAttribute("shadow_alpha"), hasColour = HasAttribute("shadow_color");
    shadow.dx = hasDx ? GetInt("shadow_dx") : 0;
    shadow.dy = hasDy ? GetInt("shadow_dy") : 0;
    shadow.alpha = hasAlpha ? GetInt("shadow_alpha") : 0;
    shadow.color = hasColour ? ParseHexColor(GetString("shadow_color")) : 0;
    if ((hasDx || hasDy || hasAlpha || hasColour) && !hasDx && !hasDy)
        LogLine("Shadow disabled because of dx and dy undefined");
    shadow.enabled = (shadow.dx != 0 || shadow.dy != 0) && shadow.alpha != 0;
    return shadow;
}

int ControlNode::GetTooltipPosition() const
{
    if (!HasAttribute("tooltip_position"))
        return 0;
    const std::string position = GetString("tooltip_position");
    return position == "top" ? 1 : position == "bottom" ? 2 : 0;
}

// The first number goes to the second slot: "4 8" gives 8, 4, 8, 4 and "1 2 3 4" gives 2, 1, 3, 4.
// Two spaces in a row enclose an empty piece that counts as a number of its own.
std::array<int, 4> ControlNode::ParseInsets(const std::string& text)
{
    if (text.empty())
        return { 0, 0, 0, 0 };
    std::vector<int> pieces;
    size_t start = 0;
    for (;;) {
        size_t space = text.find(' ', start);
        const std::string piece = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        pieces.push_back(ParseLeadingInt(piece.c_str()));
        // Stopping at the fifth piece is enough to know there are too many, and the switch then
        // gives four zeros.
        if (space == std::string::npos || pieces.size() > 4)
            break;
        start = space + 1;
    }
    switch (pieces.size()) {
    case 1: return { pieces[0], pieces[0], pieces[0], pieces[0] };
    case 2: return { pieces[1], pieces[0], pieces[1], pieces[0] };
    case 3: return { pieces[1], pieces[0], pieces[1], pieces[2] };
    case 4: return { pieces[1], pieces[0], pieces[2], pieces[3] };
    default: return { 0, 0, 0, 0 };
    }
}

std::array<int, 4> ControlNode::GetPadding() const
{
    return HasAttribute("padding") ? ParseInsets(GetString("padding")) : std::array<int, 4> { 0, 0, 0, 0 };
}

std::array<int, 4> ControlNode::GetMargin() const
{
    return HasAttribute("margin") ? ParseInsets(GetString("margin")) : std::array<int, 4> { 0, 0, 0, 0 };
}

// ---------------------------------------------------------------------------
// ControlNodeMap

ControlNodeMap::~ControlNodeMap() { Clear(); }

ControlNodeMap& ControlNodeMap::Shared()
{
    static ControlNodeMap shared;
    return shared;
}

bool ControlNodeMap::LoadFile(const std::string& path)
{
    tinyxml2::XMLDocument document;
    if (!LoadXmlFile(document, path)) {
        LogWarning(errorPrefix + "Can't open file " + path);
        WarnXmlLoadFailure(document, path, true);
        return false;
    }
    // Reset only after the file has loaded, so a failed load keeps the earlier bounds.
    bounds.left = bounds.top = bounds.right = bounds.bottom = 0;
    return Parse(document.FirstChildElement("map"));
}

bool ControlNodeMap::Parse(const tinyxml2::XMLElement* element)
{
    if (!element) {
        LogWarning(errorPrefix + "Can't find \"map\" section!");
        return false;
    }
    const tinyxml2::XMLElement* section = element->FirstChildElement("controls");
    if (!section)
        return false;
    for (const tinyxml2::XMLElement* entry = section->FirstChildElement("control"); entry;
         entry = entry->NextSiblingElement("control")) {
        // Controls are stored by id, so an entry without one is skipped.
        if (!GetMapAttribute("item_id", entry, false))
            continue;
        auto control = std::make_unique<ControlNode>(this);
        control->Parse(entry);
        AddControl(std::move(control));
    }
    return true;
}

// The later of two controls with the same id wins, but the bounds keep the area the earlier one
// added. Inherited position and size count, provided the base is already in the map at this point.
void ControlNodeMap::AddControl(std::unique_ptr<ControlNode> control)
{
    const std::string id = control->Id();
    auto existing = controls_.find(id);
    if (existing != controls_.end()) {
        LogWarning(errorPrefix + "nodes with same id: " + id);
        controls_.erase(existing);
    }
    // Taken before the move, which leaves the unique_ptr null.
    ControlNode* added = control.get();
    controls_[id] = std::move(control);
    if (added->HasAttribute("x") && added->HasAttribute("y") && added->HasAttribute("width")
        && added->HasAttribute("height"))
        ExtendBounds(bounds, added->GetInt("x"), added->GetInt("y"), added->GetInt("width"), added->GetInt("height"));
}

// Destroys the controls but leaves the bounds as they are; LoadFile resets those.
void ControlNodeMap::Clear() { controls_.clear(); }

ControlNode* ControlNodeMap::GetControl(const std::string& id) const
{
    auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second.get();
}
