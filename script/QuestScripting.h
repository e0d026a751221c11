#pragma once

class QUItemManager;

// How quest logic and the script host meet, in the start-up order the board
// drives: the task readers make script calls of the host (before any task
// list is read), the scripts run, then the quest commands are registered
// as Lua globals and in quest logic's effect table.

// Script elements ("effect", "run") of task lists become calls of the
// host; a task runs its call through LuaManager::RunRoutine.
void InstallTaskScriptCalls();
// The quest commands into the host and into quest's effect table (each in
// the place of a placeholder command of its name that quest logic starts
// with). Nothing without a script host.
void RegisterQuestEffects(QUItemManager& quest);
// Takes the host's commands out of quest's effect table, which keeps quest
// logic's own effects: the host is about to delete its commands.
void ForgetQuestEffects(QUItemManager& quest);
// The debug reload of the scripts: the host's commands leave the effect
// table before the state closes, the scripts run again, the commands are
// registered anew. Nothing without a script host.
void ReloadQuestScripts(QUItemManager& quest);
