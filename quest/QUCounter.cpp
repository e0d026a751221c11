/*
 * Reads counters from XML or builds them around a delay, hands out the tasks whose window holds
 * the current value, and saves and restores the running state. Both constructors record the
 * starting values in initial_, to which Reset returns. GetTasks uses up window counts, SaveState
 * writes those that differ from the full count, and LoadState puts them back into windows that
 * must already exist.
 */
#include "quest/QUCounter.h"

#include "app/SystemDebug.h"
#include "quest/QULevelManager.h"
#include "scene/MapAttributes.h"

#include <tinyxml2.h>

namespace {

// A missing attribute leaves the field alone, so callers keep their defaults. The result tells
// whether the attribute was there, not whether it held a number.
bool ReadInt(const tinyxml2::XMLElement& element, const char* name, int& field)
{
    const char* value = element.Attribute(name);
    if (value)
        field = ParseLeadingInt(value);
    return value != nullptr;
}

bool ReadFlag(const tinyxml2::XMLElement& element, const char* name, bool& field)
{
    int value = 0;
    if (!ReadInt(element, name, value))
        return false;
    field = value != 0;
    return true;
}

// Window bounds from data saturate instead of wrapping.
int Sum(int a, int b) { return TruncateToInt(double(a) + double(b)); }

// These lists are fetched by name and not by value, so Parse keeps them out of the chain of
// windows.
bool IsSpecialList(const std::string& id)
{
    return id == "task" || id == "taskDoneMax" || id == "taskDoneMin" || id == "taskForceExit";
}

QULevel* LevelRecord(const std::string& levelId)
{
    QULevelManager* levels = QULevelManager::Peek();
    return levels ? levels->FindLevel(levelId) : nullptr;
}

} // namespace

void SubstituteCounterValues(QUTask& task, const QUCounter& counter)
{
    // A reference into the task: writing task.text changes the key as well. The else-if chain
    // makes this harmless, as no comparison follows a match.
    const std::string& key = task.text;
    if (key == "counterVal") {
        task.val = counter.Val;
    } else if (key == "counterMinVal") {
        task.val = counter.minVal;
    } else if (key == "counterMaxVal") {
        task.val = counter.maxVal;
    } else if (key == "counterValVal1_xy") {
        task.val = counter.Val;
        task.val1 = counter.Val1;
        task.text = "xy";
    } else if (key == "counterValVal1_yx") {
        task.val = counter.Val1;
        task.val1 = counter.Val;
        task.text = "xy";
    } else if (key == "counterValVal1_d10_xy") {
        task.val = counter.Val / 10;
        task.val1 = counter.Val1 / 10;
        task.text = "xy";
    } else if (key == "counterValVal1_d10_yx") {
        // With Val 37 and Val1 52 this gives 5 and 3. The swap is done here, so the text becomes
        // "xy" in the "yx" cases too.
        task.val = counter.Val1 / 10;
        task.val1 = counter.Val / 10;
        task.text = "xy";
    } else if (key == "counterMin1Max1_xy") {
        task.val = counter.minVal1;
        task.val1 = counter.maxVal1;
        task.text = "xy";
    }
}

QUCounter::QUCounter(const tinyxml2::XMLElement& element, const std::string& name, const std::string& levelId)
    : levelID(levelId), level(LevelRecord(levelId))
{
    Parse(element, name);
}

QUCounter::QUCounter(const TaskList& tasks, int delay, const std::string& name, const std::string& levelId, bool local)
    : CounterID(name), levelID(levelId), level(LevelRecord(levelId)), temporary(local), IsLocal(local)
{
    // The delay is the upper bound. Live and initial values are set together because this
    // constructor skips Parse, which otherwise fills initial_.
    maxVal = initial_.maxVal = delay;
    minVal = initial_.minVal = -1;
    Active = initial_.Active = true;
    initial_.IsLocal = local;

    QUTask step;
    step.kind = 0;
    step.counterID = name;
    step.taskID = "updateTime";
    counterTasks["task"] = QUCounterTask { "task", 0, 0, { step } };

    TaskList done = tasks;
    QUTask remove;
    remove.kind = 1;
    remove.taskID = "delCounter";
    remove.text = name;
    remove.sourceID = "anyitemorclear";
    remove.ownerID = name;
    // Appended to a copy, so the caller's list stays unchanged, and placed last, so the counter's
    // removal comes after the caller's own tasks.
    done.push_back(remove);
    counterTasks["taskDoneMax"] = QUCounterTask { "taskDoneMax", 0, 0, std::move(done) };
}

