/*
 * Turns task elements of the quest XML into QUTask values. ReadTaskLists walks the lists and files
 * each under its id, and ReadTaskList builds the tasks of one list: defaults first, then the plain
 * attributes, then the aliases. Since a missing attribute leaves its field alone, later reads
 * override earlier ones only where they find something. Script elements take a separate path and
 * carry a call object instead of parameters.
 */
#include "quest/QUTask.h"

#include "quest/BaseResources.h"
#include "app/SystemDebug.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

#include <cstring>
#include <type_traits>

namespace {

void ReadString(const tinyxml2::XMLElement& element, const char* name, std::string& field)
{
    if (const char* value = element.Attribute(name))
        field = value;
}

void ReadNumber(const tinyxml2::XMLElement& element, const char* name, int& field)
{
    if (const char* value = element.Attribute(name))
        field = ParseLeadingInt(value);
}

// Attributes named by the command parameters of the effect, or the
// built-in aliases when the effect has no entry.
void ReadAliases(const tinyxml2::XMLElement& element, QUTask& task)
{
    BaseResources* resources = BaseResources::Instance();
    if (const CommandParams* params = resources ? resources->FindCommandParams(task.taskID) : nullptr) {
        // The type of the field picks the reader at compile time: strings are copied, anything
        // else is parsed as a number. An empty alias name means that the effect has no attribute
        // for this field.
        auto alias = [&](const std::string& name, auto& field) {
            if (!name.empty() && element.Attribute(name.c_str())) {
                if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::string>)
                    ReadString(element, name.c_str(), field);
                else
                    ReadNumber(element, name.c_str(), field);
            }
        };
        alias(params->destID, task.destID);
        alias(params->text, task.text);
        alias(params->val, task.val);
        alias(params->val1, task.val1);
        alias(params->val2, task.val2);
        alias(params->val3, task.autoFinish);
        return;
    }
    // Three aliases feed val, and the last one present wins: percent="50" with x="10" gives val
    // 10.
    ReadNumber(element, "percent", task.val);
    ReadNumber(element, "angle", task.val);
    ReadNumber(element, "x", task.val);
    ReadNumber(element, "y", task.val1);
    ReadString(element, "time", task.text);
    ReadNumber(element, "acceleration", task.val2);
    ReadNumber(element, "autoFinish", task.autoFinish);
}

// A script element kept while no script host makes calls: it runs nothing.
class InertScriptCall : public TaskScriptCall {
public:
    bool Run(const std::string&, bool) override { return false; }
};

std::shared_ptr<TaskScriptCall> MakeScriptCall(const tinyxml2::XMLElement& element, int mode)
{
    const auto& create = TaskScripts().createCall;
    if (!create)
        return std::make_shared<InertScriptCall>();
    return create(element, mode);
}

} // namespace

TaskList ReadTaskList(const tinyxml2::XMLElement* first, const std::string& owner)
{
    TaskList list;
    for (const tinyxml2::XMLElement* element = first; element; element = element->NextSiblingElement()) {
        const char* name = element->Name();
        // The defaults of a task read from a file.
        QUTask task;
        task.ownerID = owner;
        task.sourceID = "any";
        task.destID = "any";
        task.autoFinish = 1;
        bool routine = std::strcmp(name, "effect") == 0;
        if (routine || std::strcmp(name, "run") == 0) {
            // Nothing else is read from a script element: the call reads
            // its own attributes.
            task.kind = 1;
            // The mode tells the two script elements apart: 1 for "effect", 2 for "run". If the
            // host's factory returns no call, the element adds no task.
            task.scriptCall = MakeScriptCall(*element, routine ? 1 : 2);
            if (task.scriptCall)
                list.push_back(std::move(task));
            continue;
        }
        bool counterTask = std::strcmp(name, "cTask") == 0;
        task.kind = counterTask ? 0 : 1;
        ReadString(*element, "counterID", task.counterID);
        if (!counterTask) {
            ReadString(*element, "sourceID", task.sourceID);
            ReadString(*element, "destID", task.destID);
            ReadString(*element, "text", task.text);
        }
        ReadString(*element, "taskID", task.taskID);
        ReadNumber(*element, "val", task.val);
        ReadNumber(*element, "val1", task.val1);
        ReadNumber(*element, "val2", task.val2);
        // Aliases are read after the plain attributes and so take precedence: for an effect
        // without a parameters entry, val="5" with angle="90" ends as val 90.
        ReadAliases(*element, task);
        ReadNumber(*element, "once", task.once);
        list.push_back(std::move(task));
    }
    return list;
}

TaskListMap ReadTaskLists(const tinyxml2::XMLElement* first, const std::string& owner)
{
    TaskListMap lists;
    std::string id;
    for (const tinyxml2::XMLElement* tasks = first; tasks; tasks = tasks->NextSiblingElement("Tasks")) {
        if (const char* value = tasks->Attribute("ID"))
            id = value;
        TaskList list = ReadTaskList(tasks->FirstChildElement(), owner);
        // emplace never overwrites, so the first list under an id stays. An element without an ID
        // reuses the previous id and is therefore dropped as a duplicate too, unless it is the
        // first one, which is filed under the empty id.
        if (!lists.emplace(id, std::move(list)).second)
            LogWarning("duplication QItem Task!!!            : " + id);
    }
    // Adds an empty "none" only if the file gave no such list; an existing one keeps its tasks.
    lists.try_emplace("none");
    return lists;
}
