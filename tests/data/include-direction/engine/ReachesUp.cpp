// An engine file that reaches into the game: the include-direction check
// must refuse it.
#include "engine/EngineLib.h"
#include "scene/GameBoard.h"
