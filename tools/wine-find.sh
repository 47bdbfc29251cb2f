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

# How this machine runs 32-bit Windows programs, in WINE_32BIT_MODE: "native" where Wine's
# 32-bit loader runs them, "emulated" where only the emulated 32-bit runner (tools/runner32.sh)
# can, "none" where neither can; WINE_32BIT_REASON says why they do not run natively (and, for
# none, why the runner cannot either). Call wine_find first.
#
# Decided by trying: a tiny 32-bit program of ours under the 32-bit loader, within a time limit.
# A kernel may refuse every 32-bit program, and a binfmt entry can start the loader that then
# fails. The verdict is kept per machine, keyed on the kernel, Wine and the binfmt entries.
# KESTROVA_32BIT sets the mode outright (the runner's guest says native), KESTROVA_32BIT_REASON
# its reason; WINE_32BIT_LOADER stands in for the loader (the harness's tests).
wine_32bit_mode() {
  WINE_32BIT_REASON=${KESTROVA_32BIT_REASON:-}
  if [ -n "${KESTROVA_32BIT:-}" ]; then
    WINE_32BIT_MODE=$KESTROVA_32BIT
    return 0
  fi
  WINE_32BIT_REASON=$(wine_32bit_native_refusal)
  if [ -z "$WINE_32BIT_REASON" ]; then
    WINE_32BIT_MODE=native
    return 0
  fi
  local runner
  if runner=$("$(dirname "${BASH_SOURCE[0]}")/runner32.sh" status); then
    WINE_32BIT_MODE=emulated
  else
    WINE_32BIT_MODE=none
    WINE_32BIT_REASON="$WINE_32BIT_REASON, and the emulated 32-bit runner cannot run: $runner"
  fi
}

# Why Wine's 32-bit loader does not run a 32-bit program here; nothing when it does.
wine_32bit_native_refusal() {
  local loader=${WINE_32BIT_LOADER:-${WINE32:-}} cache probe key verdict here
  [ -n "$loader" ] || { echo "wine32 is not installed (tools/setup.sh installs wine32:i386)"; return 0; }
  here=$(dirname "${BASH_SOURCE[0]}")
  cache=${KESTROVA_CACHE:-/var/cache/kestrova}
  mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || cache=${TMPDIR:-/tmp}/kestrova-$(id -u)
  mkdir -p "$cache"
  probe=$cache/probe32-$(sha256sum <"$here/runner32/probe32.c" | cut -c1-12).exe
  key=$({ uname -srvm; printf '%s\n' "$loader"; stat -L -c '%s %Y' "$loader" 2>/dev/null
          ls /proc/sys/fs/binfmt_misc 2>/dev/null; basename "$probe"; } | sha256sum | cut -c1-16)
  verdict=$cache/wine32-native-$key
  (
    exec 6>"$cache/wine32-native.lock"
    flock -w 600 6 || { echo "another run held $cache/wine32-native.lock for 600 s while trying the 32-bit probe"; exit 0; }
    if [ ! -f "$verdict" ]; then
      wine_32bit_try "$loader" "$probe" "$here/runner32/probe32.c" >"$verdict.part" && mv "$verdict.part" "$verdict"
    fi
    cat "$verdict" 2>/dev/null || echo "the verdict of the 32-bit probe could not be kept in $cache"
  )
}

# LOADER PROBE SOURCE: runs the probe (built from SOURCE when missing) under LOADER in a prefix
# of its own; prints why it did not run, nothing when it did.
wine_32bit_try() {
  local loader=$1 probe=$2 source=$3 limit=${WINE_32BIT_PROBE_TIMEOUT:-120} work out rc=0
  if [ ! -f "$probe" ]; then
    if ! command -v i686-w64-mingw32-gcc >/dev/null; then
      echo "there is no i686 MinGW compiler to build the 32-bit probe (tools/setup.sh installs it)"
      return 0
    fi
    i686-w64-mingw32-gcc -O2 -s -o "$probe.tmp.$$" "$source" && mv "$probe.tmp.$$" "$probe" ||
      { echo "the 32-bit probe could not be built"; return 0; }
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/wine32-probe.XXXXXX")
  out=$(WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        timeout -k 5 "$limit" "$loader" "$probe" </dev/null 2>"$work/stderr") || rc=$?
  [ -z "${WINE_SERVER:-}" ] || [ ! -d "$work/prefix" ] ||
    WINEPREFIX=$work/prefix timeout 20 "$WINE_SERVER" -k >/dev/null 2>&1 || true
  if [[ "$out" == *"32-bit probe ran, pointers of 4 bytes"* ]] && [ "$rc" -eq 0 ]; then
    :
  elif [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    echo "a 32-bit program did not finish within $limit s under Wine's 32-bit loader"
  elif grep -qiE 'exec format error|syntax error|cannot execute' "$work/stderr"; then
    echo "this machine's kernel runs no 32-bit program (Wine's 32-bit loader does not start)"
  else
    echo "Wine's 32-bit loader did not run a 32-bit program (exit $rc: $(tail -n 1 "$work/stderr" | tr -d '\r'))"
  fi
  rm -rf "$work"
}

# Where the 32-bit programs skipped here do run, for the skip's message.
wine_32bit_elsewhere() {
  [ "$WINE_32BIT_MODE" != emulated ] || echo "; tools/test.sh runs them in the emulated 32-bit runner (tools/runner32.sh)"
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
