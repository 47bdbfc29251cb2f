#!/usr/bin/env bash
# Keeps one wineserver alive for a test run (start), and ends it (stop).
#
# The kept server stays WINE_SERVER_PERSIST seconds (default 120) after its last Wine process
# ends: long enough to bridge the gaps between tests, short enough that a run interrupted before
# its stop leaves no server behind for good.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix of the build tree}"
export WINEPREFIX WINEDEBUG=-all
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/wine-find.sh
. "$here/wine-find.sh"
wine_find wine-server || exit 127
persist=${WINE_SERVER_PERSIST:-120}
[[ "$persist" =~ ^[1-9][0-9]*$ ]] || { echo "wine-server: WINE_SERVER_PERSIST must be a whole number of seconds, not '$persist'" >&2; exit 2; }

case "${1:-}" in
  start)
    # A new prefix is made first (its boot ends with no server left running).
    WINE_INIT_ONLY=1 "$here/wine-run.sh"
    # Exit 2 means a server of this prefix is up already, which serves as well.
    rc=0
    "$WINE_SERVER" -p"$persist" </dev/null >/dev/null 2>&1 || rc=$?
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 2 ]; then
      echo "wine-server: could not start a wineserver for $WINEPREFIX (exit $rc)" >&2
      exit 1
    fi
    # Start Wine's own background processes now, detached from the test runner's pipes:
    # started by the first test instead, they would keep its output open until the server ends.
    # Without a first client the server's persistence would never start counting down.
    if ! WINE_RUN_TIMEOUT=${WINE_RUN_TIMEOUT:-120} "$here/wine-run.sh" cmd /c exit 0 </dev/null >/dev/null 2>"$WINEPREFIX.start.log"; then
      echo "wine-server: a first program would not run in $WINEPREFIX:" >&2
      sed 's/^/  /' "$WINEPREFIX.start.log" >&2
      exit 1
    fi
    ;;
  stop)
    # Exit 1 means no server was running, which is what stop is for.
    rc=0
    "$WINE_SERVER" -k </dev/null >/dev/null 2>&1 || rc=$?
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 1 ]; then
      echo "wine-server: could not end the wineserver of $WINEPREFIX (exit $rc)" >&2
      exit 1
    fi
    ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
