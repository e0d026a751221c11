/*
 * Turns quest tasks into calls of command rows. A task reaches a row through its CommandRowEffect:
 * TaskCall copies the fields named by the row's arguments into a CommandCall, the body runs on
 * that call, and its tookEffect flag becomes the answer. CommandTable keeps rows and effects in
 * two parallel vectors and files plain pointers to the effects in the map it is given, so the
 * table has to outlive that map's use of them.
 */
#include "quest/QUEffectCommand.h"

#include "app/ParseUtils.h"
#include "app/SystemDebug.h"
#include "scene/MapAttributes.h"
#include "quest/QUTask.h"

namespace {

// The value of a task field as an argument of the declared type.
CommandValue TaskFieldValue(const QUTask& task, int type, QUTaskField field)
{
    CommandValue value;
    value.type = type;
    int number = 0;
    bool positive = false;
    switch (field) {
    case QUTaskField::Text:
        value.text = task.text;
        return value;
    case QUTaskField::DestID:
        value.text = task.destID;
        return value;
    case QUTaskField::CounterID:
        value.text = task.counterID;
        return value;
    case QUTaskField::EffectName:
        value.text = task.taskID;
        return value;
    case QUTaskField::AutoFinish:
        number = task.autoFinish;
        break;
    case QUTaskField::TextNumber:
        value.text = task.text;
        value.number = ParseLeadingInt(task.text.c_str());
        value.flag = value.number != 0;
        return value;
    case QUTaskField::Val:
        number = task.val;
        break;
    case QUTaskField::Val1:
        number = task.val1;
        break;
    case QUTaskField::Val2:
        number = task.val2;
        break;
    case QUTaskField::ValPositive:
        number = task.val;
        positive = true;
        break;
    case QUTaskField::Val1Positive:
        number = task.val1;
        positive = true;
        break;
    }
    value.number = number;
    // The two readings differ below zero: a val of -1 gives a true flag as Val but a false one as
    // ValPositive, while number is -1 in both.
    value.flag = positive ? number > 0 : number != 0;
    return value;
}

} // namespace

const std::string& CommandCall::Text(size_t index) const
{
    // Static, because the caller gets a reference that must stay valid after the return.
    static const std::string empty;
    return index < args.size() ? args[index].text : empty;
}

double CommandCall::Number(size_t index) const { return index < args.size() ? args[index].number : 0.0; }

int CommandCall::Int(size_t index) const { return TruncateToInt(Number(index)); }

bool CommandCall::Flag(size_t index) const { return index < args.size() && args[index].flag; }

void CommandCall::LogError(const std::string& text) const { LogWarning("Lua Command: " + text + " - " + name); }

std::vector<QUTaskField> CommandRow::TaskFields() const
{
    std::vector<QUTaskField> fields;
    for (const CommandArgument& argument : arguments)
        if (argument.field)
            fields.push_back(*argument.field);
    return fields;
}

CommandCall CommandRow::TaskCall(const QUTask& task) const
{
    CommandCall call;
    call.task = &task;
    call.fromTask = true;
    call.effectName = task.taskID;
    call.name = scriptName;
    // Arguments without a task field are skipped, not padded, so later values move down: with
    // field, no field, field, the second field lands at index 1.
    for (const CommandArgument& argument : arguments)
        if (argument.field)
            call.args.push_back(TaskFieldValue(task, argument.type, *argument.field));
    return call;
}

CommandRowEffect::CommandRowEffect(std::shared_ptr<const CommandRow> row) : row_(std::move(row)) { }

void CommandRowEffect::SetParams(const QUTask& task) { pending_ = std::make_shared<const QUTask>(task); }

void CommandRowEffect::Run()
{
    // Taken out first: the body may run this effect again for another task.
    std::shared_ptr<const QUTask> task = std::move(pending_);
    pending_.reset();
    if (task)
        RunTask(*task);
}

// Leaves pending_ alone, so it can run while another task waits there. The body's result count is
// dropped; the answer is tookEffect.
bool CommandRowEffect::RunTask(const QUTask& task)
{
    CommandCall call = row_->TaskCall(task);
    row_->body(call);
    return call.tookEffect;
}

// Both vectors grow together, so one index serves a row and its effect. The effect shares the row,
// so edits made through the returned reference reach it too.
CommandRow& CommandTable::Add(CommandRow row)
{
    rows_.push_back(std::make_shared<CommandRow>(std::move(row)));
    effects_.push_back(std::make_unique<CommandRowEffect>(rows_.back()));
    return *rows_.back();
}

// A later row overwrites an earlier one of the same effect name, and so replaces an entry already
// in the map.
void CommandTable::FileEffects(std::map<std::string, QUEffectCommand*>& table, bool standInsOnly) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!standInsOnly || rows_[i]->standIn)
            for (const std::string& name : rows_[i]->effects)
                table[name] = effects_[i].get();
}

const CommandRow* CommandTable::FindEffect(const std::string& effect) const
{
    // The last row wins, as in the effect table.
    for (auto row = rows_.rbegin(); row != rows_.rend(); ++row)
        for (const std::string& name : (*row)->effects)
            if (name == effect)
                return row->get();
    return nullptr;
}
