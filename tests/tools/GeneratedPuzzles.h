#pragma once
// The puzzle files tools/mkminigames writes into an empty folder, made once
// per test program and shared by the tests that only read them (the tool
// takes long under the sanitizers).
#include "tests/support/TestSupport.h"

namespace test {

// The folder of the tool's one run, or null when the tool failed.
const TempDir* GeneratedPuzzles();

} // namespace test
