#pragma once

#include <map>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

// One step of a task list: a counter task (element "cTask", kind 0) or an
// effect task (any other element, kind 1) naming its effect in taskID.
struct QUTask {
    int kind = 1;
    std::string counterID;
    std::string taskID;
    int val = 0;
    int val1 = 0;
    int val2 = 0;
    int autoFinish = 1;
    int once = 0;
    std::string sourceID = "any";
    std::string destID = "any";
    std::string text;
    std::string ownerID;
};

using TaskList = std::vector<QUTask>;
using TaskListMap = std::map<std::string, TaskList>;

// The task of every element from `first` on (its following siblings
// included), owned by `owner`. Script elements ("effect", "run") need the
// script host and are skipped while there is none.
TaskList ReadTaskList(const tinyxml2::XMLElement* first, const std::string& owner);
// The `Tasks` element `first` and its following `Tasks` siblings, each
// under its "ID" (an element without one keeps the id before it); a
// repeated id is warned about and dropped. Always holds a list "none".
TaskListMap ReadTaskLists(const tinyxml2::XMLElement* first, const std::string& owner);
