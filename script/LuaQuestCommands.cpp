#include "script/LuaQuestCommands.h"

#include "app/ParseUtils.h"
#include "app/SystemDebug.h"
#include "engine/sound/PlaylistManager.h"
#include "engine/sound/SoundManager.h"
#include "quest/Document.h"
#include "quest/LevelChangePort.h"
#include "quest/Score.h"
#include "quest/UserPlayersManager.h"
#include "scene/GameModes.h"
#include "quest/QUItem.h"
#include "quest/QUItemManager.h"
#include "quest/QULevelManager.h"
#include "quest/QUTask.h"
#include "scene/GameBoard.h"
#include "scene/MapAttributes.h"
#include "script/LuaManager.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"
#include "widgets/WidgetTasks.h"
#include "widgets/WindowPort.h"

#include <memory>

namespace {

using Field = LuaQuestCommandBase::Field;
using Values = LuaQuestCommandBase::Values;
// The argument types, by their short names.
enum : int { kText = LuaCommand::kText, kNumeric = LuaCommand::kNumeric, kBoolean = LuaCommand::kBoolean };

// The value of a task field as an argument of the declared type.
LuaParam TaskValue(const QUTask& task, int type, Field field)
{
    LuaParam param;
    param.type = type;
    int number = 0;
    bool positive = false;
    switch (field) {
    case Field::Text:
        param.text = task.text;
        return param;
    case Field::DestID:
        param.text = task.destID;
        return param;
    case Field::CounterID:
        param.text = task.counterID;
        return param;
    case Field::EffectName:
        param.text = task.taskID;
        return param;
    case Field::AutoFinish:
        number = task.autoFinish;
        break;
    case Field::TextNumber:
        param.text = task.text;
        param.number = ParseLeadingInt(task.text.c_str());
        param.flag = param.number != 0;
        return param;
    case Field::Val:
        number = task.val;
        break;
    case Field::Val1:
        number = task.val1;
        break;
    case Field::Val2:
        number = task.val2;
        break;
    case Field::ValPositive:
        number = task.val;
        positive = true;
        break;
    case Field::Val1Positive:
        number = task.val1;
        positive = true;
        break;
    }
    param.number = number;
    param.flag = positive ? number > 0 : number != 0;
    return param;
}

// The quest state changed: the board saves the game at the end of the frame.
void MarkQuestChanged()
{
    if (QUItemManager* quest = QUItemManager::Peek())
        quest->saveRequested = true;
}

// The sound name of a call: "levelMusicID" stands for the current level's
// music.
std::string SoundName(const std::string& name)
{
    if (name != "levelMusicID")
        return name;
    QULevelManager* levels = QULevelManager::Peek();
    return levels ? levels->GetLevel("").levelMusicID : std::string();
}

// ---- Sound ------------------------------------------------------------

class LuaCmdSoundPlay : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "playSound"; }
    std::vector<std::string> EffectNames() const override { return { "playSound", "PlaySound" }; }

protected:
    std::vector<Argument> Arguments() const override
    {
        return { { kText, Field::Text }, { kText, Field::DestID }, { kBoolean, Field::Val }, { kBoolean, Field::Val1 } };
    }
    void Act(const Values& values) override
    {
        const std::string channel = values.Text(1);
        const bool loop = values.Flag(2);
        const bool restart = values.Flag(3);
        if (values.Text(0).empty())
            return;
        const std::string name = SoundName(values.Text(0));
        SoundManager* sounds = SoundManager::Peek();
        if (!sounds)
            return;
        sounds->SetSoundLoop(channel, name, loop);
        if (restart)
            sounds->PlaySound(channel, name);
        else
            sounds->PlaySoundNoRestart(channel, name);
        // A looped sound of the scene belongs to the level: the saved game
        // starts it again when the level is entered.
        if (channel == "Sound" && loop)
            if (QULevelManager* levels = QULevelManager::Peek())
                levels->AddLevelSound("", name);
    }
};

