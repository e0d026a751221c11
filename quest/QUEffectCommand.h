#pragma once

struct QUTask;

// A command object as the effect interpreter sees it: the effect table of
// the quest manager maps effect names to these. The script host makes and
// owns them and fills the table after the scripts have run; a name found
// there is served by its command before any inline effect of the
// interpreter.
class QUEffectCommand {
public:
    virtual ~QUEffectCommand() = default;
    // Takes the task's fields as the command's arguments.
    virtual void SetParams(const QUTask& task) = 0;
    virtual void Run() = 0;
};
