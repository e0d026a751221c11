#pragma once

#include "quest/QUEffectCommand.h"
#include "script/LuaCommand.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LuaManager;

// A command row served to scripts: the Lua global of the row's script
// name, whose arguments are checked against the row's before its body
// runs. A row with effect names serves tasks too (AsTaskEffect).
class LuaRowCommand : public LuaQuestCommand {
public:
    explicit LuaRowCommand(std::shared_ptr<const CommandRow> row);
    std::string GetName() const override { return row_->scriptName; }
    // False (and nothing kept) for a row no task can name.
    bool SetParams(const QUTask& task) override;
    // The row as the effect interpreter runs it.
    QUEffectCommand* AsTaskEffect() { return &effect_; }

protected:
    int Execute(const LuaCommandCall& call) override;
    void DeclareParams() override;
    bool Validate(const std::vector<LuaParam>& args) const override;

private:
    std::shared_ptr<const CommandRow> row_;
    CommandRowEffect effect_;
};

// Registers every row of the table that has a script name with the host
// (which owns the commands), in the table's order, and hands each effect
// name of a registered row with its effect to addEffect (when given).
void RegisterCommandRows(LuaManager& host, const CommandTable& rows,
    const std::function<void(const std::string& effectName, QUEffectCommand* command)>& addEffect);

// The quest effect commands: those quest logic serves (QuestCommandRows)
// and those of the game's windows and saved games; registered with the host
// and handed to addEffect for the quest effect table. Runs after the script
// files have run, so their top-level code cannot reach these commands.
void RegisterQuestCommands(LuaManager& host,
    const std::function<void(const std::string& effectName, QUEffectCommand* command)>& addEffect);

// A file name "saveActivity" accepts is a bare name (IsBareFileName, shared
// with every other name from data that becomes a file).
