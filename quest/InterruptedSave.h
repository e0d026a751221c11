#pragma once

#include <string>

class UserPlayer;

// A save of a player's file (path) cut short after it was written beside it
// ("<path>.new") but before it replaced it: when the players file holds its
// checksum it takes the file's place, otherwise it is dropped. Run before
// the file is read, and for every player once the players file is read at
// start.
void FinishInterruptedSave(const std::string& path, UserPlayer& player);
