#pragma once

#include <map>
#include <string>

class QUEffectCommand;

// Placeholder command objects for quest logic without the script host:
// "loadLevel" (a level change through the board, to the level named by
// `text`), "setOverState" and "setClickState" (item `destID` to the state
// `text`), and "hide" and "show" (node `destID`, recorded in its item),
// which no command of the host serves yet. The host's registration
// replaces the names it serves.
void RegisterStandInCommands(std::map<std::string, QUEffectCommand*>& table);
