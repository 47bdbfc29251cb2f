#!/usr/bin/env bash
# pack_setup.sh PROGRAM32 PACK_TOOL -- PACK_ARGUMENTS... [-- PACK_ARGUMENTS...]...
# Packs the shipped 32-bit Perivox once for each group of pack arguments, in the current folder,
# with its own pack mode: under Wine's 32-bit loader where this machine runs 32-bit code, else
# in one boot of the emulated 32-bit runner, which brings the packed programs back. Only where
# neither can run does the x64 pack tool run the same pack code on the 32-bit program, and it
# says so. WINEPREFIX and WINE_RUN_TIMEOUT are those of the packing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=$1 tool=$2
shift 2
[ "${1:-}" = "--" ] || { echo "usage: $0 PROGRAM32 PACK_TOOL -- PACK_ARGUMENTS... [-- PACK_ARGUMENTS...]..." >&2; exit 2; }
# shellcheck source=tools/wine-find.sh
. "$root/tools/wine-find.sh"
wine_find pack_setup || exit 127
wine_32bit_mode

# Runs "${runner[@]}" once for each group of the arguments (each group begins with --).
run_groups() {
  local group=() a
  for a in "$@" --; do
    if [ "$a" = "--" ]; then
      [ ${#group[@]} -eq 0 ] || "${runner[@]}" "${group[@]}"
      group=()
    else
      group+=("$a")
    fi
  done
}

case $WINE_32BIT_MODE in
  native)
    runner=("$root/tools/wine-run.sh" "$program")
    run_groups "$@"
    ;;
  emulated)
    # The packed programs named by each group's -out come back from the guest.
    backs=()
    previous=""
    groups=0
    for a in "$@"; do
      [ "$previous" != "-out" ] || backs+=(--back "$PWD/$a")
      [ "$a" != "--" ] || groups=$((groups + 1))
      previous=$a
    done
    echo "pack_setup: $WINE_32BIT_REASON: packing in the emulated 32-bit runner"
    exec "$root/tools/runner32.sh" run --name pack --timeout "$((groups * ${WINE_RUN_TIMEOUT:-300} + 60))" \
      --with "$(dirname "$program")" --with "$PWD" "${backs[@]}" \
      --env "WINEPREFIX=$WINEPREFIX" --env "WINE_RUN_TIMEOUT=${WINE_RUN_TIMEOUT:-300}" -- \
      bash "$root/installer/product_package/pack_setup.sh" "$program" "$tool" "$@"
    ;;
  *)
    echo "pack_setup: $WINE_32BIT_REASON: the 32-bit Perivox.exe is packed by $(basename "$tool") with the same pack code"
    runner=("$root/tools/wine-run.sh" "$tool" "Z:${program//\//\\}")
    run_groups "$@"
    ;;
esac
