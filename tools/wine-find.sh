# shellcheck shell=bash
# Sourced by the Wine wrappers: finds wine64 and its wineserver, or fails saying so.
# Sets WINE64 and WINE_SERVER. Debian keeps both out of PATH, in its Wine library folder.
wine_find() {
  local name=$1 dir
  WINE64=$(command -v wine64 || true)
  if [ -z "$WINE64" ]; then
    for dir in /usr/lib/wine /usr/lib64/wine; do
      [ -x "$dir/wine64" ] && { WINE64=$dir/wine64; break; }
    done
  fi
  if [ -z "$WINE64" ]; then
    echo "$name: wine64 not found in PATH, /usr/lib/wine or /usr/lib64/wine (tools/setup.sh installs Debian's wine64)" >&2
    return 1
  fi
  # The server that belongs to this wine64: beside it, else the one in PATH.
  dir=$(dirname "$(readlink -f "$WINE64")")
  WINE_SERVER=""
  for candidate in "$dir/wineserver" "$dir/wineserver64" "$(command -v wineserver || true)"; do
    [ -n "$candidate" ] && [ -x "$candidate" ] && { WINE_SERVER=$candidate; break; }
  done
  if [ -z "$WINE_SERVER" ]; then
    echo "$name: no wineserver beside $WINE64 nor in PATH" >&2
    return 1
  fi
}