class LuaCmdSoundStop : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "stopSound"; }
    std::vector<std::string> EffectNames() const override { return { "stopSound", "StopSound" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::Text }, { kText, Field::DestID } }; }
    void Act(const Values& values) override
    {
        const std::string channel = values.Text(1);
        SoundManager* sounds = SoundManager::Peek();
        if (!sounds)
            return;
        if (values.Text(0).empty()) {
            sounds->StopChannel(channel);
            return;
        }
        // Through the sound manager, which keeps its own records right.
        const std::string name = SoundName(values.Text(0));
        sounds->StopSound(channel, name);
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->RemoveLevelSound("", name);
    }
};

class LuaCmdSoundFade : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "fadeSound"; }
    std::vector<std::string> EffectNames() const override { return { "fadeSound", "FadeSound" }; }

protected:
    std::vector<Argument> Arguments() const override
    {
        return { { kText, Field::Text }, { kText, Field::DestID }, { kBoolean, Field::Val }, { kNumeric, Field::Val1 } };
    }
    void Act(const Values& values) override
    {
        const std::string channel = values.Text(1);
        const bool fadeIn = values.Flag(2);
        const int time = values.Int(3);
        SoundManager* sounds = SoundManager::Peek();
        if (!sounds)
            return;
        if (values.Text(0).empty()) {
            if (fadeIn)
                sounds->FadeInChannel(channel, time, sounds->GetChannelVolume(channel));
            else
                sounds->FadeOutChannel(channel, time);
            return;
        }
        const std::string name = SoundName(values.Text(0));
        if (fadeIn)
            sounds->FadeInSound(channel, name, time, sounds->GetChannelVolume(channel));
        else
            sounds->SlideSoundVolume(channel, name, time, -1.0f);
    }
};

class LuaCmdSoundList : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "controlSoundList"; }
    std::vector<std::string> EffectNames() const override
    {
        return { "playSoundsList", "stopSoundsList", "pauseSoundsList" };
    }

protected:
    std::vector<Argument> Arguments() const override
    {
        return { { kText, Field::EffectName }, { kText, Field::Text }, { kBoolean, Field::Val } };
    }
    static bool IsWord(const std::string& word)
    {
        for (const char* known : { "play", "stop", "pause", "playSoundsList", "stopSoundsList", "pauseSoundsList" })
            if (word == known)
                return true;
        return false;
    }
    // Exactly three arguments of the declared types.
    bool Validate(const std::vector<LuaParam>& args) const override
    {
        if (args.size() < 3) {
            LogError("Wrong parameters (default_val) count, expected 3");
            return false;
        }
        if (args.size() > 3) {
            if (args[0].type == kText && !IsWord(args[0].text))
                LogError("Wrong commandType parameter: " + args[0].text);
            else
                LogError("Wrong parameters count, expected 3");
            return false;
        }
        return LuaQuestCommandBase::Validate(args);
    }
    void Act(const Values& values) override
    {
        const std::string word = values.Text(0);
        const std::string id = values.Text(1);
        const bool pause = values.Flag(2);
        PlaylistManager* playlists = PlaylistManager::Instance();
        if (word == "play" || word == "playSoundsList")
            playlists->Play(id);
        else if (word == "stop" || word == "stopSoundsList")
            playlists->Stop(id);
        else if (word == "pause" || word == "pauseSoundsList")
            playlists->Pause(id, pause);
    }
};

// ---- Speech, item states and inventory ----------------------------------

class LuaCmdSetMouseState : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setMouseState"; }
    std::vector<std::string> EffectNames() const override { return { "setOverState", "setClickState" }; }

