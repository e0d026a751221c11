#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

struct QUTask;
struct lua_State;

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

// One value a command is called with, of a type of CommandValueType: a
// script's argument, or a task's field as the argument it stands for.
struct CommandValue {
    int type = 0;
    double number = 0;
    std::string text;
    bool flag = false;
    // A table's string keys with their values as text.
    std::map<std::string, std::string> table;
    // The longest text met (the argument itself, a key or a value of the
    // table), in bytes, and the bytes the argument holds; the script host
    // measures a script's arguments with them before it copies them.
    size_t longest = 0;
    size_t bytes = 0;
};

// The types of a command's values (the script host's names for them are
// LuaCommand's kNumeric, kText, kBoolean and kTable).
enum CommandValueType : int { kAnyValue = 0, kNumberValue = 1, kTextValue = 2, kFlagValue = 3, kTableValue = 4 };

// What a task's argument names, for the check of the quest data once it
// is loaded: a name nobody has is reported (see QuestDataCheck.h).
enum class QUNames {
    None,
    // A quest item; the states after it are checked when it is known.
    Item,
    // A state of that item: its mouse-over state for "setOverState", else
    // one of its click states (an empty one is not checked).
    ItemState,
    // A quest item or a node of a level's map.
    ItemOrNode,
    // The same, or a node of the hint window ("partHint...").
    ItemOrNodeOrHintNode,
    // The same as ItemOrNode, but for "takeItemFile", whose item comes with
    // its own picture and needs no node.
    TakenItem,
    // A level (an empty one is not checked).
    Level,
    // A level; empty: the level whose data holds the task.
    LevelOrOwn,
    // A level task of that level (an empty one is not checked).
    LevelTask,
    // A scheduled level task of that level, when the task switches it on
    // (its val not 0).
    SwitchedOnLevelTask,
    // A counter: the first of the task's counter arguments that is given,
    // else the last.
    Counter,
};

// One argument of a command: its type, the task field that gives it in a
// task (none: only a script gives it), whether a script may leave it and
// the ones after it out, and what it names.
struct CommandArgument {
    CommandArgument(int type, std::optional<QUTaskField> field = {}, bool optional = false,
        QUNames names = QUNames::None)
        : type(type), field(field), optional(optional), names(names)
    {
    }
    // An argument of a task-only row, of no declared type.
    CommandArgument(QUTaskField field, QUNames names = QUNames::None) : field(field), names(names) { }

    int type = kAnyValue;
    std::optional<QUTaskField> field;
    bool optional = false;
    QUNames names = QUNames::None;
};

// One call of a command row, from a task or from a script: the values in
// the row's argument order (a task's fields as the arguments they stand
// for; a task's integer taken as a flag is true when it is not 0).
struct CommandCall {
    const QUTask* task = nullptr; // a task call's task
    bool fromTask = false;
    std::string effectName; // the task's effect name (empty from a script)
    std::vector<CommandValue> args;
    // The script thread that made the call (results go on its stack);
    // null for a task call.
    lua_State* state = nullptr;
    // The command's name in its messages.
    std::string name;
    // A task call that did not take effect sets this false.
    bool tookEffect = true;

    bool IsTask() const { return fromTask; }
    // Argument index: its text, its number, its number as an integer (the
    // game's one conversion), its flag; empty values past the end.
    const std::string& Text(size_t index) const;
    double Number(size_t index) const;
    int Int(size_t index) const;
    bool Flag(size_t index) const;
    // Logs "Lua Command: " + text + " - " + name.
    void LogError(const std::string& text) const;
};

// The one way to add a command: a row of a command table. Quest logic's
// own effects are rows without a script name; the script host's commands
// are rows with one, served both to scripts (a Lua global of that name)
// and, under their effect names, to tasks.
struct CommandRow {
    // The script name (empty: tasks only) and the effect names.
    std::string scriptName;
    std::vector<std::string> effects;
    std::vector<CommandArgument> arguments;
    // The action on one call; the number of results it pushed for a script.
    std::function<int(CommandCall&)> body;
    // A script call's own argument check before the one by the arguments'
    // types; false (after its message) refuses the call.
    std::function<bool(const CommandCall&)> check;
    // Quest logic files the row's effects itself while no script host
    // serves them (quest logic made without one, or between its reloads).
    bool standIn = false;

    // The task fields of the arguments, in order.
    std::vector<QUTaskField> TaskFields() const;
    // A task call of the row: the values from the task's fields.
    CommandCall TaskCall(const QUTask& task) const;
};

// A row as the effect table files it: runs the row's body for a task.
class CommandRowEffect : public QUEffectCommand {
public:
    explicit CommandRowEffect(std::shared_ptr<const CommandRow> row);
    void SetParams(const QUTask& task) override;
    void Run() override;
    bool RunTask(const QUTask& task) override;
    std::vector<QUTaskField> Arguments() const override { return row_->TaskFields(); }

private:
    std::shared_ptr<const CommandRow> row_;
    std::shared_ptr<const QUTask> pending_;
};

// Rows in the order they are added, each with its effect.
class CommandTable {
public:
    CommandTable() = default;
    // The rows the functions add, in their order.
    explicit CommandTable(std::initializer_list<void (*)(CommandTable&)> parts)
    {
        for (auto part : parts)
            part(*this);
    }
    // A row whose body answers nothing (a task took effect, a script gets
    // no results) or the number of results it pushed.
    template <class Body>
    CommandRow& add(std::string scriptName, std::vector<std::string> effects, std::vector<CommandArgument> arguments,
        Body body, std::function<bool(const CommandCall&)> check = nullptr)
    {
        CommandRow row { std::move(scriptName), std::move(effects), std::move(arguments), {}, std::move(check) };
        if constexpr (std::is_void_v<std::invoke_result_t<Body, CommandCall&>>)
            row.body = [body = std::move(body)](CommandCall& call) {
                body(call);
                return 0;
            };
        else
            row.body = std::move(body);
        return Add(std::move(row));
    }
    CommandRow& Add(CommandRow row);
    // The rows and their effects, in the order added.
    const std::vector<std::shared_ptr<CommandRow>>& Rows() const { return rows_; }
    QUEffectCommand* EffectOf(size_t index) const { return effects_[index].get(); }
    // Files every effect name of every row in the table given (only the
    // stand-ins' with standInsOnly).
    void FileEffects(std::map<std::string, QUEffectCommand*>& table, bool standInsOnly = false) const;
    // The row that serves the effect name, or null.
    const CommandRow* FindEffect(const std::string& effect) const;

private:
    std::vector<std::shared_ptr<CommandRow>> rows_;
    std::vector<std::unique_ptr<CommandRowEffect>> effects_;
};
