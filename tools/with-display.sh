#!/usr/bin/env bash
# Runs COMMAND with an X display of its own (Xvfb on a free number) and the Wine prefix named
# by WINEPREFIX, prepared for windows: Wine draws their captions itself, as there is no window
# manager. The display and the prefix's wineserver end with the command, whatever its end.
#
#   WINEPREFIX=... with-display.sh COMMAND [ARGUMENTS...]
# WITH_DISPLAY_SCREEN sets the screen (default 800x480x24).
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to the prefix for windowed programs}"
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}"
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
# shellcheck source=tools/wine-find.sh
. "$root/tools/wine-find.sh"
wine_find with-display || exit 127
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }
# A 32-bit program that cannot run here, or a 64-bit one that starts them (KESTROVA_NEEDS_32BIT),
# is skipped before a display or a prefix is made.
for arg in "$@"; do
  if [ "$(pe_machine "$arg")" = "014c" ] || { [ -n "${KESTROVA_NEEDS_32BIT:-}" ] && [ "$(pe_machine "$arg")" = "8664" ]; }; then
    wine_32bit_mode
    if [ "$WINE_32BIT_MODE" != native ]; then
      echo "with-display: skipped $(basename "$arg"): $WINE_32BIT_REASON$(wine_32bit_elsewhere)" >&2
      exit 77
    fi
    break
  fi
done
command -v Xvfb >/dev/null || { echo "with-display: Xvfb is not installed (tools/setup.sh installs xvfb)" >&2; exit 127; }

work=$(mktemp -d /tmp/with-display.XXXXXX)
xvfb=""
finish() {
  # This prefix's server only: its programs are the command's.
  "$WINE_SERVER" -k </dev/null >/dev/null 2>&1 || true
  [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb picks a free display and writes its number.
Xvfb -displayfd 3 -screen 0 "${WITH_DISPLAY_SCREEN:-800x480x24}" -nolisten tcp 3>"$work/display" \
  </dev/null >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "with-display: Xvfb did not start:" >&2; sed 's/^/  /' "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "with-display: Xvfb named no display within 10 s" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

# A prefix made once, with the display up; captions drawn by Wine.
WINE_INIT_ONLY=1 "$root/tools/wine-run.sh"
if [ ! -f "$WINEPREFIX/.decorated-n" ]; then
  WINE_RUN_TIMEOUT=60 "$root/tools/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f \
    </dev/null >/dev/null
  touch "$WINEPREFIX/.decorated-n"
fi
# Unmanaged windows: with no window manager to answer, hiding or destroying a managed window
# waits about 2 s for a state change that never comes.
if [ ! -f "$WINEPREFIX/.managed-n" ]; then
  WINE_RUN_TIMEOUT=60 "$root/tools/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    </dev/null >/dev/null
  touch "$WINEPREFIX/.managed-n"
fi

rc=0
"$@" || rc=$?
exit "$rc"