protected:
    std::vector<Argument> Arguments() const override
    {
        return { { kText, Field::DestID }, { kText, Field::EffectName }, { kText, Field::Text } };
    }
    void Act(const Values& values) override
    {
        const std::string itemId = values.Text(0);
        const std::string word = values.Text(1);
        const std::string state = values.Text(2);
        QUItemManager* quest = QUItemManager::Peek();
        if (!quest)
            return;
        const bool over = word == "over" || word == "setOverState";
        const bool click = word == "click" || word == "setClickState";
        if (!over && !click)
            return;
        if (over) {
            quest->SetItemOverState(itemId, state);
            return;
        }
        QUItem* item = quest->GetItem(itemId);
        if (!item)
            return;
        item->SetClickState(state);
        item->changed = true;
        MarkQuestChanged();
    }
};

class LuaCmdShowSay : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "showSay"; }
    std::vector<std::string> EffectNames() const override { return { "showSay", "ShowSay" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::Text } }; }
    void Act(const Values& values) override
    {
        const std::string text = values.Text(0);
        // Shown by quest logic's next update, never while its tables are
        // walked.
        if (QUItemManager* quest = QUItemManager::Peek()) {
            quest->pendingSayText = text;
            quest->pendingSaySound = "show_say";
            quest->pendingSayVoice = text;
        }
    }
};

class LuaCmdSetOverText : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setOverText"; }
    std::vector<std::string> EffectNames() const override { return { "setOverText" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::DestID }, { kText, Field::Text } }; }
    void Act(const Values& values) override
    {
        const std::string itemId = values.Text(0);
        const std::string text = values.Text(1);
        QUItemManager* quest = QUItemManager::Peek();
        QUItem* item = quest ? quest->GetItem(itemId) : nullptr;
        if (!item)
            return;
        item->SetOverStateText("", text);
        item->changed = true;
        MarkQuestChanged();
    }
};

// "setPrevState" takes the parked states back, "setClearState" parks the
// current ones and sets both to "none".
class LuaCmdSetPrevState : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setPrevState"; }
    std::vector<std::string> EffectNames() const override { return { "setPrevState" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::DestID } }; }
    void Act(const Values& values) override
    {
        const std::string itemId = values.Text(0);
        QUItemManager* quest = QUItemManager::Peek();
        QUItem* item = quest ? quest->GetItem(itemId) : nullptr;
        if (!item)
            return;
        item->SetClickState(item->mousePrevClickState);
        item->SetOverState(item->mousePrevOverState);
        item->changed = true;
        MarkQuestChanged();
    }
};

class LuaCmdSetClearState : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setClearState"; }
    std::vector<std::string> EffectNames() const override { return { "setClearState" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::DestID } }; }
    void Act(const Values& values) override
    {
        const std::string itemId = values.Text(0);
        QUItemManager* quest = QUItemManager::Peek();
        QUItem* item = quest ? quest->GetItem(itemId) : nullptr;
        if (!item)
            return;
        item->mousePrevClickState = item->mouseClickState;
        item->mousePrevOverState = item->mouseOverState;
        item->SetClickState("none");
        item->SetOverState("none");
        item->changed = true;
        MarkQuestChanged();
    }
};

class LuaCmdItemFindDlg : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "itemFindDlg"; }
    std::vector<std::string> EffectNames() const override { return { "itemFindDlg" }; }

protected:
    std::vector<Argument> Arguments() const override { return {}; }
    void Act(const Values& /*values*/) override
    {
        QUItemManager* quest = QUItemManager::Peek();
        if (!quest)
            return;
        quest->foundPopupRequested = true;
        if (quest->gameMode != GameMode::Frog)
            return;
        Score::Instance()->ChangeIndexValue("FROCompleted", 1, true, false);
        if (QULevelManager* levels = QULevelManager::Peek()) {
            if (QULevel* level = levels->FindLevel(""))
                level->completed = true;
            levels->completionHandled = true;
        }
    }
};

class LuaCmdResetItem : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "resetItem"; }
    std::vector<std::string> EffectNames() const override { return { "resetItem" }; }

protected:
    std::vector<Argument> Arguments() const override { return {}; }
    void Act(const Values& /*values*/) override
    {
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->ResetActiveItem(false);
    }
};

