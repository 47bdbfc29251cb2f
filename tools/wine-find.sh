# shellcheck shell=bash
# Sourced by the Wine wrappers: finds wine64 and its wineserver, or fails saying so.
# Sets WINE64 and WINE_SERVER, and WINE32 (the 32-bit loader, empty when wine32 is absent).
# Debian keeps them out of PATH, in its Wine library folder.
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
  WINE32=""
  [ ! -x "$dir/wine" ] || WINE32=$dir/wine
}

# Why this machine cannot run a 32-bit Windows program, or nothing when it can. wine32 alone is
# not enough: some kernels refuse every 32-bit Linux program, Wine's 32-bit loader among them.
# WINE_32BIT_PROBE names another 32-bit program to try (the harness's tests use /bin/false).
wine_32bit_refusal() {
  if [ -z "${WINE32:-}" ]; then
    echo "wine32 is not installed (tools/setup.sh installs wine32:i386)"
  elif ! "${WINE_32BIT_PROBE:-/lib/ld-linux.so.2}" --version >/dev/null 2>&1; then
    echo "this machine's kernel runs no 32-bit program (${WINE_32BIT_PROBE:-/lib/ld-linux.so.2} does not start)"
  fi
}

# The machine field of a PE file's header ("014c" i386, "8664" x86-64), empty for anything else.
pe_machine() {
  local at
  [ -f "$1" ] && [ "$(head -c 2 "$1" 2>/dev/null)" = "MZ" ] || return 0
  at=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$at" ] || return 0
  [ "$(od -An -c -j"$at" -N2 "$1" 2>/dev/null | tr -d ' ')" = "PE" ] || return 0
  od -An -tx2 -j$((at + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}
