/*
 * Reads quest items from level XML, answers for their current mouse-over and click states, and
 * carries what play changed into the saved game and back. Parse sets the current states together
 * with their defaults, and SaveState leaves out many fields that still equal those defaults.
 * LoadState therefore relies on the item holding its file values before it reads. It also passes
 * the loaded values to the scene node of the item's name, when the map has one. SyncNodeWithItem
 * settles which side wins when a map becomes active: a visibility set in play goes to the node or
 * its zoom zone, otherwise the item learns it from there.
 */
#include "quest/QUItem.h"

#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "quest/QULevelManager.h"
#include "scene/ComplexNodeItem.h"
#include "scene/ComplexNodeManager.h"
#include "scene/ImageNode.h"
#include "scene/LMap.h"
#include "scene/MapAttributes.h"
#include "scene/Node.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>

namespace {

// The getters return references, so a missing state or list needs an object that outlives the
// call.
const std::string kEmpty;
const TaskList kNoTasks;

// Attribute gives null for a missing attribute, which must not reach the std::string constructor.
std::string AttributeOr(const tinyxml2::XMLElement& element, const char* name, const char* fallback)
{
    const char* value = element.Attribute(name);
    return value ? value : fallback;
}

// Gives null while no level manager exists, so an item can be built before there is one.
QULevel* LevelRecord(const std::string& levelId)
{
    QULevelManager* levels = QULevelManager::Peek();
    return levels ? levels->FindLevel(levelId) : nullptr;
}

// The position written for one axis: inside a zoom zone the value is
// translated into the zone's rest frame (the zone item keeps the last
// value translated and its translation).
int SavedAxis(int value, ComplexNodeItem* zoneItem, bool xAxis)
{
    if (!zoneItem)
        return value;
    int& last = xAxis ? zoneItem->translatedX : zoneItem->translatedY;
    int& translation = xAxis ? zoneItem->homeX : zoneItem->homeY;
    const int base = xAxis ? zoneItem->baseX : zoneItem->baseY;
    // The translation is worked out again only when the value differs from the last one saved, so
    // saving twice without a move writes the same number.
    if (value != last) {
        last = value;
        const int reference = xAxis ? zoneItem->referenceX : zoneItem->referenceY;
        const int placed = xAxis ? zoneItem->placedX : zoneItem->placedY;
        // With base and reference 100, placed 120 and value 150 the result is 100 + (150 - 120) =
        // 130. When base and reference differ, the base itself is written.
        translation = base == reference ? TruncateToInt(double(base) + (double(value) - placed)) : base;
    }
    return translation;
}

// A surface path from a saved game: only "resources/..." inside the
// resources folder is accepted; the expanded path, or empty.
std::string AcceptedSurfacePath(const std::string& saved)
{
    std::string path = saved;
    // Backslashes are turned first, so the prefix test and the ".." test below see one kind of
    // separator.
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::string prefix = "resources/";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return {};
    std::string rest = path.substr(prefix.size());
    size_t start = 0;
    // Looks at whole segments: "a/../b" is refused, while "a..b/c" passes. The <= lets the last
    // segment be tested too; after it start is size + 1 and the loop ends.
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        if (rest.compare(start, end - start, "..") == 0)
            return {};
        start = end + 1;
    }
    // A colon anywhere is refused, which rules out a drive letter behind the prefix.
    if (rest.empty() || rest.find(':') != std::string::npos)
        return {};
    return ExpandResourcesPrefix(path);
}

} // namespace

// The whole record comes over, played flags and fileText included, so SaveState compares the
// copy's text with the source's file text.
void OverState::CopyFrom(QUItem& item, const std::string& name)
{
    *this = item.overStates[name];
}

QUItem::QUItem() : levelID("emptyLevel"), level(LevelRecord("emptyLevel")) {}

QUItem::QUItem(const tinyxml2::XMLElement& element, const std::string& itemId, const std::string& levelId)
    : itemID(itemId), levelID(levelId), level(LevelRecord(levelId))
{
    Parse(element, itemId);
}

