#pragma once

#include "quest/NaturalCubicSpline.h"
#include "quest/QUTask.h"

#include <map>
#include <memory>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

struct QULevel;

// One named task list of a counter: a plain list ("task", "taskDoneMax",
// "taskDoneMin", "taskForceExit") or a time window that runs while the
// counter's value lies strictly between min and max, count times.
struct QUCounterTask {
    std::string ID;
    int min = 0;
    int max = 0;
    TaskList tasks;
    int countLeft = 1;
    int count = 1;
    bool on = true;

    bool IsWindow() const { return min != 0 || max != 0; }
};

// A quest clock or tally: two values with bounds, a running flag and named
// task lists. Read from a level's counters file (see
// docs/level-counters-file.md), or made at run time as a delay counter.
// Each setter stores the value and, for a counter kept in the saved game,
// marks its level active.
class QUCounter {
public:
    // From the file: the element's attributes and its "Tasks" children.
    QUCounter(const tinyxml2::XMLElement& element, const std::string& name, const std::string& levelId);
    // A delay counter: counts "updateTime" steps from its first frame and,
    // once its value reaches `delay`, runs `tasks` and deletes itself.
    QUCounter(const TaskList& tasks, int delay, const std::string& name, const std::string& levelId, bool local);

    bool Parse(const tinyxml2::XMLElement& element, const std::string& name);
    // A copy of the named list (see the counters file page for "current").
    const TaskList& GetTasks(const std::string& name);

    void SetVal(int value);
    void SetVal1(int value);
    void SetMaxVal(int value);
    void SetMinVal(int value);
    void SetMinVal1(int value);
    void SetMaxVal1(int value);
    void SetActive(bool on);
    // Every value and flag back to what the file gave; windows refilled.
    void Reset();
    void RefillWindows();
    // Marks the level active when the counter is kept in the saved game.
    void Touch();
    // Appends the counter's "Counter" element (values, running flag and
    // the windows with runs used) to the saved game's "Counters".
    void SaveState(tinyxml2::XMLElement& parent) const;
    // Takes the values and windows of a saved "Counter" element.
    bool LoadState(const tinyxml2::XMLElement& element);

    std::string CounterID;
    int Val = 0, Val1 = 0, maxVal = 0, minVal = 0, maxVal1 = 0, minVal1 = 0;
    bool Active = false;
    std::string levelID;
    QULevel* level = nullptr;
    bool IsSave = false;
    bool temporary = false;
    bool IsLocal = false;
    // The counter made the timer of its name (among the counters' timers,
    // TimerSpace::Counter); a timer of the name found already was made by
    // an earlier counter of the name and stays when this one goes.
    bool ownsTimer = false;
    std::map<std::string, QUCounterTask> counterTasks;
    // The path of "updateTimeSpline" (the file's "NCSpline"), or none.
    std::unique_ptr<NaturalCubicSpline> spline;
    TaskList taskBuffer;

private:
    struct Initial {
        int Val = 0, Val1 = 0, maxVal = 0, minVal = 0, maxVal1 = 0, minVal1 = 0;
        bool Active = false, IsSave = false, IsLocal = false;
    } initial_;
};

// The counter values put into a task whose text is one of the counter-value
// keywords ("counterVal", "counterValVal1_xy", ...); other tasks are left
// alone.
void SubstituteCounterValues(QUTask& task, const QUCounter& counter);
