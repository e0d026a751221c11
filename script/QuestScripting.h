#pragma once

class QUItemManager;

// How quest logic and the script host meet, in the start-up order the board
// drives: the task readers make script calls of the host (before any task
// list is read), the scripts run, then the quest commands are registered
// as Lua globals and in quest logic's effect table.

// Script elements ("effect", "run") of task lists become calls of the
// host; a task runs its call through LuaManager::RunRoutine.
void InstallTaskScriptCalls();
// The quest commands into the host and into quest's effect table (over the
// placeholder commands quest logic starts with).
void RegisterQuestEffects(QUItemManager& quest);
// Empties quest's effect table: the host is about to delete its commands.
void ForgetQuestEffects(QUItemManager& quest);
// The debug reload of the scripts: the effect table is emptied before the
// state closes, the scripts run again, the commands are registered anew.
void ReloadQuestScripts(QUItemManager& quest);