// Earlier contents are not cleared: on a second reading, mouse-over states that the element does
// not name again stay in the map.
bool QUItem::Parse(const tinyxml2::XMLElement& element, const std::string& itemId)
{
    itemID = itemId;
    const tinyxml2::XMLElement* over = element.FirstChildElement("MouseOver");
    if (!over)
        return false;
    // The default starts equal to the current state, so SaveState writes mouseOverState only once
    // play has moved away from it.
    mouseOverState = defOverState = mousePrevOverState = AttributeOr(*over, "IsOver", "none");
    const tinyxml2::XMLElement* state = over->FirstChildElement("OverState");
    if (!state)
        return false;
    for (; state; state = state->NextSiblingElement("OverState")) {
        OverState record;
        record.text = AttributeOr(*state, "text", "none");
        // Keeps the text as the file gave it; SaveState writes a state's text only when it differs
        // from this.
        record.fileText = record.text;
        record.sound = AttributeOr(*state, "sound", "none");
        record.voice = AttributeOr(*state, "voice", "none");
        // A repeated ID replaces the earlier record, and a state without an ID is filed under
        // "none".
        overStates[AttributeOr(*state, "ID", "none")] = record;
    }
    // The values follow the member order: text, fileText, sound, its flag, voice, its flag. Both
    // texts are alike, so this added state does not count as changed.
    if (!overStates.count("none"))
        overStates["none"] = OverState { "none", "none", "none", false, "none", false };

    const tinyxml2::XMLElement* click = element.FirstChildElement("MouseClick");
    if (!click)
        return false;
    if (const char* value = click->Attribute("IsClick"))
        mouseClickState = value;
    if (const tinyxml2::XMLElement* tasks = click->FirstChildElement("Tasks"))
        clickTasks = ReadTaskLists(tasks, itemID);
    // Must follow the reading of Tasks, which assigns the whole map and would drop this list.
    if (mouseClickState == "HOItem") {
        // A hidden-object item is found by its click, whatever the file
        // lists for it.
        QUTask found;
        // Kind 1 sends the task to the effect commands, where kind 0 would make it a counter
        // command. The source "any" lets it run with an empty hand.
        found.kind = 1;
        found.taskID = "itemFound";
        found.sourceID = "any";
        found.destID = itemID;
        found.ownerID = itemID;
        found.autoFinish = 0;
        clickTasks["HOItem"] = TaskList { found };
    }
    defClickState = mousePrevClickState = mouseClickState;
    return true;
}

// Uses find, not operator[], so asking about an unknown state does not create it.
const OverState* QUItem::Current() const
{
    auto found = overStates.find(mouseOverState);
    return found == overStates.end() ? nullptr : &found->second;
}

const std::string& QUItem::GetOverText() const
{
    const OverState* state = Current();
    return state ? state->text : kEmpty;
}

const std::string& QUItem::GetOverSound() const
{
    const OverState* state = Current();
    return state ? state->sound : kEmpty;
}

const std::string& QUItem::GetOverVoice() const
{
    const OverState* state = Current();
    return state ? state->voice : kEmpty;
}

// The item's own flag stands in when there is no state record, so a played sound can still be
// remembered.
bool QUItem::IsOverSoundPlayed() const
{
    const OverState* state = Current();
    return state ? state->soundPlayed : noStateSoundPlayed;
}

bool QUItem::IsOverVoicePlayed() const
{
    const OverState* state = Current();
    return state ? state->voicePlayed : noStateVoicePlayed;
}

bool QUItem::MarkOverSoundPlayed()
{
    auto found = overStates.find(mouseOverState);
    if (found == overStates.end()) {
        noStateSoundPlayed = true;
        return false;
    }
    found->second.soundPlayed = true;
    return true;
}

bool QUItem::MarkOverVoicePlayed()
{
    auto found = overStates.find(mouseOverState);
    if (found == overStates.end()) {
        noStateVoicePlayed = true;
        return false;
    }
    found->second.voicePlayed = true;
    return true;
}

// Refuses names without a record. LoadState assigns mouseOverState without this test, so the
// getters must still cope with an unknown state.
bool QUItem::SetOverState(const std::string& name)
{
    if (!overStates.count(name))
        return false;
    mouseOverState = name;
    return true;
}

// Leaves fileText alone, so the change is seen by SaveState; setting the file's text again makes
// the state count as unchanged.
bool QUItem::SetOverStateText(const std::string& name, const std::string& text)
{
    auto found = overStates.find(name.empty() ? mouseOverState : name);
    if (found == overStates.end())
        return false;
    found->second.text = text;
    return true;
}

