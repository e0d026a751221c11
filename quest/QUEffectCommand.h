#pragma once

#include <vector>

struct QUTask;

// A task field as a command reads it: Text, DestID, CounterID, Val, Val1,
// Val2 and AutoFinish as they stand; ValPositive and Val1Positive the number
// taken as a flag that is set when it is above 0; EffectName the task's
// effect name (`taskID`); TextNumber the text read as a decimal integer.
enum class QUTaskField {
    Text,
    DestID,
    Val,
    Val1,
    Val2,
    ValPositive,
    Val1Positive,
    EffectName,
    TextNumber,
    AutoFinish,
    CounterID,
};

// A command object as the effect interpreter sees it: the effect table of
// the quest manager maps every effect name to one of these. Quest logic
// files its own effects there when it is made; the script host adds its
// commands after the scripts have run, and a command filed under a name
// takes the name's place in the table.
class QUEffectCommand {
public:
    virtual ~QUEffectCommand() = default;
    // Takes the task's fields as the command's arguments.
    virtual void SetParams(const QUTask& task) = 0;
    virtual void Run() = 0;
    // Runs one task; the answer is whether it took effect.
    virtual bool RunTask(const QUTask& task)
    {
        SetParams(task);
        Run();
        return true;
    }
    // The task fields the command reads, in its argument order.
    virtual std::vector<QUTaskField> Arguments() const { return {}; }
};
