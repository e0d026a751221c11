#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test headless, then runs each fuzz
# target for a few seconds; beside the tests, the threaded tests run under
# ThreadSanitizer in a tree of their own. Exits non-zero when anything fails.
#
#   ./test.sh          what CI runs (README gives what it takes on two cores)
#   ./test.sh --long   the same, then the long runs: the fifty-round soak in
#                      an optimised tree with its resident-memory gate, every
#                      fuzz target for minutes, the kill test at 1,000 rounds,
#                      the random-input run at 100,000 frames and every
#                      batched source compiled alone
#
# At its end it prints the wall time and the processor time of each phase,
# each test program's processor time and the ten costliest tests, so a slow
# step shows.
# TV_SKIP_TSAN=1 skips the ThreadSanitizer lane; FUZZ_SECONDS sets the fuzz
# targets' time (5 s each, 300 s in the long runs).
set -euo pipefail
cd "$(dirname "$0")"

long=0
case "${1:-}" in
  --long) long=1 ;;
  "") ;;
  *) echo "usage: $0 [--long]" >&2; exit 2 ;;
esac

logs=build/test-logs
mkdir -p "$logs"
: > "$logs/phases"
: > "$logs/fuzz-failures"
started=$SECONDS
# The processor seconds (user and system) this script's finished children
# have used so far: a figure a busy machine barely moves, beside the wall
# time.
# (times runs in this shell, not in a subshell, which would count none.)
children_cpu() {
  times > "$logs/.times$BASHPID"
  awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$logs/.times$BASHPID"
}
# phase <name> <command...>: runs the command and records its wall time and
# the processor time of what it ran.
phase() {
  local name=$1 began=$SECONDS cpu rc=0
  children_cpu > "$logs/.cpu"
  cpu=$(cat "$logs/.cpu")
  shift
  "$@" || rc=$?
  children_cpu > "$logs/.cpu"
  printf '%-28s %5d s  %6d cpu-s%s\n' "$name" $((SECONDS - began)) $(($(cat "$logs/.cpu") - cpu)) \
    "$([ "$rc" = 0 ] || echo "  (failed: $rc)")" >> "$logs/phases"
  return "$rc"
}
report_phases() {
  echo "=== wall time by phase"
  cat "$logs/phases"
  children_cpu > "$logs/.cpu"
  printf '%-28s %5d s  %6d cpu-s\n' "total" $((SECONDS - started)) "$(cat "$logs/.cpu")"
}
# What each test program's runs cost and the ten costliest tests, from the
# lines tests/support/cost/RunCost.c adds for every run: the cost of a new
# test shows when it lands.
costs=$PWD/$logs/test-costs
: > "$costs"
report_costs() {
  [ -s "$costs" ] || return 0
  echo "=== processor seconds by test program (wall: its runs' sum)"
  awk -F'\t' '{ cpu[$3] += $1; wall[$3] += $2; runs[$3]++ }
    END { for (p in cpu) printf "%-24s %7.0f cpu-s %7.0f s %6d runs\n", p, cpu[p], wall[p], runs[p] }' "$costs" \
    | sort -k2,2 -nr
  echo "=== the ten costliest tests by processor time"
  # (sorted into a file first: head leaving a pipe early would end sort with
  # SIGPIPE, which pipefail and errexit would make this script's status)
  sort -t "$(printf '\t')" -k1,1 -nr "$costs" > "$costs.sorted"
  awk -F'\t' 'NR <= 10 { printf "%8.1f cpu-s %7.1f s  %s %s\n", $1, $2, $3, $4 }' "$costs.sorted"
}
# Each failed test's failure lines with a few lines after each, printed
# last, where a short excerpt of the output still shows why it failed (a
# game's run prints its whole log after them).
ctest_ran=0
report_failures() {
  local log=${build:-build/test}/Testing/Temporary/LastTest.log
  [ "$ctest_ran" = 1 ] && [ -f "$log" ] || return 0
  awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $3; n = 0; next }
    { lines[++n] = $0 }
    /^Test Failed/ && shown < 4 {
      shown++
      print "=== failed: " name
      printed = 0
      for (i = 1; i <= n && printed < 40; i++)
        if (lines[i] ~ /: Failure$|^\[  FAILED|Sanitizer|runtime error|Timeout|Exception/)
          for (j = i; j <= n && j < i + 8 && printed < 40; j++) { print "  " lines[j]; printed++; i = j }
    }' "$log"
}
report() {
  report_costs
  report_phases
  report_failures
  [ ! -s "$logs/fuzz-failures" ] || cat "$logs/fuzz-failures"
}
trap report EXIT

