#pragma once

#include "widgets/WidgetBaseMap.h"

#include <string>
#include <vector>

class PlayerTasks;

// The task list "TasksList": the player's current tasks (quest logic's
// PlayerTasks), one line each in a list box (the texts of the task ids in the
// game text table). Without tasks the window shows its no-task text instead
// of the list. The button "ButtonTask" collapses and expands the window.
//
// The script events "TaskAdd" and "TaskDel" are raised on the window's name
// at most once per update, after at least one task came or went through the
// window. A list read from a saved game raises no "TaskAdd".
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
    // raises "TaskAdd" and is drawn again). Position as PlayerTasks::AddToList.
    void AddTask(const std::string& id, int position, bool hint);
    // Takes the id out of the hint list or the task list; a task that was
    // there raises "TaskDel". An absent id changes nothing.
    void RemoveTask(const std::string& id, bool hint);
    // Both lists and the list box emptied (a restart, "clearTasks").
    void ClearAll();
    // The list box again from the task ids; an id without a text adds no
    // line and logs "Empty task: " + id.
    void RebuildList();
    // The lists were read from a saved game: drawn again, no "TaskAdd".
    void ListRead();
    // The first hint id, or the empty text.
    const std::string& GetFirstHint() const;
    // Quest logic's lists, or null without quest logic; and the ids of
    // each (empty without it).
    static PlayerTasks* Lists();
    static const std::vector<std::string>& TaskIds();
    static const std::vector<std::string>& HintIds();
    // Marks the task list changed (the next update raises "TaskAdd").
    void MarkTaskAdded() { taskAdded = true; }
    // The tab's arrow points the way a click moves the panel: the map's node
    // "TabOpen" shows while the list is folded away, "TabClose" while it is
    // open. A map without them is left as it is.
    void ShowTabArrow();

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
