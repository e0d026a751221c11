#!/usr/bin/env bash
# The long runs, which CI keeps only in a short form (./test.sh --long runs
# them after the CI run; alone: tools/long-tests.sh [sanitizer build tree]).
#   - the soak: fifty rounds of the demo's level changes in an optimised
#     tree without the sanitizers, where the resident memory is the
#     program's own and is gated (CI plays three rounds under the sanitizers
#     and gates on the live heap and the counts of textures, surfaces and
#     nodes);
#   - every fuzz target for LONG_FUZZ_SECONDS (300) each instead of 5;
#   - the kill test at TV_KILL_ROUNDS (1,000) rounds in the optimised tree
#     instead of 200 under the sanitizers;
#   - the random-input run at TV_MONKEY_FRAMES (100,000) frames instead of
#     1,200;
#   - every source that compiles inside a batch compiled alone as well
#     (tools/compile-alone.sh), which CI does not do.
# Each run's output goes to build/test-logs/long-<name>.log; the script
# prints each run's wall time and fails when any run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
logs=build/test-logs
mkdir -p "$logs"

export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy

failed=0
run() {
  local name=$1 began=$SECONDS rc=0
  shift
  echo "=== $name"
  "$@" > "$logs/long-$name.log" 2>&1 || rc=$?
  tail -n 40 "$logs/long-$name.log"
  echo "--- $name: $((SECONDS - began)) s$([ "$rc" = 0 ] || echo ", FAILED ($rc)")"
  [ "$rc" = 0 ] || failed=1
}

soak() {
  local soak=build/soak
  cmake -S . -B "$soak" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
    -DTV_TESTS=ON > /dev/null
  cmake --build "$soak" --target tests_soak
  TV_SOAK_ROUNDS=${TV_SOAK_ROUNDS:-50} "$soak/tests/tests_soak" --gtest_filter='Soak.*'
}

run soak soak
run fuzz tools/run-fuzzers.sh "$build" "${LONG_FUZZ_SECONDS:-300}"
run kill env TV_KILL_ROUNDS="${TV_KILL_ROUNDS:-1000}" \
  build/soak/tests/tests_soak --gtest_filter='KillTest.*'
run monkey env TV_MONKEY_FRAMES="${TV_MONKEY_FRAMES:-100000}" \
  "$build/tests/tests_e2e" --gtest_filter='Monkey.*'
run alone tools/compile-alone.sh "$build"
exit "$failed"
