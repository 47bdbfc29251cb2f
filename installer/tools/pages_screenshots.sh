#!/usr/bin/env bash
# Regenerates installer/doc/*.png: each wizard page and tab of the custom dialog as the page
# tests show them under Wine, on a display of its own.
#   installer/tools/pages_screenshots.sh [WIN64_BUILD_TREE]   (default build/win64)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(cd "${1:-$root/build/win64}" && pwd)
test_exe=$tree/bin/pages_window_tests.exe
[ -f "$test_exe" ] || { echo "pages_screenshots: $test_exe is missing (build the win64 tree first)" >&2; exit 1; }
command -v import >/dev/null || { echo "pages_screenshots: imagemagick's import is missing" >&2; exit 127; }
shots=$(mktemp -d /tmp/pages-shots.XXXXXX)
trap 'rm -rf "$shots"' EXIT
export WINEPREFIX=$tree/wineprefix-display WITH_DISPLAY_SCREEN=1024x768x24
inner=$(mktemp /tmp/pages-shots.XXXXXX.sh)
trap 'rm -rf "$shots" "$inner"' EXIT
cat >"$inner" <<INNER
set -euo pipefail
PAGES_SHOT_DIR='$(printf '%s' "Z:$shots" | tr / '\\')' "$root/tools/wine-run.sh" "$test_exe" --gtest_color=no >/dev/null &
program=\$!
# Each page says where it stands and waits until its picture is taken.
while kill -0 "\$program" 2>/dev/null; do
  for ready in "$shots"/*.ready; do
    [ -e "\$ready" ] || continue
    read -r x y w h <"\$ready"
    import -window root -crop "\${w}x\${h}+\${x}+\${y}" +repage "\${ready%.ready}.png"
    mv "\$ready" "\${ready%.ready}.done"
  done
  sleep 0.1
done
wait "\$program"
INNER
bash "$root/tools/with-display.sh" bash "$inner"
cp "$shots"/*.png "$root/installer/doc/"
echo "pages_screenshots: wrote $(ls "$shots"/*.png | wc -l) pictures into installer/doc"
