#!/usr/bin/env bash
# The main job: sets up the machine, builds everything, runs the vein road end to end under Wine
# (the simulated scanner serves captures, Solmirra.dll captures templates and matches them), the
# engine adapter road (Haskeld.dll enrolls, verifies and identifies real prints and veins through
# the service host), the fingerprint SDK on the real prints beside the project, then the installer
# road (the packed bootstrapper installs, repairs and removes the product in a prefix of its own).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/steps.sh
step setup bash tools/setup.sh
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}  # the usual CMake variable, for a shared machine
for preset in host win32 win64; do
  quiet_step "configure $preset" cmake --preset "$preset"
  quiet_step "build $preset" cmake --build --preset "$preset" --parallel "$jobs"
done

export WINEPREFIX="$PWD/build/win64/wineprefix"
trap 'tools/wine-server.sh stop' EXIT
step "start wine" tools/wine-server.sh start
step "vein road (win64 under Wine)" tools/wine-run.sh build/win64/bin/vein_road.exe "$@"
step "engine adapter road (win64 under Wine)" tools/wine-run.sh build/win64/bin/wbf_road.exe

prints=../shared/data/fingerprint
for set in fvc2002_db1_b fvc2002_db2_b; do
  if [ -d "$prints/$set" ]; then
    echo
    step "fingerprint SDK on $set (host)" build/host/bin/fp_eval "$prints/$set" --svg "build/host/fp_eval_$set.svg"
  else
    echo "fingerprint SDK: $prints/$set is absent, skipped"
  fi
done

echo
step "installer road (the shipped 32-bit bootstrapper under Wine, a prefix of its own)" tools/installer-road.sh