// "takeItem" and "takeItemFile": quest logic gives the flags their meaning
// by the game mode.
class LuaCmdTakeItem : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "takeItem"; }
    std::vector<std::string> EffectNames() const override { return { "takeItem", "takeItemFile" }; }

protected:
    std::vector<Argument> Arguments() const override
    {
        return { { kText, Field::DestID }, { kBoolean, Field::Val }, { kBoolean, Field::Val1 }, { kText, Field::Text } };
    }
    void Act(const Values& values) override
    {
        QUTask task;
        task.kind = 1;
        const bool file = values.fromTask ? values.effectName == "takeItemFile" : !values.Text(3).empty();
        task.taskID = file ? "takeItemFile" : "takeItem";
        task.destID = values.Text(0);
        task.val = values.Flag(1) ? 1 : 0;
        task.val1 = values.Flag(2) ? 1 : 0;
        task.text = values.Text(3);
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->TakeItem(task);
    }
};

class LuaCmdTakeToUse : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "takeToUse"; }
    std::vector<std::string> EffectNames() const override { return { "takeToUse" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::DestID } }; }
    void Act(const Values& values) override
    {
        const std::string node = values.Text(0);
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->TakeToUse(node);
    }
};

class LuaCmdClearInventory : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "clearInventory"; }
    std::vector<std::string> EffectNames() const override { return { "clearInventory" }; }

protected:
    std::vector<Argument> Arguments() const override { return {}; }
    void Act(const Values& /*values*/) override
    {
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->ClearInventory();
        MarkQuestChanged();
    }
};

class LuaCmdRemoveItem : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "removeItem"; }
    std::vector<std::string> EffectNames() const override { return { "removeItem" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::DestID } }; }
    void Act(const Values& values) override
    {
        const std::string item = values.Text(0);
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->RemoveInventoryItem(item);
        MarkQuestChanged();
    }
};

// ---- Windows and diary ------------------------------------------------

class LuaCmdWidgetSetVisible : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "widget"; }
    std::vector<std::string> EffectNames() const override { return { "showWidget", "hideWidget" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::EffectName }, { kText, Field::Text } }; }
    void Act(const Values& values) override
    {
        const std::string word = values.Text(0);
        const std::string name = values.Text(1);
        WidgetManager* windows = WidgetManager::Peek();
        if (!windows)
            return;
        if (word == "show" || word == "showWidget")
            windows->ShowWidget(name, false);
        else
            windows->HideWidget(name);
    }
};

class LuaCmdShowGUI : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "showGUI"; }
    std::vector<std::string> EffectNames() const override { return { "guiVisibility", "showGUI" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kBoolean, Field::Val } }; }
    void Act(const Values& values) override
    {
        const bool show = values.Flag(0);
        Inventory* container = Inventory::Instance();
        if (!container)
            return;
        if (show)
            container->RequestShow(false);
        else
            container->RequestHide(false);
    }
};

class LuaCmdAddNote : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "addNote"; }
    std::vector<std::string> EffectNames() const override { return { "addNote", "DiaryAddPage" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::Text } }; }
    void Act(const Values& values) override
    {
        const std::string page = values.Text(0);
        UserPlayersManager* players = UserPlayersManager::Peek();
        if (!players || !players->GetCurrentPlayer())
            return;
        if (!Document::DiaryInstance()->AddPage(page))
            return;
        // The notepad button announces the new page.
        if (Inventory* container = Inventory::Instance())
            container->OnNoteAdded(page);
    }
};

// The task list window, or null.
WidgetTasks* TaskListWindow()
{
    WidgetManager* windows = WidgetManager::Peek();
    return windows ? dynamic_cast<WidgetTasks*>(windows->FindWidget("TasksList")) : nullptr;
}

class LuaCmdAddTask : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "addTask"; }
    std::vector<std::string> EffectNames() const override { return { "addTask" }; }

