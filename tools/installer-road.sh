#!/usr/bin/env bash
# The installer road, the end of tools/run.sh: the packed bootstrapper in a Wine prefix of its
# own (for each run a new copy of a clean one), on a display of its own. Its wizard's first page
# is pictured and cancelled; then it installs silently, the installed settings utility is started
# from its start-menu shortcut and pictured, and the product is repaired and removed silently.
# After each run the road program prints the exit code and what is on the system. Where this
# machine runs no 32-bit code, all of it runs in one boot of the emulated 32-bit runner.
#   tools/installer-road.sh [SETUP [PRODUCT_CODE]]
set -euo pipefail
given_setup=${1:+$(realpath -m "$1")}
cd "$(dirname "$0")/.."

# Every path of the road, here only. The shipped bootstrapper and settings utility are 32-bit:
# where this machine runs no 32-bit code, the whole road runs in the emulated 32-bit runner.
shipped_setup=build/win64/bin/product/KestrovaSetup.exe
. tools/wine-find.sh
wine_find installer-road
setup=${given_setup:-$shipped_setup}
product_code=${2:-$(sed -n 's/^perivox_product_package(product "\({[0-9A-Fa-f-]*}\)".*/\1/p' \
  installer/product_package/product.cmake)}
road_program=build/win64/bin/installer_road.exe
out=build/road  # the prefix, the pictures and what the install step found
template=build/road-prefix  # the clean prefix each run's prefix is copied from
export WINEPREFIX=$PWD/$out/wineprefix WITH_DISPLAY_SCREEN=1024x768x24
# The product's shortcuts stay in the prefix: no menu entries or desktop files on this machine.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

. tools/steps.sh
command_name=installer-road.sh
windows_path() { printf 'Z:%s' "$(realpath "$1")" | tr / '\\'; }

if [ -z "${INSTALLER_ROAD_ON_DISPLAY:-}" ]; then
  for f in "$setup" "$road_program"; do
    [ -f "$f" ] || { echo "installer-road: $f is missing (build the win64 tree first)" >&2; exit 1; }
  done
  [ -n "$product_code" ] || { echo "installer-road: no product code in installer/product_package/product.cmake; give it as the second argument" >&2; exit 1; }
  command -v import >/dev/null || { echo "installer-road: imagemagick's import is missing (tools/setup.sh installs it)" >&2; exit 127; }
  wine_32bit_mode
  case $WINE_32BIT_MODE in
    native) ;;
    emulated)
      echo "32-bit programs do not run natively here ($WINE_32BIT_REASON): the road runs in the emulated 32-bit runner"
      started=$SECONDS
      with=(--with build/win64)
      case $setup in "$PWD"/build/win64/*) ;; /*) with+=(--with "$setup") ;; esac
      rm -rf "$out"
      rc=0
      tools/runner32.sh run --name road --timeout 600 "${with[@]}" --back "$out" -- \
        bash tools/installer-road.sh "$setup" "$product_code" || rc=$?
      [ "$rc" -eq 0 ] || exit "$rc"
      echo "installer road, emulated: $((SECONDS - started)) s with the guest's boot"
      exit 0
      ;;
    *) echo "installer-road: the bootstrapper and the settings utility are 32-bit, and $WINE_32BIT_REASON" >&2; exit 1 ;;
  esac
  started=$SECONDS
  # Booting a prefix takes Wine 20 s and more on a busy machine: one is booted and readied for
  # windows once (again when Wine changes), never used, and each run gets a copy of it.
  wine_version=$("$WINE64" --version)
  if [ ! -f "$template/system.reg" ] || [ "$(cat "$template.version" 2>/dev/null)" != "$wine_version" ]; then
    echo "booting the road's clean prefix $template once"
    rm -rf "$template" "$template.version"
    WINEPREFIX=$PWD/$template bash tools/with-display.sh true
    WINEPREFIX=$PWD/$template "$WINE_SERVER" -w
    printf '%s\n' "$wine_version" >"$template.version"
  fi
  # A server left by an interrupted run must not serve the new prefix's folder.
  [ ! -d "$WINEPREFIX" ] || tools/wine-server.sh stop
  rm -rf "$out"
  mkdir -p "$out"
  cp -a "$template" "$WINEPREFIX"
  echo "setup $setup, product $product_code, prefix $WINEPREFIX (a copy of $template)"
  # One server for the whole road (the display's script ends it): each cold start costs seconds.
  "$WINE_SERVER" -p60
  INSTALLER_ROAD_ON_DISPLAY=1 bash tools/with-display.sh bash "$PWD/tools/installer-road.sh" "$setup" "$product_code"
  echo "installer road: $((SECONDS - started)) s in all, pictures in $out:"
  ls -l "$out"/*.png | sed 's/^/  /'
  exit 0
fi

# On the display: a picture is asked for by NAME.ready (the window's x y w h) and answered
# by NAME.done.
serve_pictures() {
  local ready x y w h
  while :; do
    for ready in "$out"/*.ready; do
      [ -e "$ready" ] || continue
      read -r x y w h <"$ready"
      import -window root -crop "${w}x${h}+${x}+${y}" +repage "${ready%.ready}.png" ||
        echo "installer-road: no picture of $ready" >&2
      mv "$ready" "${ready%.ready}.done"
    done
    sleep 0.1
  done
}
serve_pictures &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT

step "start wine" tools/wine-server.sh start
args=("$(windows_path "$setup")" "$product_code" "$(windows_path "$out")")
# The watchdog's minute is stretched like every other limit where the road runs emulated.
road() { WINE_RUN_TIMEOUT=$((60 * ${KESTROVA_TIME_FACTOR:-1})) tools/wine-run.sh "$road_program" "$1" "${args[@]}"; }
step "setup wizard: the first page pictured, cancelled" road wizard
step "silent install" road install
step "settings utility from the start-menu shortcut" road settings
step "silent repair" road repair
step "silent remove" road remove