phase "install" tools/install-deps.sh test

# The tree's own code at -O1 with line tables only (enough for every
# sanitizer report); tests/ and bench/ build their own code without
# optimisation (see tv_test_code_options in CMakeLists.txt). lld links the
# sixty-odd programs several times faster than the default linker.
build=build/test
phase "configure" cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  -DTV_SANITIZE=ON -DTV_TESTS=ON -DTV_FUZZ=ON -DTV_BENCH=ON > "$logs/configure.log" \
  || { cat "$logs/configure.log"; exit 1; }
phase "build" cmake --build "$build"

export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
# The freed-memory quarantine at 64 MB instead of its 256: freed blocks are
# still held long enough to catch a use after free, and the game's runs,
# which free pictures by the megabyte, spend a third less time faulting in
# fresh memory.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The install step brought the private X server of the runs through the
# window system: one that does not start fails them instead of skipping.
export TV_X_SERVER_REQUIRED=1
export TV_TEST_COSTS=$costs
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
[ -x "$ASAN_SYMBOLIZER_PATH" ] || unset ASAN_SYMBOLIZER_PATH

# Beside the tests, in a lane of their own whose output is shown at the end:
# the threaded tests (map preloader, file-copy worker) under
# ThreadSanitizer, in a tree of their own that builds only those programs,
# without optimisation (half the compile time; the races are the same), at
# the lowest priority so that it takes what the tests leave idle.
side_lane() {
  [ "${TV_SKIP_TSAN:-0}" != 1 ] || return 0
  local tsan=build/tsan began=$SECONDS
  cmake -S . -B "$tsan" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O0 -gline-tables-only" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
    -DTV_TSAN=ON > /dev/null
  nice -n 19 cmake --build "$tsan" --target tests_tsan_preloader tests_tsan_filecopy
  echo "ThreadSanitizer tree built in $((SECONDS - began)) s"
  TSAN_OPTIONS=halt_on_error=1 "$tsan/tests/tsan/tests_tsan_preloader"
  TSAN_OPTIONS=halt_on_error=1 "$tsan/tests/tsan/tests_tsan_filecopy"
  children_cpu > "$logs/side.cpu"
}
side_began=$SECONDS
rm -f "$logs/side.cpu"
side_lane > "$logs/side.log" 2>&1 &
side=$!

status=0
# The heaviest tests carry a COST (tests/CMakeLists.txt) so that a fresh
# tree, which has no timings of its own yet, starts them first.
# Half as many tests again as there are processors: a game's run waits now
# and then (on its X server, its files, the kill test on its writes), and
# one test per processor left about a quarter of two cores idle.
jobs=$(($(nproc) + ($(nproc) + 1) / 2))
ctest_ran=1
phase "ctest" ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 900 || status=$?

# The fuzz targets (side by side, see run-fuzzers.sh), once the tests pass.
if [ "$status" = 0 ]; then
  FUZZ_FAILURES=$PWD/$logs/fuzz-failures phase "fuzzers" tools/run-fuzzers.sh "$build" "${FUZZ_SECONDS:-5}" || status=$?
fi

side_status=0
wait "$side" || side_status=$?
# The lane counts its own processor time: this shell may have reaped it
# during any phase, whose figure then includes it too.
printf '%-28s %5d s  %6s cpu-s (beside the tests, within the phase it ended in)\n' "ThreadSanitizer lane" \
  $((SECONDS - side_began)) "$(cat "$logs/side.cpu" 2>/dev/null || echo "?")" >> "$logs/phases"
echo "=== ThreadSanitizer ($logs/side.log)"
cat "$logs/side.log"
if [ "$side_status" != 0 ]; then
  echo "The ThreadSanitizer tests failed."
  [ "$status" != 0 ] || status=$side_status
fi

if [ "$status" = 0 ] && [ "$long" = 1 ]; then
  phase "long runs" tools/long-tests.sh "$build" || status=$?
fi
[ "$status" = 0 ] || exit "$status"
echo "All tests passed."