protected:
    std::vector<Argument> Arguments() const override
    {
        return { { kText, Field::Text }, { kBoolean, Field::ValPositive }, { kBoolean, Field::Val1Positive } };
    }
    void Act(const Values& values) override
    {
        if (WidgetTasks* tasks = TaskListWindow())
            tasks->AddTask(values.Text(0), values.Flag(1) ? 1 : 0, values.Flag(2));
        MarkQuestChanged();
    }
};

class LuaCmdDeleteTask : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "delTask"; }
    std::vector<std::string> EffectNames() const override { return { "delTask" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::Text }, { kNumeric, Field::Val1 } }; }
    void Act(const Values& values) override
    {
        if (WidgetTasks* tasks = TaskListWindow())
            tasks->RemoveTask(values.Text(0), values.Int(1) != 0);
        MarkQuestChanged();
    }
};

class LuaCmdClearTasks : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "clearTasks"; }
    std::vector<std::string> EffectNames() const override { return { "clearTasks" }; }

protected:
    std::vector<Argument> Arguments() const override { return {}; }
    void Act(const Values&) override
    {
        if (WidgetTasks* tasks = TaskListWindow())
            tasks->ClearAll();
        MarkQuestChanged();
    }
};

// ---- Levels, saved game, game state and score ---------------------------

class LuaCmdRunLevelTasks : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "runLevelTasks"; }
    std::vector<std::string> EffectNames() const override { return { "runLevelTasks" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::DestID }, { kText, Field::Text } }; }
    void Act(const Values& values) override
    {
        const std::string level = values.Text(0);
        const std::string task = values.Text(1);
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->RunLevelTask(level, task, true);
    }
};

// A reload, restart or save of the game from inside a script call runs a
// bounded number of times in that call (LuaManager::AllowGameReload).
bool GameReloadAllowed(const std::string& command)
{
    LuaManager* host = LuaManager::Peek();
    return !host || host->AllowGameReload(command);
}

class LuaCmdLevelLoad : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "loadLevel"; }
    std::vector<std::string> EffectNames() const override { return { "loadLevel" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::Text } }; }
    void Act(const Values& values) override
    {
        const std::string level = values.Text(0);
        if (LevelChangePort* levelChange = LevelChangePort::Installed())
            levelChange->RequestLevelLoad("", level, "currentPlayer", false);
    }
};

class LuaCmdSetLevelActivity : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setLevelActivity"; }
    std::vector<std::string> EffectNames() const override { return { "levelActivity", "setActiveLevel" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::Text }, { kBoolean, Field::Val } }; }
    void Act(const Values& values) override
    {
        const std::string level = values.Text(0);
        const bool active = values.Flag(1);
        if (QULevelManager* levels = QULevelManager::Peek())
            levels->SetLevelIsActive(level, active);
    }
};

class LuaCmdSetLevelBackID : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setLevelBackId"; }
    std::vector<std::string> EffectNames() const override { return { "setLevelBackID" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::DestID }, { kText, Field::Text } }; }
    void Act(const Values& values) override
    {
        const std::string back = values.Text(1);
        QULevelManager* levels = QULevelManager::Peek();
        if (QULevel* level = levels ? levels->FindLevel(values.Text(0).empty() ? levels->currentLevelId : values.Text(0)) : nullptr)
            level->levelBackID = back;
    }
};

class LuaCmdLoadActivity : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "loadActivity"; }
    std::vector<std::string> EffectNames() const override { return { "loadActivity" }; }

protected:
    // A task gives the checkpoint flag in `val`.
    std::vector<Argument> Arguments() const override { return { { kText, Field::Text }, { kBoolean, Field::Val } }; }
    void Act(const Values& values) override
    {
        const std::string file = values.Text(0);
        const bool checkpoint = values.Flag(1);
        if (!GameReloadAllowed("loadActivity"))
            return;
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->LoadGameState(file, "", checkpoint ? "currentPlayerCheckpoint" : "currentPlayer", true);
    }
};

