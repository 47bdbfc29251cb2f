#!/usr/bin/env bash
# Tests of tools/wine-run.sh.
#   watchdog PROBE   (WINEPREFIX set, server kept) statuses and stdin come through; a hung program,
#                    and the child it started, are ended with a clear message
#   prefix           a prefix that cannot be made fails with the reason, running nothing; one
#                    made from a template is a copy of it
#   bits             whether 32-bit programs run is decided by trying a probe under the 32-bit
#                    loader, once; a 32-bit program (or a 64-bit one that needs them) where
#                    none can run is skipped (77) with the reason, before any prefix is made
set -euo pipefail
run=$(cd "$(dirname "$0")/.." && pwd)/wine-run.sh
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs wine-run.sh with the given environment assignments and arguments; sets rc and out
# (stdout and stderr together).
capture() {
  rc=0
  out=$(env "$@" "$run" "${args[@]}" 2>&1 </dev/null) || rc=$?
}

expect() {  # what, expected status, text the output must hold
  if [ "$rc" -ne "$2" ]; then fail "$1: exit $rc, expected $2; output: $out"; return; fi
  if [ -n "$3" ] && [[ "$out" != *"$3"* ]]; then fail "$1: no '$3' in: $out"; fi
}

# Live (not zombie) processes running the probe, named by its Linux or its Windows path (a
# Windows child carries the latter).
probes_alive() {
  local windows="Z:${probe//\//\\}"
  ps -eo stat=,args= | LINUX_PATH=$probe WINDOWS_PATH=$windows awk '
    $1 !~ /^Z/ { sub(/^[^ ]+ +/, "")
                 if (index($0, ENVIRON["LINUX_PATH"]) == 1 || index($0, ENVIRON["WINDOWS_PATH"]) == 1) n++ }
    END { print n + 0 }'
}

