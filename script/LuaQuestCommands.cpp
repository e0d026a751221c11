/*
 * Runs commands kept as table rows, for Lua scripts and quest tasks alike. Two functions fill a
 * table whose bodies act on windows, the diary, the task list, the save block and saved games.
 * Registration wraps each row that has a script name in a LuaRowCommand, hands it to the host and
 * files its effect names. When run, the wrapper turns a script call or a task into the same
 * CommandCall, so a body reads its values by position in either case. Changes to the task list ask
 * for a save through a flag instead of writing one.
 */
#include "script/LuaQuestCommands.h"

#include "app/ResourcePaths.h"
#include "app/SystemDebug.h"
#include "quest/Document.h"
#include "quest/QUCommandRows.h"
#include "quest/QUItemManager.h"
#include "quest/QUTask.h"
#include "quest/UserPlayersManager.h"
#include "script/LuaManager.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTasks.h"
#include "widgets/WindowPort.h"

namespace {

using F = QUTaskField;
// The argument types, by their short names.
enum : int { kText = LuaCommand::kText, kNumeric = LuaCommand::kNumeric, kBoolean = LuaCommand::kBoolean };

// The quest state changed: the board saves the game at the end of the frame.
void MarkQuestChanged()
{
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->saveRequested = true;
}

// The task list window, or null.
WidgetTasks* TaskListWindow()
{
    // The cast gives null both for a window that was not found and for one of another class, so
    // callers need a single test.
    WidgetManager* windows = WidgetManager::Peek();
    return windows ? dynamic_cast<WidgetTasks*>(windows->FindWidget("TasksList")) : nullptr;
}

// A reload, restart or save of the game from inside a script call runs a
// bounded number of times in that call (LuaManager::AllowGameReload).
bool GameReloadAllowed(const std::string& command)
{
    // Without a script host there is no script call to bound, so the answer is yes.
    LuaManager* host = LuaManager::Peek();
    return !host || host->AllowGameReload(command);
}

// A body reads its values by their place in the row's argument list, so the list and the indexes
// must change together. The field beside a type is where a task supplies that value.
void AddWindowRows(CommandTable& table)
{
    table.add("widget", { "showWidget", "hideWidget" }, { { kText, F::EffectName }, { kText, F::Text } },
        [](CommandCall& values) {
            const std::string word = values.Text(0);
            const std::string name = values.Text(1);
            WidgetManager* windows = WidgetManager::Peek();
            if (!windows)
                return;
            // A script says "show", a task brings its effect name "showWidget", so both are
            // tested. Any other word hides the window.
            if (word == "show" || word == "showWidget")
                windows->ShowWidget(name, false);
            else
                windows->HideWidget(name);
        });
    table.add("showGUI", { "guiVisibility", "showGUI" }, { { kBoolean, F::Val } }, [](CommandCall& values) {
        Inventory* container = Inventory::Instance();
        if (!container)
            return;
        if (values.Flag(0))
            container->RequestShow(false);
        else
            container->RequestHide(false);
    });
    table.add("addNote", { "addNote", "DiaryAddPage" }, { { kText, F::Text } }, [](CommandCall& values) {
        const std::string page = values.Text(0);
        UserPlayersManager* players = UserPlayersManager::Peek();
        // Without a current player no page is added.
        if (!players || !players->GetCurrentPlayer())
            return;
        Document* diary = Document::DiaryInstance();
        // Ends here when the page was not added, so the button does not announce it.
        if (!diary || !diary->AddPage(page))
            return;
        // The notepad button announces the new page.
        if (Inventory* container = Inventory::Instance())
            container->OnNoteAdded(page);
    });
    table.add("addTask", { "addTask" },
        { { kText, F::Text }, { kBoolean, F::ValPositive }, { kBoolean, F::Val1Positive } }, [](CommandCall& values) {
            if (WidgetTasks* tasks = TaskListWindow())
                tasks->AddTask(values.Text(0), values.Flag(1) ? 1 : 0, values.Flag(2));
            // Asked for even when the task list window is missing.
            MarkQuestChanged();
        });
    table.add("delTask", { "delTask" }, { { kText, F::Text }, { kNumeric, F::Val1 } }, [](CommandCall& values) {
        // Any number but 0 counts as true, so 1 and -1 do the same.
        if (WidgetTasks* tasks = TaskListWindow())
            tasks->RemoveTask(values.Text(0), values.Int(1) != 0);
        MarkQuestChanged();
    });
    table.add("clearTasks", { "clearTasks" }, {}, [](CommandCall&) {
        if (WidgetTasks* tasks = TaskListWindow())
            tasks->ClearAll();
        MarkQuestChanged();
    });
    table.add("blockGame", { "blockGame" }, { { kBoolean, F::Val } }, [](CommandCall& values) {
        const bool block = values.Flag(0);
        QUItemManager* quest = QUItemManager::Peek();
        // Without a quest manager the mouse and cursor are left alone too.
        if (!quest)
            return;
        if (block) {
            ++quest->saveBlockCount;
        } else {
            // The count stops at 0, so an unblock without a block cannot cancel out a later block.
            if (quest->saveBlockCount > 0)
                --quest->saveBlockCount;
            // After two blocks the first unblock leaves 1 and asks for nothing; the second reaches
            // 0 and asks for the save. An unblock at 0 asks as well.
            if (quest->saveBlockCount == 0)
                quest->saveRequested = true;
        }
        // The window port or its gui may be missing; the count above is kept even so.
        if (BaseGUI* gui = WindowPort::Peek() ? WindowPort::Peek()->gui : nullptr) {
            gui->mouseBlocked = block;
            if (block)
                gui->ApplyCursorKind(15);
            else
                gui->cursorKind = -1;
        }
    });
}

// Each of the three rows passes GameReloadAllowed before it reaches the quest manager, and a
// refusal ends the command with the game unchanged.
void AddSavedGameRows(CommandTable& table)
{
    // A task gives the checkpoint flag in `val`.
    table.add("loadActivity", { "loadActivity" }, { { kText, F::Text }, { kBoolean, F::Val } },
        [](CommandCall& values) {
            const std::string file = values.Text(0);
            const bool checkpoint = values.Flag(1);
            if (!GameReloadAllowed("loadActivity"))
                return;
            if (QUItemManager* quest = QUItemManager::Peek())
                quest->LoadGameState(file, "", checkpoint ? "currentPlayerCheckpoint" : "currentPlayer", true);
        });
    // The flag is used by no call; tasks do not give it.
    table.add("saveActivity", { "saveActivity", "saveActiveState" }, { { kText, F::Text }, { kBoolean } },
        [](CommandCall& values) {
            // An empty name skips the file name check and goes to SaveGame as it is.
            const std::string file = values.Text(0);
            // Only a bare file name, written in the save folder; data must
            // not pick where the game writes.
            if (!file.empty() && !IsBareFileName(file)) {
                LogWarning("saveActivity: not a bare file name, nothing saved: " + file);
                return;
            }
            // Comes after the name check, so a refused name never reaches the host's limit.
            if (!GameReloadAllowed("saveActivity"))
                return;
            if (QUItemManager* quest = QUItemManager::Peek())
                quest->SaveGame(file);
        });
    table.add("restartGame", { "restartGame", "OnNewPlayer" }, { { kText, F::Text } }, [](CommandCall& values) {
        // An empty mode stands for "reset".
        const std::string mode = values.Text(0).empty() ? "reset" : values.Text(0);
        if (!GameReloadAllowed("restartGame"))
            return;
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->RestartGame(mode, L"");
    });
}

// The quest effect commands that need the windows or the script host.
const CommandTable& GameCommandRows()
{
    // Built on the first call and kept until the program ends.
    static const CommandTable rows { AddWindowRows, AddSavedGameRows };
    return rows;
}

} // namespace