class LuaCmdSaveActivity : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "saveActivity"; }
    std::vector<std::string> EffectNames() const override { return { "saveActivity", "saveActiveState" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::Text } }; }
    void DeclareParams() override
    {
        DeclareParam(kText);
        // A flag no call uses; tasks do not give it.
        DeclareParam(kBoolean);
    }
    void Act(const Values& values) override
    {
        const std::string file = values.Text(0);
        // Only a bare file name, written in the save folder; data must not
        // pick where the game writes.
        if (!file.empty() && !IsBareFileName(file)) {
            LogWarning("saveActivity: not a bare file name, nothing saved: " + file);
            return;
        }
        if (!GameReloadAllowed("saveActivity"))
            return;
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->SaveGame(file);
    }
};

class LuaCmdSetGameMode : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "setGameMode"; }
    std::vector<std::string> EffectNames() const override { return { "setGameMode", "SetGameMode" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kNumeric, Field::Val } }; }
    void Act(const Values& values) override
    {
        const int mode = values.Int(0);
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->SetGameMode(mode, true);
    }
};

class LuaCmdQuit : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "quit"; }
    std::vector<std::string> EffectNames() const override { return { "quit", "Quit" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kBoolean, Field::Val } }; }
    void Act(const Values& values) override
    {
        const bool ask = values.Flag(0);
        if (ask) {
            if (QUItemManager* quest = QUItemManager::Peek())
                quest->exitRequested = true;
        } else if (GameBoard* board = GameBoard::Peek()) {
            board->SetExit(true);
        }
    }
};

class LuaCmdBlockGame : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "blockGame"; }
    std::vector<std::string> EffectNames() const override { return { "blockGame" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kBoolean, Field::Val } }; }
    void Act(const Values& values) override
    {
        const bool block = values.Flag(0);
        QUItemManager* quest = QUItemManager::Peek();
        if (!quest)
            return;
        if (block) {
            ++quest->saveBlockCount;
        } else {
            if (quest->saveBlockCount > 0)
                --quest->saveBlockCount;
            if (quest->saveBlockCount == 0)
                quest->saveRequested = true;
        }
        if (BaseGUI* gui = WindowPort::Instance().gui) {
            gui->mouseBlocked = block;
            if (block)
                gui->ApplyCursorKind(15);
            else
                gui->cursorKind = -1;
        }
    }
};

class LuaCmdIncrementIndex : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "incrementIndex"; }
    std::vector<std::string> EffectNames() const override { return { "incrementIndex" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::Text }, { kNumeric, Field::Val } }; }
    void Act(const Values& values) override
    {
        const std::string index = values.Text(0);
        int amount = values.Int(1);
        if (values.fromTask && amount == 0)
            amount = 1;
        Score::Instance()->ChangeIndexValue(index, amount, true, false);
    }
};

class LuaCmdRestartGame : public LuaQuestCommandBase {
public:
    std::string GetName() const override { return "restartGame"; }
    std::vector<std::string> EffectNames() const override { return { "restartGame", "OnNewPlayer" }; }

protected:
    std::vector<Argument> Arguments() const override { return { { kText, Field::Text } }; }
    void Act(const Values& values) override
    {
        const std::string mode = values.Text(0).empty() ? "reset" : values.Text(0);
        if (!GameReloadAllowed("restartGame"))
            return;
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->RestartGame(mode, L"");
    }
};

template <class Command>
std::unique_ptr<LuaQuestCommandBase> Make()
{
    return std::make_unique<Command>();
}

} // namespace

const std::string& LuaQuestCommandBase::Values::Text(size_t index) const
{
    static const std::string empty;
    return index < args.size() ? args[index].text : empty;
}

int LuaQuestCommandBase::Values::Int(size_t index) const
{
    return index < args.size() ? TruncateToInt(args[index].number) : 0;
}

