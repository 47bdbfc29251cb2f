#!/usr/bin/env bash
# Keeps one wineserver alive for a test run (start), and ends it (stop).
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix of the build tree}"
export WINEPREFIX WINEDEBUG=-all
here=$(cd "$(dirname "$0")" && pwd)
case "${1:-}" in
  start)
    # A new prefix is made first (its boot ends with no server left running).
    [ -f "$WINEPREFIX/system.reg" ] || WINE_INIT_ONLY=1 "$here/wine-run.sh"
    # Fails harmlessly when a server of this prefix is already up.
    /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true
    # Start Wine's own background processes now, detached from the test runner's pipes:
    # started by the first test instead, they would keep its output open until the server ends.
    "$here/wine-run.sh" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
