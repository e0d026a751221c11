#pragma once

#include "widgets/WidgetBaseMap.h"

#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

// The task list "TasksList": the player's current tasks, one line each in a
// list box (the texts of the task ids in the game text table), and the
// current quest hints, kept in order but never shown: in quest mode a hint
// is there to take while the hint list is not empty, and the quest-hint
// popup shows the text of its first entry. Without tasks the window shows
// its no-task text instead of the list. The button "ButtonTask" collapses
// and expands the window.
//
// The script events "TaskAdd" and "TaskDel" are raised on the window's name
// at most once per update, after at least one task came or went. Both lists
// go into the saved game; loading them raises no "TaskAdd".
class WidgetTasks : public WidgetBaseMap {
public:
    WidgetTasks() = default;
    ~WidgetTasks() override;

    // The base's; the button "ButtonTask", the list box from the control
    // "TaskText" and the no-task text from "NoTaskText".
    void Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName) override;
    // The base's; the tab's arrow; then "TaskAdd" and "TaskDel" when their
    // flags are set.
    void Update(int mouseX, int mouseY, bool mouseFree) override;
    // The base's; the list box shows when it has lines, the no-task text
    // when it has none.
    void OnShow() override;
    void OnControlClick(KTGUI::GUIElement* element, int x, int y, int button) override;
    void OnAlphaChanged(int alpha) override;
    void ReleaseControls() override;
    void Refresh() override { RebuildList(); }

    // A hint goes into the hint list, a task into the task list (which then
    // raises "TaskAdd" and is drawn again). Position as AddToList.
    void AddTask(const std::string& id, int position, bool hint);
    // Inserts the id so that it becomes the entry at the position counted
    // from 1 (0 or less, or past the end: the last entry); false when the
    // id is in the list already.
    static bool AddToList(std::vector<std::string>& list, const std::string& id, int position);
    // Takes the id out of the hint list or the task list; a task that was
    // there raises "TaskDel". An absent id changes nothing.
    void RemoveTask(const std::string& id, bool hint);
    // Both lists and the list box emptied (a restart, "clearTasks").
    void ClearAll();
    // The list box again from the task ids; an id without a text adds no
    // line and logs "Empty task: " + id.
    void RebuildList();
    // The first hint id, or the empty text.
    const std::string& GetFirstHint() const;
    // Marks the task list changed (the next update raises "TaskAdd").
    void MarkTaskAdded() { taskAdded = true; }
    // The tab's arrow points the way a click moves the panel: the map's node
    // "TabOpen" shows while the list is folded away, "TabClose" while it is
    // open. A map without them is left as it is.
    void ShowTabArrow();

    // The window's part of the saved game, inside the given element:
    // "ListTasksID" with a "TaskID" (attribute "ID") per task, then
    // "ListHintsID" with a "HintID" per hint, in list order. Loading
    // replaces both lists and raises no "TaskAdd". Both always true.
    bool SaveState(tinyxml2::XMLElement& element) const;
    bool LoadState(const tinyxml2::XMLElement& element);

    std::vector<std::string> taskIds;
    std::vector<std::string> hintIds;
    bool taskAdded = false;
    bool taskRemoved = false;
    // Owned by the toolkit (null when not built).
    KTGUI::GUIListBox* listBox = nullptr;
    KTGUI::GUIText* noTaskText = nullptr;

private:
    void BuildControls();
    void ShowLists();

    std::vector<std::string> ownNames_;
};