bool LuaQuestCommandBase::Values::Flag(size_t index) const { return index < args.size() && args[index].flag; }

int LuaQuestCommandBase::Execute(const LuaCommandCall& call)
{
    Values values;
    if (call.IsTask()) {
        values.fromTask = true;
        values.effectName = call.task->taskID;
        for (const Argument& argument : Arguments())
            values.args.push_back(TaskValue(*call.task, argument.type, argument.field));
    } else {
        values.args = call.args;
    }
    Act(values);
    return 0;
}

std::vector<QUTaskField> LuaQuestCommandBase::TaskEffect::Arguments() const
{
    std::vector<QUTaskField> fields;
    for (const Argument& argument : command_.Arguments())
        fields.push_back(argument.field);
    return fields;
}

void LuaQuestCommandBase::DeclareParams()
{
    for (const Argument& argument : Arguments())
        DeclareParam(argument.type);
}

void RegisterQuestCommands(LuaManager& host, const std::function<void(const std::string&, QUEffectCommand*)>& addEffect)
{
    std::vector<std::unique_ptr<LuaQuestCommandBase>> commands;
    commands.push_back(Make<LuaCmdSoundPlay>());
    commands.push_back(Make<LuaCmdSoundStop>());
    commands.push_back(Make<LuaCmdSoundFade>());
    commands.push_back(Make<LuaCmdShowSay>());
    commands.push_back(Make<LuaCmdSetMouseState>());
    commands.push_back(Make<LuaCmdSetOverText>());
    commands.push_back(Make<LuaCmdTakeItem>());
    commands.push_back(Make<LuaCmdTakeToUse>());
    commands.push_back(Make<LuaCmdClearInventory>());
    commands.push_back(Make<LuaCmdResetItem>());
    commands.push_back(Make<LuaCmdRemoveItem>());
    commands.push_back(Make<LuaCmdItemFindDlg>());
    commands.push_back(Make<LuaCmdSetPrevState>());
    commands.push_back(Make<LuaCmdSetClearState>());
    commands.push_back(Make<LuaCmdRunLevelTasks>());
    for (auto& command : MakeSceneNodeCommands(0))
        commands.push_back(std::move(command));
    commands.push_back(Make<LuaCmdSoundList>());
    for (auto& command : MakeSceneNodeCommands(1))
        commands.push_back(std::move(command));
    commands.push_back(Make<LuaCmdWidgetSetVisible>());
    commands.push_back(Make<LuaCmdAddNote>());
    commands.push_back(Make<LuaCmdAddTask>());
    commands.push_back(Make<LuaCmdDeleteTask>());
    commands.push_back(Make<LuaCmdClearTasks>());
    commands.push_back(Make<LuaCmdLevelLoad>());
    commands.push_back(Make<LuaCmdSetLevelActivity>());
    commands.push_back(Make<LuaCmdLoadActivity>());
    commands.push_back(Make<LuaCmdSaveActivity>());
    commands.push_back(Make<LuaCmdSetGameMode>());
    commands.push_back(Make<LuaCmdShowGUI>());
    commands.push_back(Make<LuaCmdQuit>());
    commands.push_back(Make<LuaCmdSetLevelBackID>());
    commands.push_back(Make<LuaCmdBlockGame>());
    commands.push_back(Make<LuaCmdIncrementIndex>());
    commands.push_back(Make<LuaCmdRestartGame>());
    for (std::unique_ptr<LuaQuestCommandBase>& command : commands) {
        LuaQuestCommandBase* raw = command.get();
        std::vector<std::string> names = raw->EffectNames();
        std::string id = raw->GetName();
        host.RegisterCommand(std::move(command));
        // A command refused as a duplicate is gone: only the filed one
        // serves effect names.
        if (host.FindCommand(id) != raw)
            continue;
        if (addEffect)
            for (const std::string& name : names)
                addEffect(name, raw->AsTaskEffect());
    }
}
