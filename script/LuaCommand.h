#pragma once

#include "quest/QUEffectCommand.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct lua_State;
struct QUTask;

// One argument of a Lua call of a command, classified by its Lua type (a
// command row's value).
using LuaParam = CommandValue;

// One call of a command as its Execute sees it: a task's record, or the
// checked arguments of a Lua call. Every call owns its values, so a nested
// call of the same command cannot change those of the call around it.
struct LuaCommandCall {
    std::shared_ptr<const QUTask> task; // set for a task call
    std::vector<LuaParam> args;         // a Lua call's arguments
    // The Lua thread that made the call (a coroutine's own): results go
    // on its stack. Null for a task call.
    lua_State* state = nullptr;

    bool IsTask() const { return task != nullptr; }
    // Argument index of a Lua call: its text, its number, its number as an
    // integer (the game's one conversion), its flag; empty values past the
    // end.
    std::string Text(size_t index) const;
    double Number(size_t index) const;
    int32_t Int(size_t index) const;
    bool Flag(size_t index) const;
};

// A named command of the game, reached both as the effect of a quest task
// and as a Lua global of the same name. The base classifies and checks the
// Lua arguments against the declared parameter types and reports argument
// errors as "Lua Command: " + text + " - " + id; Execute then acts on the
// values of the one call it is given. A command never raises a Lua error:
// a refused call gives the script nothing back.
class LuaCommand {
public:
    enum ParamType { kNone = kAnyValue, kNumeric = kNumberValue, kText = kTextValue, kBoolean = kFlagValue, kTable = kTableValue };

    virtual ~LuaCommand();

    // A task call: keeps a copy of the task for the next Run. False (and
    // nothing kept) for a command that is no task effect.
    virtual bool SetParams(const QUTask& task);
    // Runs the task kept by SetParams, else classifies and validates the
    // values on the stack of the calling Lua thread (the bound state when
    // none is given) and runs the Lua call; the number of values left on
    // that stack as results.
    virtual int Run(lua_State* caller = nullptr);
    // The command id, which is also its Lua global name.
    virtual std::string GetName() const = 0;

    // Declares the parameters and sets the Lua global GetName() to a host
    // function that dispatches to the registered command of that id.
    void Bind(lua_State* state);
    lua_State* GetState() const { return state_; }

    // The declared types joined with ", " ("Text, Text, Boolean, Boolean").
    const std::string& GetDeclarationText() const { return declarationText_; }
    const std::vector<int>& GetDeclaration() const { return declaration_; }

    // Logs "Lua Command: " + text + " - " + id.
    void LogError(const std::string& text) const;

    // The Lua value at the stack index classified as a command argument;
    // false (with no message) for a value of no usable type. Table entries
    // with a key that is not a string or a value that is neither a number
    // nor a string are skipped with their warnings; numbers are kept as
    // text with up to 17 significant digits. Texts too long for a command
    // and a table past kMaxArgumentBytes are measured, not copied (see
    // LuaParam::longest and bytes).
    static bool ReadParam(lua_State* state, int index, LuaParam& param);
    // The longest text a script may hand a command, in bytes, alone or as a
    // table's value: names, a line of a note or a say take far less, and
    // laying out megabytes would hold the game for seconds in one call.
    static constexpr size_t kMaxTextBytes = 65536;
    // The most bytes the arguments of one call hold together: the same
    // text may be handed over thousands of times (in a table or as many
    // arguments), and the copies live outside the scripts' heap.
    static constexpr size_t kMaxArgumentBytes = size_t(1) << 20;
    // What keeping one entry of a table argument costs besides its texts.
    static constexpr size_t kArgumentEntryBytes = 64;
    // The number as a table argument stores it ("%.17g": 0.5, 12,
    // 0.10000000000000001).
    static std::string FormatNumber(double value);
    // The name of a declared type ("Numeric", "Text", "Boolean"); empty
    // for a table.
    static const char* TypeName(int type);

protected:
    // The action on one call's values; the number of Lua results pushed.
    virtual int Execute(const LuaCommandCall& call) = 0;
    // Calls DeclareParam once per parameter, in argument order.
    virtual void DeclareParams() = 0;
    // Checks the arguments of a Lua call against the declaration.
    virtual bool Validate(const std::vector<LuaParam>& args) const;

    void DeclareParam(int type, bool optional = false);
    // Keeps the task for the next Run (the task-call mark).
    void AcceptTask(const QUTask& task);

private:
    std::shared_ptr<const QUTask> pendingTask_;
    bool optionalTail_ = false;
    std::vector<int> declaration_;
    lua_State* state_ = nullptr;
    std::string declarationText_;
};

// The base of the quest effect commands: every one is a task effect.
class LuaQuestCommand : public LuaCommand {
public:
    bool SetParams(const QUTask& task) override
    {
        AcceptTask(task);
        return true;
    }
};
