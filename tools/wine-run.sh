#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix named by WINEPREFIX (one per build tree),
# creating the prefix on first use (a copy of KESTROVA_PREFIX_TEMPLATE where that is set: the
# emulated runner's guest has one made in its image). A 32-bit program runs through Wine's
# 32-bit loader in the same (WoW64) prefix; on a machine whose kernel runs no 32-bit code it is
# not started: the reason goes to stderr and the exit status is 77, which the win32 tests
# report as skipped (tools/test.sh runs them in the emulated 32-bit runner instead).
#
# A watchdog ends a program still running after WINE_RUN_TIMEOUT seconds (default 300), says so
# on stderr and fails with 124, so a hung program cannot block a test run. It signals the whole
# process group of the program: Windows children that the program started are Linux orphans
# (parent 1) but stay in that group. The wineserver and Wine's own services run in sessions of
# their own and are left alone: other tests of the same prefix may be using them.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix of the build tree}"
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/wine-find.sh
. "$here/wine-find.sh"
wine_find wine-run || exit 127

limit=${WINE_RUN_TIMEOUT:-300}
[[ "$limit" =~ ^[1-9][0-9]*$ ]] || { echo "wine-run: WINE_RUN_TIMEOUT must be a whole number of seconds, not '$limit'" >&2; exit 2; }
grace=5        # between the polite end and the hard one
boot_limit=180 # making a prefix takes seconds; minutes only on a starved machine

die() { echo "wine-run: $*" >&2; exit 1; }

make_prefix() {
  local parent log rc=0
  parent=$(dirname "$WINEPREFIX")
  mkdir -p "$parent" 2>/dev/null || die "cannot make $parent, the folder of the prefix $WINEPREFIX"
  [ ! -e "$WINEPREFIX" ] || [ -d "$WINEPREFIX" ] || die "the prefix $WINEPREFIX exists and is not a folder"
  # Tests started together must not boot the same prefix twice.
  { exec 9>"$WINEPREFIX.lock"; } 2>/dev/null || die "cannot write $WINEPREFIX.lock beside the prefix"
  flock -w "$boot_limit" 9 || die "another run held $WINEPREFIX.lock for $boot_limit s while making the prefix"
  if [ ! -f "$WINEPREFIX/system.reg" ] && [ -f "${KESTROVA_PREFIX_TEMPLATE:-}/system.reg" ]; then
    rm -rf "$WINEPREFIX"
    cp -a "$KESTROVA_PREFIX_TEMPLATE" "$WINEPREFIX.copy.$$" 9>&- && mv -T "$WINEPREFIX.copy.$$" "$WINEPREFIX" ||
      die "could not copy the prefix $KESTROVA_PREFIX_TEMPLATE to $WINEPREFIX"
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log="$WINEPREFIX.boot.log"
    timeout -k "$grace" "$boot_limit" "$WINE64" wineboot -i </dev/null >"$log" 2>&1 9>&- || rc=$?
    # The boot goes on in the background; the prefix is complete once its server has ended.
    [ "$rc" -ne 0 ] || timeout -k "$grace" "$boot_limit" "$WINE_SERVER" -w </dev/null >>"$log" 2>&1 9>&- || rc=$?
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      case $rc in
        124|137) echo "wine-run: making the prefix $WINEPREFIX did not finish within $boot_limit s; ended it" >&2 ;;
        *) echo "wine-run: could not make the prefix $WINEPREFIX (wineboot exit $rc); last lines of $log:" >&2 ;;
      esac
      tail -n 15 "$log" | sed 's/^/  /' >&2
      exit 1
    fi
  fi
  exec 9>&-
}

# A 64-bit program that starts the 32-bit ones (KESTROVA_NEEDS_32BIT set) needs them too.
loader=$WINE64
bits32=""
[ $# -eq 0 ] || [ "$(pe_machine "$1")" != "014c" ] || bits32=yes
if [ -n "$bits32" ] || { [ $# -gt 0 ] && [ -n "${KESTROVA_NEEDS_32BIT:-}" ]; }; then
  wine_32bit_mode
  if [ "$WINE_32BIT_MODE" != native ]; then
    echo "wine-run: skipped $(basename "$1"): $WINE_32BIT_REASON$(wine_32bit_elsewhere)" >&2
    exit 77
  fi
  [ -z "$bits32" ] || loader=$WINE32
fi

[ -f "$WINEPREFIX/system.reg" ] || make_prefix
[ -z "${WINE_INIT_ONLY:-}" ] || exit 0
[ $# -gt 0 ] || { echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2; exit 2; }

# timeout puts the program in a process group of its own and ends that group. It runs in the
# background (stdin passed on explicitly) so that a signal to this script reaches the program.
# From a terminal the program must stay in the terminal's group, or reading it would stop the
# program: there the watchdog ends the program only, not its children.
foreground=()
[ ! -t 0 ] || foreground=(--foreground)
timeout "${foreground[@]}" -k "$grace" "$limit" "$loader" "$@" <&0 &
watched=$!
# shellcheck disable=SC2317 # called from the traps below
end_run() {
  kill -TERM "$watched" 2>/dev/null || true
  wait "$watched" 2>/dev/null || true
  exit "$1"
}
trap 'end_run 130' INT
trap 'end_run 143' TERM
trap 'end_run 129' HUP
started=$SECONDS
rc=0
wait "$watched" || rc=$?
# 124: ended by the first signal; 137: it needed the kill.
if [ "$rc" -eq 124 ] || { [ "$rc" -eq 137 ] && [ $((SECONDS - started)) -ge "$limit" ]; }; then
  echo "wine-run: $(basename "$1") did not finish within $limit s; ended it" >&2
  exit 124
fi
exit "$rc"
