// The game's frame may include every layer.
#include "engine/EngineLib.h"
#include "scene/GameBoard.h"
