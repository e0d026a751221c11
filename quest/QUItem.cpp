#include "quest/QUItem.h"

#include <tinyxml2.h>

namespace {

const std::string kEmpty;
const TaskList kNoTasks;

std::string AttributeOr(const tinyxml2::XMLElement& element, const char* name, const char* fallback)
{
    const char* value = element.Attribute(name);
    return value ? value : fallback;
}

} // namespace

QUItem::QUItem(const tinyxml2::XMLElement& element, const std::string& itemId, const std::string& levelId)
    : itemID(itemId), levelID(levelId)
{
    Parse(element, itemId);
}

bool QUItem::Parse(const tinyxml2::XMLElement& element, const std::string& itemId)
{
    itemID = itemId;
    const tinyxml2::XMLElement* over = element.FirstChildElement("MouseOver");
    if (!over)
        return false;
    mouseOverState = defOverState = AttributeOr(*over, "IsOver", "none");
    const tinyxml2::XMLElement* state = over->FirstChildElement("OverState");
    if (!state)
        return false;
    for (; state; state = state->NextSiblingElement("OverState")) {
        OverState record;
        record.text = AttributeOr(*state, "text", "none");
        record.fileText = record.text;
        record.sound = AttributeOr(*state, "sound", "none");
        record.voice = AttributeOr(*state, "voice", "none");
        overStates[AttributeOr(*state, "ID", "none")] = record;
    }
    if (!overStates.count("none"))
        overStates["none"] = OverState { "none", "none", "none", false, "none", false };

    const tinyxml2::XMLElement* click = element.FirstChildElement("MouseClick");
    if (!click)
        return false;
    if (const char* value = click->Attribute("IsClick"))
        mouseClickState = value;
    if (const tinyxml2::XMLElement* tasks = click->FirstChildElement("Tasks"))
        clickTasks = ReadTaskLists(tasks, itemID);
    defClickState = mouseClickState;
    return true;
}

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

bool QUItem::SetOverState(const std::string& name)
{
    if (!overStates.count(name))
        return false;
    mouseOverState = name;
    return true;
}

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
    nodeVisible = defNodeVisible;
}
