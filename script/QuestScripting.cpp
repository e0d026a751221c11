/*
 * Joins quest logic to the script host through callbacks, so that tasks can run Lua routines and
 * quest effects can run host commands. The host is looked up at each use and not kept, and where
 * there is none the work is skipped. A reload takes the host's commands out of the effect table,
 * then fills it again through RegisterQuestEffects.
 */
#include "script/QuestScripting.h"

#include "quest/QUItemManager.h"
#include "quest/QUCommandRows.h"
#include "quest/QUTask.h"
#include "script/LuaRoutine.h"
#include "script/LuaManager.h"
#include "script/LuaQuestCommands.h"

#include <memory>

namespace {

// A task's script call: runs through the host that exists when it runs.
class HostScriptCall : public TaskScriptCall {
public:
    explicit HostScriptCall(std::shared_ptr<LuaCall> call) : call_(std::move(call)) { }
    bool Run(const std::string& activeItem, bool sourceCheckOff) override
    {
        LuaManager* host = LuaManager::Peek();
        // Held here too: the call may end the routine that holds it.
        std::shared_ptr<LuaCall> call = call_;
        return host && host->RunRoutine(activeItem, sourceCheckOff, call);
    }

private:
    std::shared_ptr<LuaCall> call_;
};

} // namespace

void InstallTaskScriptCalls()
{
    TaskScripts().createCall = [](const tinyxml2::XMLElement& element,
                                   int mode) -> std::shared_ptr<TaskScriptCall> {
        // The mode becomes the routine's kind; an element that fails to parse gives a null call.
        auto call = std::make_shared<LuaRoutine>(mode);
        if (!call->ParseXml(&element))
            return nullptr;
        return std::make_shared<HostScriptCall>(std::move(call));
    };
    TaskScripts().stopGameRoutines = [] {
        if (LuaManager* host = LuaManager::Peek())
            host->StopGameRoutines();
    };
}

void RegisterQuestEffects(QUItemManager& quest)
{
    // Without a script host there are no script commands to give.
    LuaManager* host = LuaManager::Peek();
    if (!host)
        return;
    RegisterQuestCommands(*host, [&quest](const std::string& name, QUEffectCommand* command) {
        quest.effectCommands[name] = command;
        // Comparing with the last entry is enough while a command's names arrive in a row: A, A, B
        // stores A and B once each.
        if (quest.commandObjects.empty() || quest.commandObjects.back() != command)
            quest.commandObjects.push_back(command);
    });
}

void ForgetQuestEffects(QUItemManager& quest) { quest.ResetEffectTable(); }

void ReloadQuestScripts(QUItemManager& quest)
{
    LuaManager* host = LuaManager::Peek();
    if (!host)
        return;
    host->Reload(
        [&quest] {
            ForgetQuestEffects(quest);
            RegisterStandInCommands(quest.effectCommands);
        },
        [&quest] { RegisterQuestEffects(quest); });
}
