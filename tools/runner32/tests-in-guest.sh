#!/usr/bin/env bash
# The 32-bit tests in one boot of the emulated runner (tools/test.sh starts it): the win32
# tree's whole suite, then the win64 tree's tests that run the shipped 32-bit programs. Every
# suite runs whatever the one before it gave; the exit status says whether all passed. Each
# suite's ctest log goes to build/logs/emulated/, which tools/test.sh brings back.
#   tests-in-guest.sh JOBS
set -uo pipefail
cd "$(dirname "$0")/../.."
jobs=${1:-3}
logs=build/logs/emulated
mkdir -p "$logs"
rc=0
echo "== test win32 (emulated 32-bit runner)"
ctest --preset win32 --parallel "$jobs" || rc=1
cp build/win32/Testing/Temporary/LastTest.log "$logs/win32-LastTest.log" 2>/dev/null
echo "== test win64, the tests of the shipped 32-bit programs (emulated 32-bit runner)"
ctest --preset win64 -L runs-32-bit --parallel "$jobs" || rc=1
cp build/win64/Testing/Temporary/LastTest.log "$logs/win64-LastTest.log" 2>/dev/null
exit "$rc"
