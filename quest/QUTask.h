#pragma once

#include "quest/GamePort.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

// A script call carried by a task (the task elements "effect" and "run"),
// made and run by the script host (TaskScripts().createCall).
class TaskScriptCall {
public:
    virtual ~TaskScriptCall() = default;
    // Starts or calls the script. The host applies the source rule to the
    // call's own source against the item in hand unless sourceCheckOff is
    // set. True when it took effect.
    virtual bool Run(const std::string& activeItem, bool sourceCheckOff) = 0;
};


// One step of a task list: a counter task (element "cTask", kind 0) or an
// effect task (any other element, kind 1) naming its effect in taskID.
// Copies share the script call. A task made in code starts empty: the
// reader gives a task read from a file its defaults (sourceID and destID
// "any", autoFinish 1).
struct QUTask {
    int kind = 0;
    std::string counterID;
    std::string taskID;
    int val = 0;
    int val1 = 0;
    int val2 = 0;
    int autoFinish = 0;
    int once = 0;
    std::string sourceID;
    std::string destID;
    std::string text;
    std::string ownerID;
    std::shared_ptr<TaskScriptCall> scriptCall;
};

using TaskList = std::vector<QUTask>;
using TaskListMap = std::map<std::string, TaskList>;

// The task of every element from `first` on (its following siblings
// included), owned by `owner`, in order. Elements:
//   <cTask counterID="clock" taskID="add" val="5"/>          counter task
//   <task taskID="debugMessage" text="hello"/>               effect task
//   <effect .../>, <run .../>                                script calls
// Numbers are read leniently (" 12px" is 12, "x" is 0). The parameters
// file ("CommandsParameters.xml") may name, per effect, the attributes
// that feed destID, text, val, val1, val2 and autoFinish; effects without
// an entry read the aliases percent/angle/x -> val, y -> val1, time ->
// text, acceleration -> val2 and autoFinish.
TaskList ReadTaskList(const tinyxml2::XMLElement* first, const std::string& owner);
// The `Tasks` element `first` and its following `Tasks` siblings, each
// under its "ID" (an element without one keeps the id before it); a
// repeated id is warned about and dropped. Always holds a list "none".
TaskListMap ReadTaskLists(const tinyxml2::XMLElement* first, const std::string& owner);
