#include "minigames/MiniGameManager.h"

void RegisterMiniGames() {}
