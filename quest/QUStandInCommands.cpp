/*
 * Provides the command objects for five effect names and enters them in the command table.
 * SetParams copies what a command needs out of the task, and Run later acts on the copy alone. The
 * objects are shared by all tasks with the same effect, so each Run has to follow its own
 * SetParams: the next SetParams overwrites the stored names.
 */
#include "quest/QUStandInCommands.h"

#include "quest/QUEffectCommand.h"
#include "quest/QUItemManager.h"
#include "quest/QUTask.h"
#include "quest/LevelChangePort.h"

namespace {

class LoadLevelCommand : public QUEffectCommand {
public:
    void SetParams(const QUTask& task) override { level_ = task.text; }
    void Run() override
    {
        if (LevelChangePort* levelChange = LevelChangePort::Installed())
            levelChange->RequestLevelLoad("", level_, "currentPlayer", false);
    }

private:
    std::string level_;
};

// "setOverState", "setClickState": the state `text` of item `destID`.
class StateCommand : public QUEffectCommand {
public:
    explicit StateCommand(bool over) : over_(over) {}
    void SetParams(const QUTask& task) override
    {
        item_ = task.destID;
        state_ = task.text;
    }
    void Run() override
    {
        QUItemManager* quest = QUItemManager::Peek();
        if (!quest)
            return;
        // The mouse-over path returns early: unlike a click state, it neither marks the item
        // changed here nor requests a save.
        if (over_) {
            quest->SetItemOverState(item_, state_);
            return;
        }
        QUItem* item = quest->GetItem(item_);
        if (!item)
            return;
        item->SetClickState(state_);
        item->changed = true;
        quest->saveRequested = true;
    }

private:
    bool over_;
    std::string item_;
    std::string state_;
};

// "hide", "show": the node `destID`, recorded in its item.
class VisibilityCommand : public QUEffectCommand {
public:
    explicit VisibilityCommand(bool show) : show_(show) {}
    void SetParams(const QUTask& task) override { node_ = task.destID; }
    void Run() override
    {
        if (QUItemManager* quest = QUItemManager::Peek()) {
            quest->SetNodeVisible(node_, show_);
            quest->saveRequested = true;
        }
    }

private:
    bool show_;
    std::string node_;
};

} // namespace

void RegisterStandInCommands(std::map<std::string, QUEffectCommand*>& table)
{
    // Function-local statics live until the program ends, so the table can hold plain pointers to
    // them. It does not own them and must not delete them.
    static LoadLevelCommand loadLevel;
    static StateCommand overState(true), clickState(false);
    static VisibilityCommand hide(false), show(true);
    table["loadLevel"] = &loadLevel;
    table["setOverState"] = &overState;
    table["setClickState"] = &clickState;
    table["hide"] = &hide;
    table["show"] = &show;
}
