#pragma once

#include <map>
#include <string>

class QUEffectCommand;

// Placeholder command objects for the effects the demo needs before the
// script host brings its own: "loadLevel" (a level change through the
// board, to the level named by `text`), "setOverState" and "setClickState"
// (item `destID` to the state `text`), "hide" and "show" (node `destID`,
// recorded in its item) and the sound and playlist effects of
// QUSoundEffects.h. Put into the table only when it is empty; the
// script host's registration replaces them.
void RegisterStandInCommands(std::map<std::string, QUEffectCommand*>& table);
