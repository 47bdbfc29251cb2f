#!/usr/bin/env bash
# Sets up the machine, builds all three presets and runs every test: host natively, then
# win64 and win32 under Wine, then every fuzz target for a few seconds. The win32 tree is built
# before win64, whose product package carries its programs. Where this machine runs no 32-bit
# code, the win32 suite and the win64 tests of the shipped 32-bit programs run in one boot of
# the emulated 32-bit runner instead (tools/runner32.sh), while the native suites run.
# Every test has a time limit, and a hung Windows program is ended by tools/wine-run.sh's
# watchdog (a hung guest by the runner), so the command always ends, naming what failed.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/steps.sh
step setup bash tools/setup.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}  # the usual CMake variable, for a shared machine
for preset in host win32 win64; do
  quiet_step "configure $preset" cmake --preset "$preset"
  step "build $preset" cmake --build --preset "$preset" --parallel "$jobs"
done

. tools/wine-find.sh
wine_find test
wine_32bit_mode
emulated_log=build/logs/test-emulated.log
emulated=""
if [ "$WINE_32BIT_MODE" = emulated ]; then
  echo "== test win32 and the tests of the shipped 32-bit programs: started in the emulated 32-bit runner ($WINE_32BIT_REASON)"
  mkdir -p build/logs
  rm -rf build/logs/emulated
  emulated_start=$SECONDS
  tools/runner32.sh run --name tests --timeout 1200 --with build/win32 --with build/win64 --back build/logs/emulated -- \
    bash tools/runner32/tests-in-guest.sh 3 >"$emulated_log" 2>&1 </dev/null &
  emulated=$!
  trap '[ -z "$emulated" ] || kill "$emulated" 2>/dev/null || true' EXIT
fi

step "test host" ctest --preset host --parallel "$jobs"
if [ -n "$emulated" ]; then
  step "test win64 (Wine; the tests of the 32-bit programs run emulated)" ctest --preset win64 -LE runs-32-bit --parallel "$jobs"
  rc=0
  wait "$emulated" || rc=$?
  emulated=""
  cat "$emulated_log"
  echo "test: the emulated 32-bit runner took $((SECONDS - emulated_start)) s, its boot included"
  [ "$rc" -eq 0 ] || step_failed "test win32 and the tests of the shipped 32-bit programs (emulated 32-bit runner)" "$rc" "$emulated_log"
else
  step "test win64 (Wine)" ctest --preset win64 --parallel "$jobs"
  step "test win32 (Wine, 32-bit)" ctest --preset win32 --parallel "$jobs"
  [ "$WINE_32BIT_MODE" = native ] ||
    echo "test: the win32 tests and the tests of the shipped 32-bit programs were skipped: $WINE_32BIT_REASON"
fi
step "fuzz (5 s a target)" env FUZZ_JOBS="$jobs" bash tools/fuzz.sh 5
