#pragma once

#include "app/KeptNames.h"

#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

// The player's current tasks and the current quest hints, each a list of
// ids of the game text table in order, with no id twice. The task list
// window shows the tasks; the hints are never shown: in quest mode a hint
// is there to take while the hint list is not empty, and the quest-hint
// popup shows the text of its first entry. Both lists go into the saved
// game.
class PlayerTasks {
public:
    // Inserts the id so that it becomes the entry at the position counted
    // from 1 (0 or less, or past the end: the last entry); false when the
    // id is in the list already.
    static bool AddToList(std::vector<std::string>& list, const std::string& id, int position);
    // A hint goes into the hint list, a task into the task list (position
    // as AddToList); true when a task came in. Each list keeps at most
    // kMaxIds ids of kMaxIdBytes together (a new one past that is refused
    // with a warning), also when read from a saved game.
    bool Add(const std::string& id, int position, bool hint);
    static constexpr size_t kMaxIds = 256;
    static constexpr size_t kMaxIdBytes = 256 << 10;
    // Takes the id out of the hint list or the task list; true when a task
    // went. An absent id changes nothing.
    bool Remove(const std::string& id, bool hint);
    void Clear();
    // The first hint id, or the empty text.
    const std::string& FirstHint() const;

    // The lists' part of the saved game, inside the game's element:
    // "ListTasksID" with a "TaskID" (attribute "ID") per task, then
    // "ListHintsID" with a "HintID" per hint, in list order. Loading
    // replaces both lists (an element or id missing is skipped, an id twice
    // kept once).
    void Save(tinyxml2::XMLElement& game) const;
    void Load(const tinyxml2::XMLElement& game);

    std::vector<std::string> taskIds;
    std::vector<std::string> hintIds;

private:
    // AddToList within the list's limit.
    static bool Keep(std::vector<std::string>& list, KeptNamesLimit& limit, const std::string& id, int position);

    KeptNamesLimit tasksLimit_ { "Game: tasks listed", kMaxIds, kMaxIdBytes };
    KeptNamesLimit hintsLimit_ { "Game: quest hints listed", kMaxIds, kMaxIdBytes };
};
