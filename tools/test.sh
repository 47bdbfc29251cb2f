#!/usr/bin/env bash
# Sets up the machine, builds all three presets and runs every test: host natively, then
# win64 and win32 under Wine, then every fuzz target for a few seconds. The win32 tree is built
# before win64, whose product package carries its programs; on a machine that cannot run 32-bit
# code the win32 tests report themselves skipped, with the reason.
# Every test has a time limit, and a hung Windows program is ended by tools/wine-run.sh's
# watchdog, so the command always ends, naming what failed.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/steps.sh
step setup bash tools/setup.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}  # the usual CMake variable, for a shared machine
for preset in host win32 win64; do
  quiet_step "configure $preset" cmake --preset "$preset"
  step "build $preset" cmake --build --preset "$preset" --parallel "$jobs"
done
step "test host" ctest --preset host --parallel "$jobs"
step "test win64 (Wine)" ctest --preset win64 --parallel "$jobs"
step "test win32 (Wine, 32-bit)" ctest --preset win32 --parallel "$jobs"
refusal=$(. tools/wine-find.sh && wine_find test >/dev/null && wine_32bit_refusal)
[ -z "$refusal" ] || echo "test: the win32 tests were skipped: $refusal"
step "fuzz (5 s a target)" env FUZZ_JOBS="$jobs" bash tools/fuzz.sh 5