bool QUCounter::Parse(const tinyxml2::XMLElement& element, const std::string& name)
{
    if (const char* id = element.Attribute("CounterID"))
        CounterID = id;
    // The saved game finds counters by id: one without takes its name.
    if (CounterID.empty())
        CounterID = name;
    ReadInt(element, "Val", Val);
    ReadInt(element, "Val1", Val1);
    ReadInt(element, "minVal", minVal);
    ReadInt(element, "maxVal", maxVal);
    ReadInt(element, "minVal1", minVal1);
    ReadInt(element, "maxVal1", maxVal1);
    ReadFlag(element, "Active", Active);
    ReadFlag(element, "IsSave", IsSave);
    ReadFlag(element, "IsLocal", IsLocal);
    // Second spelling of the same flag; read later, it wins when both are present.
    ReadFlag(element, "Local", IsLocal);
    // Taken once all the attributes are in, since Reset restores exactly these values.
    initial_ = Initial { Val, Val1, maxVal, minVal, maxVal1, minVal1, Active, IsSave, IsLocal };

    spline.reset();
    if (const tinyxml2::XMLElement* path = element.FirstChildElement("NCSpline")) {
        spline = std::make_unique<NaturalCubicSpline>();
        spline->LoadXml(*path);
    }

    // Windows chain: a window given only "dt" starts dt after the one
    // before, one given only "t" lasts as long as the last duration.
    counterTasks.clear();
    // Example: a window with min 0 and t 100 covers 0 to 100. A next one with only dt 50 starts at
    // 50, counted from the earlier start and not its end, and reuses the duration: 50 to 150. A
    // third with min 200 and dt 10 starts at 210.
    int previousStart = 0;
    int lastDuration = 0;
    for (const tinyxml2::XMLElement* tasks = element.FirstChildElement("Tasks"); tasks;
         tasks = tasks->NextSiblingElement("Tasks")) {
        QUCounterTask entry;
        if (const char* id = tasks->Attribute("ID"))
            entry.ID = id;
        const bool special = IsSpecialList(entry.ID);
        int dt = 0;
        const bool hasDt = ReadInt(*tasks, "dt", dt);
        if (ReadInt(*tasks, "min", entry.min)) {
            if (!special) {
                if (hasDt)
                    entry.min = Sum(entry.min, dt);
                previousStart = entry.min;
            }
        } else if (!special) {
            if (hasDt)
                entry.min = Sum(previousStart, dt);
            previousStart = entry.min;
        }
        if (!ReadInt(*tasks, "max", entry.max) && !special) {
            // Read only when "max" is absent, so a window with an explicit end does not change the
            // duration that later windows inherit.
            ReadInt(*tasks, "t", lastDuration);
            entry.max = Sum(entry.min, lastDuration);
        }
        if (ReadInt(*tasks, "count", entry.count))
            entry.countLeft = entry.count;
        ReadFlag(*tasks, "on", entry.on);
        entry.tasks = ReadTaskList(tasks->FirstChildElement(), name);
        // Copied first, because the entry is moved into the map and the warning still needs the
        // id. The first list of an id is kept; a dropped duplicate has still shifted the chain for
        // those after it.
        std::string id = entry.ID;
        if (!counterTasks.emplace(id, std::move(entry)).second)
            LogWarning("duplication Counter Task!!!            : " + id);
    }
    return true;
}