case "${1:-}" in
  watchdog)
    probe=$(readlink -f "$2")
    args=("$probe" exit 7); capture WINE_RUN_TIMEOUT=60
    expect "exit status" 7 ""

    rc=0; out=$(printf 'through stdin\n' | WINE_RUN_TIMEOUT=60 "$run" "$probe" echo 2>&1) || rc=$?
    expect "stdin" 0 "through stdin"

    for mode in hang hang-with-child; do
      # Long enough for Wine to start the probe on a loaded machine.
      args=("$probe" "$mode"); capture WINE_RUN_TIMEOUT=10
      expect "$mode" 124 "wine-run: $(basename "$probe") did not finish within 10 s; ended it"
      [[ "$out" == *hanging* ]] || fail "$mode: the probe never ran: $out"
      # The group's members get the signal together; give the orphaned child a moment to go.
      for _ in $(seq 50); do [ "$(probes_alive)" -eq 0 ] && break; sleep 0.2; done
      [ "$(probes_alive)" -eq 0 ] || { fail "$mode: a probe survived the watchdog"; ps -eo pid,stat,args | grep -F "$(basename "$probe")" >&2 || true; }
    done
    ;;
  prefix)
    work=$(mktemp -d "$PWD/prefix-test.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    touch "$work/file"
    mkdir "$work/foreign"
    cases=(
      "$work/file/prefix|cannot make $work/file"
      "$work/file|exists and is not a folder"
    )
    # Wine refuses a prefix that another user owns; only root can hand one over.
    if [ "$(id -u)" -eq 0 ]; then
      chown nobody "$work/foreign"
      cases+=("$work/foreign|is not owned by you")
    fi
    for c in "${cases[@]}"; do
      prefix=${c%%|*}
      args=(cmd /c echo the-program-ran); capture WINEPREFIX="$prefix"
      expect "prefix $prefix" 1 "${c#*|}"
      [[ "$out" == *"wine-run: "* ]] || fail "prefix $prefix: the reason does not say who gave it: $out"
      [[ "$out" != *the-program-ran* ]] || fail "prefix $prefix: the program ran anyway"
    done
    # With a template (the emulated runner's guest), a missing or half-made prefix is a copy of
    # it, and no wineboot runs.
    mkdir -p "$work/template/drive_c" "$work/half"
    echo template >"$work/template/system.reg"
    echo left >"$work/half/user.reg"
    for prefix in "$work/new" "$work/half"; do
      args=(); capture WINEPREFIX="$prefix" KESTROVA_PREFIX_TEMPLATE="$work/template" WINE_INIT_ONLY=1
      expect "from the template, $prefix" 0 ""
      [ "$(cat "$prefix/system.reg" 2>/dev/null)" = template ] && [ -d "$prefix/drive_c" ] ||
        fail "from the template, $prefix: not a copy of it: $(ls -A "$prefix" 2>&1)"
      [ ! -e "$prefix/user.reg" ] || fail "from the template, $prefix: what a failed boot left stayed"
      [ ! -e "$prefix.boot.log" ] || fail "from the template, $prefix: wineboot ran"
    done
    ;;
  bits)
    work=$(mktemp -d "$PWD/bits-test.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    # The headers alone: MZ, the offset of the PE header at 0x3C, PE\0\0 and the machine.
    for machine in 014c 8664; do
      { printf 'MZ'; head -c 58 /dev/zero; printf '\x40\x00\x00\x00'; printf 'PE\0\0';
        printf "\\x${machine:2:2}\\x${machine:0:2}"; head -c 64 /dev/zero; } >"$work/p$machine.exe"
    done
    # Loaders standing in for Wine's 32-bit one: one that runs the probe, one the kernel will
    # not start (no interpreter line: the shell gets it, as with an i386 program here), one that
    # fails, one that hangs. Each case has a verdict cache of its own.
    printf '#!/bin/sh\necho x >>"%s/ran"\necho "32-bit probe ran, pointers of 4 bytes"\n' "$work" >"$work/runs"
    printf '(((\n' >"$work/refused"
    printf '#!/bin/sh\necho "no such thing" >&2\nexit 3\n' >"$work/fails"
    printf '#!/bin/sh\nexec sleep 60\n' >"$work/hangs"
    chmod +x "$work/runs" "$work/refused" "$work/fails" "$work/hangs"
    touch "$work/file"
    n=0
    try() {  # LOADER PROGRAM EXTRA_ENV...: wine-run.sh with that loader and a new cache
      local loader=$1 program=$2
      shift 2
      n=$((n + 1))
      args=("$work/$program"); capture WINEPREFIX="$work/prefix" KESTROVA_CACHE="$work/cache$n" \
        WINE_32BIT_LOADER="$work/$loader" WINE_32BIT_PROBE_TIMEOUT=3 "$@"
    }
    cases=(
      "refused|p014c.exe|77|this machine's kernel runs no 32-bit program"
      "fails|p014c.exe|77|Wine's 32-bit loader did not run a 32-bit program (exit 3: no such thing)"
      "hangs|p014c.exe|77|a 32-bit program did not finish within 3 s"
      "refused|p8664.exe KESTROVA_NEEDS_32BIT=1|77|wine-run: skipped p8664.exe: this machine's kernel"
    )
    for c in "${cases[@]}"; do
      IFS='|' read -r loader program status text <<<"$c"
      # shellcheck disable=SC2086 # the program and its environment
      try "$loader" $program
      expect "$loader $program" "$status" "$text"
      [[ "$out" == *"the emulated 32-bit runner cannot run: its image is not built"* ]] ||
        fail "$loader $program: the runner's absence is not told: $out"
      [ ! -e "$work/prefix" ] || fail "$loader $program: a prefix was made"
    done
    # Where the probe runs, a 32-bit program goes on (to the prefix, here impossible), and the
    # verdict is kept: the probe ran once for two programs.
    rm -f "$work/ran"
    n=$((n + 1))
    args=("$work/p014c.exe"); capture WINEPREFIX="$work/file" KESTROVA_CACHE="$work/cache$n" WINE_32BIT_LOADER="$work/runs"
    expect "native, first" 1 "exists and is not a folder"
    args=("$work/p014c.exe"); capture WINEPREFIX="$work/file" KESTROVA_CACHE="$work/cache$n" WINE_32BIT_LOADER="$work/runs"
    expect "native" 1 "exists and is not a folder"
    [ "$(wc -l <"$work/ran" 2>/dev/null)" = 1 ] || fail "the probe ran $(wc -l <"$work/ran" 2>/dev/null) times, not once"
    # Where the runner can take them, the message says so; a 64-bit program is not skipped.
    args=("$work/p014c.exe"); capture WINEPREFIX="$work/prefix" KESTROVA_32BIT=emulated KESTROVA_32BIT_REASON="no 32-bit here"
    expect "emulated" 77 "skipped p014c.exe: no 32-bit here; tools/test.sh runs them in the emulated 32-bit runner"
    args=("$work/p8664.exe"); capture WINEPREFIX="$work/file" KESTROVA_32BIT=none KESTROVA_32BIT_REASON="none here"
    expect "64-bit" 1 "exists and is not a folder"
    ;;
  *) echo "usage: $0 watchdog PROBE | prefix | bits" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "ok"
