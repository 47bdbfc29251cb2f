#!/usr/bin/env bash
# The main job: sets up the machine, builds everything, runs the vein road end to end under Wine
# (the simulated scanner serves captures, Solmirra.dll captures templates and matches them), then
# the fingerprint SDK on the real prints beside the project.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
for preset in host win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs" >/dev/null
done

echo "== vein road (win64 under Wine)"
export WINEPREFIX="$PWD/build/win64/wineprefix"
tools/wine-server.sh start
trap 'tools/wine-server.sh stop' EXIT
tools/wine-run.sh build/win64/bin/vein_road.exe "$@"

prints=../shared/data/fingerprint
for set in fvc2002_db1_b fvc2002_db2_b; do
  if [ -d "$prints/$set" ]; then
    echo
    echo "== fingerprint SDK on $set (host)"
    build/host/bin/fp_eval "$prints/$set" --svg "build/host/fp_eval_$set.svg"
  else
    echo "fingerprint SDK: $prints/$set is absent, skipped"
  fi
done
