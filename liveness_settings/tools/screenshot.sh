#!/usr/bin/env bash
# Regenerates liveness_settings/doc/ondralt_dialog.png: Ondralt's dialog under Wine on a
# display of its own, the scanner simulated with its default threshold 0.35 and an empty
# settings key, the system's hyperlink colour at Windows' default blue, cut to the dialog.
#   liveness_settings/tools/screenshot.sh [WIN64_BUILD_TREE]   (default build/win64)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(cd "${1:-$root/build/win64}" && pwd)
bin=$tree/bin
for f in Ondralt.exe Brivane.dll ondralt_driver.exe; do
  [ -f "$bin/$f" ] || { echo "screenshot: $bin/$f is missing (build the win64 tree first)" >&2; exit 1; }
done
command -v import >/dev/null || { echo "screenshot: imagemagick's import is missing (tools/setup.sh installs it)" >&2; exit 127; }
out=$root/liveness_settings/doc/ondralt_dialog.png
export WINEPREFIX=$tree/wineprefix-display

inner=$(mktemp /tmp/ondralt-shot.XXXXXX.sh)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<INNER
set -euo pipefail
cd "$bin"
printf 'mqrv=0.35\n' >ondralt_shot_sim.txt
# Wine's light theme makes the hyperlink colour grey; the picture shows Windows' own blue.
"$root/tools/wine-run.sh" reg add 'HKCU\\Control Panel\\Colors' /v HotTrackingColor /d '0 102 204' /f >/dev/null
"$root/tools/wine-run.sh" reg delete 'HKLM\\SOFTWARE\\Kestrova\\WinBio' /reg:64 /f >/dev/null 2>&1 || true
BRIVANE_SIM_CONFIG='$(printf '%s' "Z:$bin/ondralt_shot_sim.txt" | tr / '\\')' "$root/tools/wine-run.sh" Ondralt.exe &
program=\$!
read -r x y w h < <(WINE_RUN_TIMEOUT=30 "$root/tools/wine-run.sh" ondralt_driver.exe wait | tr -d '\r')
import -window root -crop "\${w}x\${h}+\${x}+\${y}" +repage "$out"
WINE_RUN_TIMEOUT=30 "$root/tools/wine-run.sh" ondralt_driver.exe escape
wait "\$program"
rm -f ondralt_shot_sim.txt
INNER
bash "$root/tools/with-display.sh" bash "$inner"
echo "screenshot: wrote $out"
