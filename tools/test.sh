#!/usr/bin/env bash
# Sets up the machine, builds all three presets and runs every test: host natively, then
# win64 under Wine. The win32 tree is built only (32-bit programs cannot run here).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)
for preset in host win64 win32; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs"
done
echo "== test host"
ctest --preset host --parallel "$jobs"
echo "== test win64 (Wine)"
ctest --preset win64 --parallel "$jobs"