// The reference points into clickTasks, so a caller that runs tasks able to change this item needs
// its own copy, as RunTasks makes.
const TaskList& QUItem::GetClickTasks(const std::string& name) const
{
    auto found = clickTasks.find(name.empty() ? mouseClickState : name);
    return found == clickTasks.end() ? kNoTasks : found->second;
}

bool QUItem::SetClickState(const std::string& name)
{
    if (!clickTasks.count(name))
        return false;
    mouseClickState = name;
    return true;
}

void QUItem::ResetState()
{
    mouseOverState = defOverState;
    mouseClickState = defClickState;
    nodeVisibleSet = false;
    // The default is not fixed by Parse: SyncNodeWithItem may have recorded it from the node, or
    // LoadState from a saved game.
    nodeVisible = defNodeVisible;
    changeSurface.clear();
    changePosX = changePosY = changePosZ = 0;
    posChanged = false;
    angleZ = 0;
    scaleChanged = false;
    // Placeholder percentages: with scaleChanged false, SyncNodeWithItem overwrites them with the
    // node's scale.
    scaleX = scaleY = 100;
    transparency = 255;
}

// Writes mostly differences from the defaults, but the two parked states go out without a test.
void QUItem::SaveState(tinyxml2::XMLElement& parent) const
{
    tinyxml2::XMLElement* element = parent.InsertNewChildElement("QUItem");
    element->SetAttribute("itemID", itemID.c_str());
    if (mouseOverState != defOverState)
        element->SetAttribute("mouseOverState", mouseOverState.c_str());
    element->SetAttribute("mousePrevOverState", mousePrevOverState.c_str());
    if (mouseClickState != defClickState)
        element->SetAttribute("mouseClickState", mouseClickState.c_str());
    element->SetAttribute("mousePrevClickState", mousePrevClickState.c_str());
    if (nodeVisibleSet)
        element->SetAttribute("NodeVisible", nodeVisible ? 1 : 0);
    if (!defNodeVisible)
        element->SetAttribute("defNodeVisible", 0);
    // Stored in collapsed form; AcceptedSurfacePath expands it again on loading.
    if (!changeSurface.empty())
        element->SetAttribute("ChangeSurface", CollapseResourcesPrefix(changeSurface).c_str());
    // A move to x = 0 or y = 0 is written like any other, so that it comes
    // back with the game.
    if (posChanged || changePosX != 0 || changePosY != 0) {
        ComplexNodeManager* zones = ComplexNodeManager::Peek();
        ComplexNodeItem* zoneItem = zones ? zones->FindNodeItem(itemID) : nullptr;
        // SavedAxis also updates the zone item's last value and translation, so saving is not free
        // of side effects although the method is const.
        if (posChanged || changePosX != 0)
            element->SetAttribute("ChangePosX", SavedAxis(changePosX, zoneItem, true));
        if (posChanged || changePosY != 0)
            element->SetAttribute("ChangePosY", SavedAxis(changePosY, zoneItem, false));
    }
    if (changePosZ != 0)
        element->SetAttribute("ChangePosZ", changePosZ);
    if (angleZ != 0)
        element->SetAttribute("AngleZ", angleZ);
    // Both axes are written together, since one scaleChanged flag covers the pair.
    if (scaleChanged) {
        element->SetAttribute("ScaleX", scaleX);
        element->SetAttribute("ScaleY", scaleY);
    }
    if (transparency != 255)
        element->SetAttribute("SetTransparency", transparency);
    // The container is made on the first changed text, so an item without one gets no empty
    // element.
    tinyxml2::XMLElement* texts = nullptr;
    for (const auto& [name, state] : overStates) {
        if (state.text == state.fileText)
            continue;
        if (!texts)
            texts = element->InsertNewChildElement("MouseOverState");
        tinyxml2::XMLElement* over = texts->InsertNewChildElement("MouseOver");
        over->SetAttribute("ID", name.c_str());
        over->SetAttribute("text", state.text.c_str());
    }
}

