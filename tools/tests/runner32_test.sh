#!/usr/bin/env bash
# Tests of tools/runner32.sh on this machine's image (skipped, 77, where the runner cannot run):
# a job's output, exit status, the trees it takes and what it brings back; a job past its limit;
# a guest that crashes; a guest that does not power off in time; an interrupted run. None leaves
# a VM behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runner=$root/tools/runner32.sh
cd "$root"
if ! why=$("$runner" status); then
  echo "the emulated 32-bit runner cannot run here: $why"
  exit 77
fi
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=build/runner32-test.$$
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"

# Runs the runner with the given arguments; sets rc and out (stdout and stderr together).
capture() {
  rc=0
  out=$(env "${envs[@]}" "$runner" run --name test "$@" 2>&1 </dev/null) || rc=$?
}
expect() {  # what, expected status, text the output must hold
  if [ "$rc" -ne "$2" ]; then fail "$1: exit $rc, expected $2; output: $out"; return; fi
  if [ -n "$3" ] && [[ "$out" != *"$3"* ]]; then fail "$1: no '$3' in: $out"; fi
}
vms_left() { pgrep -f "qemu-system-x86_64.*$root/build/runner32/test\." | wc -l; }

# The job sees the sources and a tree it takes at their own paths, that tree's time limits
# scaled (the tree here untouched) and without its prefix, 32-bit code runs there, its output
# and status come back, and so does what it asked for, without Wine prefixes.
mkdir -p "$work/tree/wineprefix"
printf 'set_tests_properties(t PROPERTIES ENVIRONMENT "WINE_RUN_TIMEOUT=20" TIMEOUT "30")\n' >"$work/tree/CTestTestfile.cmake"
cp "$work/tree/CTestTestfile.cmake" "$work/original"
envs=()
capture --with "$work/tree" --back "$work/made" -- bash -c "
  test -f '$root/tools/runner32.sh' && echo 'sources at their path'
  cat '$work/tree/CTestTestfile.cmake'
  test -e '$work/tree/wineprefix' && echo 'a prefix came along'
  echo \"32-bit: \$KESTROVA_32BIT\"
  echo \"waits stretched: \$KESTROVA_TIME_FACTOR\"
  mkdir -p '$work/made/wineprefix' && echo brought > '$work/made/file' && echo kept > '$work/made/wineprefix/x'
  exit 3"
expect "a job" 3 "sources at their path"
[[ "$out" == *'WINE_RUN_TIMEOUT=80" TIMEOUT "120"'* ]] || fail "a job: the tree's limits are not scaled by 4: $out"
[[ "$out" != *"a prefix came along"* ]] || fail "a job: the tree's Wine prefix was taken into the guest"
cmp -s "$work/tree/CTestTestfile.cmake" "$work/original" || fail "a job: the tree's own test file was changed"
[[ "$out" == *"32-bit: native"* ]] || fail "a job: the guest does not say it runs 32-bit code: $out"
[[ "$out" == *"waits stretched: 4"* ]] || fail "a job: the tests' own waits are not stretched by the factor: $out"
[ "$(cat "$work/made/file" 2>/dev/null)" = brought ] || fail "a job: what it made did not come back"
[ ! -e "$work/made/wineprefix" ] || fail "a job: a Wine prefix came back"

# Past its limit (1 s, scaled): the guest ends the job and says so.
envs=(RUNNER32_TIME_FACTOR=1)
capture --timeout 1 -- sleep 100
expect "a job past its limit" 124 "the job did not finish within 1 s; ended it"

# A guest that crashes: the host says so, with the guest's console.
envs=()
capture -- bash -c 'echo c > /proc/sysrq-trigger; sleep 100'
expect "a crashing guest" 125 "the guest ended without finishing its job"
[[ "$out" == *"console's last lines"* ]] || fail "a crashing guest: no console lines: $out"

# A guest that does not power off in time is ended by the host.
envs=(RUNNER32_TIME_FACTOR=1 RUNNER32_BOOT_ALLOWANCE=2)
capture --timeout 1 -- true
expect "a guest past its time" 124 "the guest did not power off within 3 s (job limit 1 s); ended it"

# An interrupted run ends its guest.
"$runner" run --name test -- sleep 300 >/dev/null 2>&1 </dev/null &
interrupted=$!
for _ in $(seq 100); do [ "$(vms_left)" -eq 0 ] || break; sleep 0.1; done
[ "$(vms_left)" -gt 0 ] || fail "an interrupted run: its guest never started"
kill -TERM "$interrupted"
wait "$interrupted" 2>/dev/null || true

for _ in $(seq 50); do [ "$(vms_left)" -eq 0 ] && break; sleep 0.2; done
[ "$(vms_left)" -eq 0 ] || fail "a guest was left running: $(pgrep -af qemu-system-x86_64)"
[ "$failures" -eq 0 ] || exit 1
echo "ok"
