#pragma once

#include "app/ResourcePaths.h"
#include "quest/QUEffectCommand.h"
#include "script/LuaCommand.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LuaManager;

// The quest effect commands: the commands through which the effects of
// quest tasks and the scripts act on sounds, speech, items, the inventory,
// the task list, the diary, levels, saved games, the game mode, the GUI and
// score indexes. Each one serves one Lua global (its command id) and one or
// more task effect names.
//
// One call's values, in the command's argument order, come either from the
// Lua arguments or from the fields of the task (the task field that stands
// for each argument is given by the command); a task's integer taken as a
// flag is true when it is not 0.
class LuaQuestCommandBase : public LuaQuestCommand {
public:
    // The task field that stands for an argument in a task call.
    // TextNumber: the text read as a decimal integer (leading blanks and a
    // sign, up to the first other character; 0 without digits).
    using Field = QUTaskField;
    struct Argument {
        int type;
        Field field;
    };
    // The values of one call.
    struct Values {
        std::vector<LuaParam> args;
        bool fromTask = false;
        std::string effectName; // the task's effect name (empty from Lua)

        const std::string& Text(size_t index) const;
        int Int(size_t index) const;
        bool Flag(size_t index) const;
    };

    // The task effect names the command serves.
    virtual std::vector<std::string> EffectNames() const = 0;
    // The command as the effect interpreter runs it.
    QUEffectCommand* AsTaskEffect() { return &taskEffect_; }

protected:
    virtual std::vector<Argument> Arguments() const = 0;
    virtual void Act(const Values& values) = 0;

    int Execute(const LuaCommandCall& call) final;
    void DeclareParams() override;

private:
    class TaskEffect : public QUEffectCommand {
    public:
        explicit TaskEffect(LuaQuestCommandBase& command) : command_(command) { }
        void SetParams(const QUTask& task) override { command_.SetParams(task); }
        void Run() override { command_.Run(); }
        std::vector<QUTaskField> Arguments() const override;

    private:
        LuaQuestCommandBase& command_;
    };
    TaskEffect taskEffect_ { *this };
};

// Creates the quest commands in their fixed order, registers each one with
// the host (which owns them) and hands every effect name with its command
// to addEffect, for the quest effect table. Runs after the script files
// have run, so their top-level code cannot reach these commands.
void RegisterQuestCommands(LuaManager& host,
    const std::function<void(const std::string& effectName, QUEffectCommand* command)>& addEffect);

// The scene node commands, in their places of the creation order: group 0
// the eleven that follow "runLevelTasks" (the play state, image and text
// setters and the eight timed movements), group 1 the three that follow
// "soundList" (transparency, visibility, scale).
std::vector<std::unique_ptr<LuaQuestCommandBase>> MakeSceneNodeCommands(int group);

// A file name "saveActivity" accepts is a bare name (IsBareFileName, shared
// with every other name from data that becomes a file).