// An absent attribute leaves its field as it was. Values that SaveState omitted are right only if
// the item held its defaults beforehand, as after ResetState.
bool QUItem::LoadState(const tinyxml2::XMLElement& element, LMap* map)
{
    Node* target = map ? map->GetNode(itemID) : nullptr;
    // Answers whether the attribute is there, not whether it held a usable number.
    auto number = [&](const char* name, int& field) {
        const char* value = element.Attribute(name);
        if (value)
            field = ParseLeadingInt(value);
        return value != nullptr;
    };
    auto text = [&](const char* name, std::string& field) {
        if (const char* value = element.Attribute(name))
            field = value;
    };
    text("mouseOverState", mouseOverState);
    text("mouseClickState", mouseClickState);
    text("mousePrevOverState", mousePrevOverState);
    text("mousePrevClickState", mousePrevClickState);

    int flag = 0;
    if (number("NodeVisible", flag)) {
        nodeVisible = flag != 0;
        nodeVisibleSet = true;
        if (target)
            target->SetVisible(nodeVisible);
    }
    if (number("defNodeVisible", flag))
        defNodeVisible = flag != 0;

    if (const char* surface = element.Attribute("ChangeSurface")) {
        std::string path = AcceptedSurfacePath(surface);
        if (path.empty()) {
            LogWarning("Game: Item " + itemID + ": surface outside the resources refused: " + surface);
        } else {
            changeSurface = path;
            if (auto* image = dynamic_cast<ImageNode*>(target))
                image->SetImage(path);
            else if (target)
                LogWarning("Game: Item " + itemID + ": its node shows no picture, surface not set");
        }
    }

    // Read into separate flags first: joined with || in one condition, the reading of Y and Z
    // would be skipped once X was found.
    const bool hasX = number("ChangePosX", changePosX);
    const bool hasY = number("ChangePosY", changePosY);
    const bool hasZ = number("ChangePosZ", changePosZ);
    if (hasX || hasY)
        posChanged = true;
    if (target && (hasX || hasY || hasZ)) {
        // An axis without an attribute uses the value its field already holds, and -1 is passed
        // when no Z was saved.
        target->SetPosition(float(changePosX), float(changePosY), hasZ ? changePosZ : -1);
        if (ComplexNodeManager* zones = ComplexNodeManager::Peek())
            zones->RefreshNodeBase(target);
    }
    if (number("AngleZ", angleZ) && target)
        target->SetAngleZ(float(angleZ));
    // A scale is kept in percent.
    if (number("ScaleX", scaleX)) {
        scaleChanged = true;
        if (target)
            target->SetScale(float(scaleX) / 100.0f, float(scaleY) / 100.0f);
    }
    // The block above may have applied the new X with the old Y. For 150 and 80 after a reset the
    // node gets 1.5 by 1.0, then 1.5 by 0.8 here.
    if (number("ScaleY", scaleY)) {
        scaleChanged = true;
        if (target)
            target->SetScale(float(scaleX) / 100.0f, float(scaleY) / 100.0f);
    }
    if (number("SetTransparency", transparency)) {
        // A saved game may hold any number, so it is brought into 0 to 255 before it reaches the
        // node.
        transparency = std::clamp(transparency, 0, 255);
        if (target)
            target->SetTransparency(transparency);
    }
    if (const tinyxml2::XMLElement* texts = element.FirstChildElement("MouseOverState"))
        for (const tinyxml2::XMLElement* over = texts->FirstChildElement("MouseOver"); over;
             over = over->NextSiblingElement("MouseOver"))
            SetOverStateText(AttributeOr(*over, "ID", "none"), AttributeOr(*over, "text", "none"));
    changed = true;
    return true;
}

void SyncNodeWithItem(QUItem& item, Node& node)
{
    // Kept in whole percent with the fraction cut off: a node scale of 0.75 becomes 75. A scale
    // set in play is left alone.
    if (!item.scaleChanged) {
        item.scaleX = TruncateToInt(double(node.GetScaleX()) * 100.0);
        item.scaleY = TruncateToInt(double(node.GetScaleY()) * 100.0);
    }
    ComplexNodeManager* zones = ComplexNodeManager::Peek();
    ComplexNodeItem* zoneItem = zones ? zones->FindNodeItem(item.itemID) : nullptr;
    // Returns before the defaults are recorded, so a visibility set in play does not become the
    // item's default.
    if (item.nodeVisibleSet) {
        if (zoneItem)
            zoneItem->deferredVisible = item.nodeVisible;
        else
            node.SetVisible(item.nodeVisible);
        return;
    }
    bool shown = zoneItem ? zoneItem->deferredVisible : node.visible && node.enabled;
    // Play has not touched the visibility, so the node's state becomes the default; a hidden one
    // is what makes SaveState write defNodeVisible.
    item.defNodeVisible = item.nodeVisible = shown;
    item.changed = true;
}
