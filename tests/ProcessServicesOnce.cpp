// The process-wide services (the game log, the settings, the platform, the
// game timers) of a program without the test programs' main (the fuzz
// targets, the benches): made once for the run, as the game's owner makes them.
#include "tests/support/ProcessServices.h"

namespace {

[[maybe_unused]] const bool g_servicesMade = (test::MakeProcessServices(), true);

} // namespace
