/*
 * Keeps two ordered lists of ids free of duplicates and within a size limit. Add and Load both go
 * through Keep, which consults the limit of the list in question before AddToList places the id.
 * Save writes each list front to back and Load appends in document order, so the order survives a
 * round trip.
 */
#include "quest/PlayerTasks.h"

#include <tinyxml2.h>

#include <algorithm>

bool PlayerTasks::AddToList(std::vector<std::string>& list, const std::string& id, int position)
{
    if (std::find(list.begin(), list.end(), id) != list.end())
        return false;
    // The position counts from 1. In a list of three, position 1 inserts at the front, 3 inserts
    // before the present last entry, and 0 or 4 appends.
    if (position <= 0 || size_t(position) > list.size())
        list.push_back(id);
    else
        list.insert(list.begin() + (position - 1), id);
    return true;
}

bool PlayerTasks::Keep(std::vector<std::string>& list, KeptNamesLimit& limit, const std::string& id, int position)
{
    // Tested before the limit, so that an id already listed is turned away quietly and does not
    // reach Admits, where a refusal is reported.
    if (std::find(list.begin(), list.end(), id) != list.end())
        return false;
    return limit.Admits(list.size(), NameBytes(list), id.size(), id) && AddToList(list, id, position);
}

bool PlayerTasks::Add(const std::string& id, int position, bool hint)
{
    if (hint) {
        // The result is dropped because true is reserved for a task that came in; a stored hint
        // also returns false.
        Keep(hintIds, hintsLimit_, id, position);
        return false;
    }
    return Keep(taskIds, tasksLimit_, id, position);
}

bool PlayerTasks::Remove(const std::string& id, bool hint)
{
    std::vector<std::string>& list = hint ? hintIds : taskIds;
    auto found = std::find(list.begin(), list.end(), id);
    if (found == list.end())
        return false;
    list.erase(found);
    return !hint;
}

void PlayerTasks::Clear()
{
    taskIds.clear();
    hintIds.clear();
}

const std::string& PlayerTasks::FirstHint() const
{
    // Static, so the returned reference stays valid after the call even when there is no hint.
    static const std::string none;
    return hintIds.empty() ? none : hintIds.front();
}

void PlayerTasks::Save(tinyxml2::XMLElement& game) const
{
    tinyxml2::XMLElement* tasks = game.InsertNewChildElement("ListTasksID");
    for (const std::string& id : taskIds)
        tasks->InsertNewChildElement("TaskID")->SetAttribute("ID", id.c_str());
    tinyxml2::XMLElement* hints = game.InsertNewChildElement("ListHintsID");
    for (const std::string& id : hintIds)
        hints->InsertNewChildElement("HintID")->SetAttribute("ID", id.c_str());
}

void PlayerTasks::Load(const tinyxml2::XMLElement& game)
{
    // The limits count what the lists hold at the moment, so the old ids have to go before the
    // first one is read.
    Clear();
    for (const tinyxml2::XMLElement* list = game.FirstChildElement("ListTasksID"); list;
         list = list->NextSiblingElement("ListTasksID"))
        for (const tinyxml2::XMLElement* task = list->FirstChildElement("TaskID"); task;
             task = task->NextSiblingElement("TaskID"))
            if (const char* id = task->Attribute("ID"))
                Keep(taskIds, tasksLimit_, id, 0);
    for (const tinyxml2::XMLElement* list = game.FirstChildElement("ListHintsID"); list;
         list = list->NextSiblingElement("ListHintsID"))
        for (const tinyxml2::XMLElement* hint = list->FirstChildElement("HintID"); hint;
             hint = hint->NextSiblingElement("HintID"))
            if (const char* id = hint->Attribute("ID"))
                Keep(hintIds, hintsLimit_, id, 0);
}
