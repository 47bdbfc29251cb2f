#!/usr/bin/env bash
# Sets up the machine, builds all three presets and runs every test: host natively, then
# win64 under Wine, then every fuzz target for a few seconds. The win32 tree is built only
# (32-bit programs cannot run here).
# Every test has a time limit, and a hung Windows program is ended by tools/wine-run.sh's
# watchdog, so the command always ends, naming what failed.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/steps.sh
step setup bash tools/setup.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}  # the usual CMake variable, for a shared machine
for preset in host win64 win32; do
  quiet_step "configure $preset" cmake --preset "$preset"
  step "build $preset" cmake --build --preset "$preset" --parallel "$jobs"
done
step "test host" ctest --preset host --parallel "$jobs"
step "test win64 (Wine)" ctest --preset win64 --parallel "$jobs"
step "fuzz (5 s a target)" env FUZZ_JOBS="$jobs" bash tools/fuzz.sh 5
