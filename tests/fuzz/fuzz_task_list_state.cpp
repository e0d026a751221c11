// Feeds arbitrary bytes to the task list's part of the saved game, then
// checks what it read: no id twice in either list, the first hint the
// hint list's head, and a save of the lists reads back to the same lists.

#include "quest/PlayerTasks.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <set>

namespace {

bool Unique(const std::vector<std::string>& ids)
{
    return std::set<std::string>(ids.begin(), ids.end()).size() == ids.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS || !document.RootElement())
        return 0;
    static PlayerTasks tasks;
    tasks.Load(*document.RootElement());
    if (!Unique(tasks.taskIds) || !Unique(tasks.hintIds))
        __builtin_trap();
    if (tasks.FirstHint() != (tasks.hintIds.empty() ? std::string() : tasks.hintIds.front()))
        __builtin_trap();
    tinyxml2::XMLDocument written;
    tinyxml2::XMLElement* game = written.NewElement("Game");
    written.InsertEndChild(game);
    tasks.Save(*game);
    const std::vector<std::string> taskIds = tasks.taskIds, hintIds = tasks.hintIds;
    tasks.Load(*game);
    if (tasks.taskIds != taskIds || tasks.hintIds != hintIds)
        __builtin_trap();
    return 0;
}