// The returned reference points to a buffer that the next call on this counter overwrites, so a
// caller that may trigger another call needs its own copy.
const TaskList& QUCounter::GetTasks(const std::string& name)
{
    taskBuffer.clear();
    if (name.empty())
        return taskBuffer;
    if (name != "current") {
        // A list asked for by name comes back as stored: no window test, no use of its count and
        // no substitution of counter values.
        auto found = counterTasks.find(name);
        if (found != counterTasks.end())
            taskBuffer = found->second.tasks;
        return taskBuffer;
    }
    for (auto& [id, entry] : counterTasks) {
        // Both ends are excluded: a window from 10 to 20 answers to 11 through 19.
        if (!entry.IsWindow() || !entry.on || entry.countLeft <= 0 || !(entry.min < Val && Val < entry.max))
            continue;
        // A use is spent each time the tasks are handed out, so asking twice at the same value
        // costs two.
        --entry.countLeft;
        taskBuffer.insert(taskBuffer.end(), entry.tasks.begin(), entry.tasks.end());
    }
    // Works on the copies in the buffer; the stored tasks keep their keys and pick up fresh values
    // next time.
    for (QUTask& task : taskBuffer)
        SubstituteCounterValues(task, *this);
    return taskBuffer;
}

// Marks the level active after a change to a counter that is to be saved. The setters and
// LoadState end with it, while Reset assigns the fields directly and does not call it.
void QUCounter::Touch()
{
    // By id: the level records are rebuilt by a debug reload.
    if (!IsSave)
        return;
    if (QULevelManager* levels = QULevelManager::Peek())
        levels->SetLevelIsActive(levelID, true);
}

void QUCounter::SetVal(int value)
{
    Val = value;
    Touch();
}

void QUCounter::SetVal1(int value)
{
    Val1 = value;
    Touch();
}

void QUCounter::SetMaxVal(int value)
{
    maxVal = value;
    Touch();
}

void QUCounter::SetMinVal(int value)
{
    minVal = value;
    Touch();
}

void QUCounter::SetMinVal1(int value)
{
    minVal1 = value;
    Touch();
}

void QUCounter::SetMaxVal1(int value)
{
    maxVal1 = value;
    Touch();
}

void QUCounter::SetActive(bool on)
{
    Active = on;
    Touch();
}

void QUCounter::RefillWindows()
{
    for (auto& [id, entry] : counterTasks)
        entry.countLeft = entry.count;
}

void QUCounter::Reset()
{
    Val = initial_.Val;
    Val1 = initial_.Val1;
    maxVal = initial_.maxVal;
    minVal = initial_.minVal;
    maxVal1 = initial_.maxVal1;
    minVal1 = initial_.minVal1;
    Active = initial_.Active;
    IsSave = initial_.IsSave;
    IsLocal = initial_.IsLocal;
    RefillWindows();
}

void QUCounter::SaveState(tinyxml2::XMLElement& parent) const
{
    tinyxml2::XMLElement* element = parent.InsertNewChildElement("Counter");
    element->SetAttribute("counterID", CounterID.c_str());
    element->SetAttribute("Val", Val);
    element->SetAttribute("Val1", Val1);
    element->SetAttribute("minVal", minVal);
    element->SetAttribute("maxVal", maxVal);
    element->SetAttribute("isActive", Active ? 1 : 0);
    for (const auto& [id, entry] : counterTasks) {
        // A window with its full count is left out, as the definition already supplies that
        // number.
        if (!entry.IsWindow() || entry.countLeft == entry.count)
            continue;
        tinyxml2::XMLElement* window = element->InsertNewChildElement("Tasks");
        window->SetAttribute("taskID", id.c_str());
        window->SetAttribute("count", entry.countLeft);
    }
}

bool QUCounter::LoadState(const tinyxml2::XMLElement& element)
{
    ReadInt(element, "Val", Val);
    ReadInt(element, "Val1", Val1);
    ReadFlag(element, "isActive", Active);
    ReadInt(element, "minVal", minVal);
    ReadInt(element, "maxVal", maxVal);
    for (const tinyxml2::XMLElement* window = element.FirstChildElement("Tasks"); window;
         window = window->NextSiblingElement("Tasks")) {
        const char* id = window->Attribute("taskID");
        // The id is tested first because a missing attribute is null and can't be used as a key.
        // Windows that the counter no longer has are skipped.
        auto found = id ? counterTasks.find(id) : counterTasks.end();
        // A window not named in the element keeps the count it has now, so the state belongs on a
        // freshly read or reset counter.
        if (found != counterTasks.end())
            ReadInt(*window, "count", found->second.countLeft);
    }
    Touch();
    return true;
}
