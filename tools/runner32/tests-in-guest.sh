#!/usr/bin/env bash
# The 32-bit tests in one boot of the emulated runner (tools/test.sh starts it): the win32
# tree's whole suite and, beside it, the win64 tree's tests that run the shipped 32-bit programs
# (prefixes and displays of their own). Each suite's output is printed whole when both have
# ended; the exit status says whether all passed. The ctest logs go to build/logs/emulated/,
# which tools/test.sh brings back.
#   tests-in-guest.sh JOBS
set -uo pipefail
cd "$(dirname "$0")/../.."
jobs=${1:-3}
logs=build/logs/emulated
mkdir -p "$logs"
ctest --preset win32 --parallel "$jobs" >"$logs/win32.out" 2>&1 </dev/null &
win32=$!
ctest --preset win64 -L runs-32-bit --parallel "$jobs" >"$logs/win64.out" 2>&1 </dev/null &
win64=$!
rc=0
wait "$win32" || rc=1
wait "$win64" || rc=1
echo "== test win32 (emulated 32-bit runner)"
cat "$logs/win32.out"
echo "== test win64, the tests of the shipped 32-bit programs (emulated 32-bit runner)"
cat "$logs/win64.out"
for tree in win32 win64; do
  cp "build/$tree/Testing/Temporary/LastTest.log" "$logs/$tree-LastTest.log" 2>/dev/null
done
exit "$rc"
