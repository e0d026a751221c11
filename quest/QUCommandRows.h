#pragma once

#include "quest/QUEffectCommand.h"

#include <map>
#include <string>

// The commands that quest logic serves to scripts and tasks alike: sounds
// and playlists, speech, item states, the inventory, levels, the game
// mode, score indexes, scene nodes and their timed movements. A row each:
// its script name, its effect names, its arguments with the task fields
// that stand for them and what they name. The script host serves them to
// scripts and files them in the effect table after the scripts have run;
// the stand-ins among them quest logic files itself until then.
const CommandTable& QuestCommandRows();

// Files the effect names of the stand-in rows (CommandRow::standIn) in the
// table; the host's registration replaces them.
void RegisterStandInCommands(std::map<std::string, QUEffectCommand*>& table);
