#pragma once

// The test programs carry the game's own leak suppressions.
#include "app/LeakSuppressions.h"
