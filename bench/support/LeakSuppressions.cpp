// Every bench program carries the game's leak suppressions, as the game and
// the test programs do: a bench that opens and closes a window leaves the
// blocks the window and graphics libraries keep to the end of the process.
#include "app/LeakSuppressions.h"
