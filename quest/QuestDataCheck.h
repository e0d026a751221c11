#pragma once

#include "quest/QUTask.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct CommandRow;

// What the quest data of a game holds, for the check made once it is
// loaded: a task that names an item, a state, a level, a level task, a
// counter or a scene node that nobody has does nothing when it runs (the
// key never shows, the game is stuck), so each such name is reported with
// the file and the task that named it.
struct QuestNames {
    std::set<std::string> items;
    // By item: its click states (its task lists) and its mouse-over states.
    std::map<std::string, std::set<std::string>> clickStates;
    std::map<std::string, std::set<std::string>> overStates;
    std::set<std::string> levels;
    // By level: its level tasks and the ones with a schedule.
    std::map<std::string, std::set<std::string>> levelTasks;
    std::map<std::string, std::set<std::string>> roomTasks;
    std::set<std::string> counters;
    // The node names of the levels' maps (their zoom zones' maps and the
    // service particles included). Without any, names of scene nodes are
    // not checked: there is nothing to check them against.
    std::set<std::string> nodes;
};

// One name a task gives that the data does not have. kind: "item",
// "item or node", "click state", "mouse-over state", "level", "level
// task", "scheduled level task", "counter"; owner: whose state or task it
// is ("item Door", "level scene1"), when the kind needs one.
struct UnknownName {
    std::string kind;
    std::string name;
    std::string owner;
};

// The names the task gives that are unknown: a counter task's counter, an
// effect task's arguments by what the row that serves its effect says
// they name (nothing without a row). ownerLevel is the level whose data
// holds the task (an empty level id in a level task means it).
std::vector<UnknownName> CheckTaskNames(
    const QUTask& task, const QuestNames& names, const std::string& ownerLevel, const CommandRow* row);

// The names of the nodes of the map files ("item_id"), following the zoom
// zones' maps ("file_map"); a file that does not load adds nothing (its
// loader reports it).
std::set<std::string> CollectMapNodeNames(const std::vector<std::string>& mapFiles);
