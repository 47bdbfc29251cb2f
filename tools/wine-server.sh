#!/usr/bin/env bash
# Keeps one wineserver alive for a test run (start), and ends it (stop).
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the build tree's prefix}"
export WINEPREFIX WINEDEBUG=-all
here=$(cd "$(dirname "$0")" && pwd)
case "${1:-}" in
  start)
    "$here/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1 || true   # creates the prefix when new
    /usr/lib/wine/wineserver -p
    ;;
  stop)
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
