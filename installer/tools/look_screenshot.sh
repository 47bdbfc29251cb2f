#!/usr/bin/env bash
# Takes the screenshot of the installation progress window on a background picture (the page
# look) for the README: the window test program holds the window while imagemagick's
# `import` grabs the display.
#   installer/tools/look_screenshot.sh [BUILD_DIR] [OUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/win64}" && pwd)
out="${2:-$root/installer/doc/page_look.png}"
program="$build/bin/page_look_window_tests.exe"
[ -f "$program" ] || { echo "look_screenshot: build page_look_window_tests in $build first" >&2; exit 1; }
command -v import >/dev/null || { echo "look_screenshot: imagemagick's import is missing (tools/setup.sh)" >&2; exit 1; }
export WINEPREFIX="$build/wineprefix-display"
shot=$(mktemp /tmp/look-shot.XXXXXX.png)
WITH_DISPLAY_SCREEN=800x560x24 bash "$root/tools/with-display.sh" bash -c '
  LOOK_HOLD_MS=6000 "$1" "$2" --gtest_filter=ProgressLookShot.* >/dev/null &
  sleep 4
  import -window root "$3"
  wait' _ "$root/tools/wine-run.sh" "$program" "$shot"
mkdir -p "$(dirname "$out")"
# The window and a margin around it.
convert "$shot" -crop 760x530+0+0 +repage "$out"
rm -f "$shot"
echo "look_screenshot: $out"