// The row is copied into row_ and then moved into effect_. Members are initialised in the order
// the class declares them, so row_ must stay declared before effect_, or it could be left with an
// emptied pointer.
LuaRowCommand::LuaRowCommand(std::shared_ptr<const CommandRow> row) : row_(row), effect_(std::move(row)) { }

// A row without effect names is for scripts alone, so a task is refused before its fields are
// read.
bool LuaRowCommand::SetParams(const QUTask& task)
{
    if (row_->effects.empty())
        return false;
    return LuaQuestCommand::SetParams(task);
}

// A task has no Lua caller waiting for results, so its branch returns 0. A script call returns the
// body's own number, which is how many results it pushed: getPos pushes x and y and returns 2.
int LuaRowCommand::Execute(const LuaCommandCall& call)
{
    if (call.IsTask()) {
        CommandCall taskCall = row_->TaskCall(*call.task);
        row_->body(taskCall);
        return 0;
    }
    CommandCall scriptCall;
    scriptCall.args = call.args;
    // Needed by bodies that push results for the script.
    scriptCall.state = call.state;
    scriptCall.name = row_->scriptName;
    return row_->body(scriptCall);
}

// The parameters are declared in the row's order, which is also the order of the indexes in the
// body.
void LuaRowCommand::DeclareParams()
{
    for (const CommandArgument& argument : row_->arguments)
        DeclareParam(argument.type, argument.optional);
}

// The row's own check comes first, so its message is the one reported: runItemTask with one
// argument logs "Wrong parameters count, expected 2" and the general check is not reached.
bool LuaRowCommand::Validate(const std::vector<LuaParam>& args) const
{
    if (row_->check) {
        // No Lua state is set here, so a check may read the arguments and log, but not push
        // results.
        CommandCall call;
        call.args = args;
        call.name = row_->scriptName;
        if (!row_->check(call))
            return false;
    }
    return LuaQuestCommand::Validate(args);
}

// An empty addEffect is allowed and registers the script names alone, as the object commands do.
// Rows without a script name are skipped along with their effects.
void RegisterCommandRows(LuaManager& host, const CommandTable& rows,
    const std::function<void(const std::string&, QUEffectCommand*)>& addEffect)
{
    for (const std::shared_ptr<CommandRow>& row : rows.Rows()) {
        if (row->scriptName.empty())
            continue;
        auto command = std::make_unique<LuaRowCommand>(row);
        // Taken before the move, as the host owns the command afterwards. Until the host is found
        // to have kept it, the pointer is only compared, not followed.
        LuaRowCommand* raw = command.get();
        host.RegisterCommand(std::move(command));
        // A command refused as a duplicate is gone: only the filed one
        // serves effect names.
        if (host.FindCommand(row->scriptName) != raw || !addEffect)
            continue;
        // These pointers lead into the command held by the host, so they are good only as long as
        // the host keeps it.
        for (const std::string& name : row->effects)
            addEffect(name, raw->AsTaskEffect());
    }
}

// The order matters for equal script names: the later one is refused as a duplicate, so a quest
// row wins over a game row.
void RegisterQuestCommands(LuaManager& host, const std::function<void(const std::string&, QUEffectCommand*)>& addEffect)
{
    RegisterCommandRows(host, QuestCommandRows(), addEffect);
    RegisterCommandRows(host, GameCommandRows(), addEffect);
}
