#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test headless, then runs each fuzz
# target for a few seconds. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh test

build=build/test
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTV_SANITIZE=ON -DTV_TESTS=ON -DTV_FUZZ=ON -DTV_BENCH=ON
cmake --build "$build"

export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
[ -x "$ASAN_SYMBOLIZER_PATH" ] || unset ASAN_SYMBOLIZER_PATH

# Beside the tests, in a lane of their own whose output is shown at the
# end: the soak of the demo's level changes (fifty rounds, resident memory
# flat) in an optimised tree without the sanitizers, whose quarantine would
# hide the program's own memory (TV_SKIP_SOAK=1 skips it when time is
# short); then the threaded tests (map preloader, file-copy worker) under
# ThreadSanitizer, in a tree of their own (TV_SKIP_TSAN=1 skips them). The
# two trees are built at the lowest priority on half the processors, so
# that the builds take what the tests leave idle; the soak's figures are its
# own process's whatever runs beside it.
logs=build/test-logs
mkdir -p "$logs"
side_lane() {
  local jobs=$(( ($(nproc) + 1) / 2 ))
  if [ "${TV_SKIP_SOAK:-0}" != 1 ]; then
    soak=build/soak
    cmake -S . -B "$soak" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTV_TESTS=ON
    nice -n 19 cmake --build "$soak" -j "$jobs" --target tests_soak
    ASAN_OPTIONS= "$soak/tests/tests_soak"
  fi
  if [ "${TV_SKIP_TSAN:-0}" != 1 ]; then
    tsan=build/tsan
    cmake -S . -B "$tsan" -G Ninja \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DTV_TSAN=ON
    nice -n 19 cmake --build "$tsan" -j "$jobs" --target tests_tsan_preloader tests_tsan_filecopy
    TSAN_OPTIONS=halt_on_error=1 "$tsan/tests/tsan/tests_tsan_preloader"
    TSAN_OPTIONS=halt_on_error=1 "$tsan/tests/tsan/tests_tsan_filecopy"
  fi
}
side_lane > "$logs/side.log" 2>&1 &
side=$!

status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 || status=$?

# The fuzz targets (side by side, see run-fuzzers.sh), once the tests pass.
if [ "$status" = 0 ]; then
  tools/run-fuzzers.sh "$build" "${FUZZ_SECONDS:-5}" || status=$?
fi

side_status=0
wait "$side" || side_status=$?
echo "=== soak and ThreadSanitizer ($logs/side.log)"
cat "$logs/side.log"
if [ "$side_status" != 0 ]; then
  echo "The soak or the ThreadSanitizer tests failed."
  [ "$status" != 0 ] || status=$side_status
fi
[ "$status" = 0 ] || exit "$status"
echo "All tests passed."
