#!/usr/bin/env bash
# pack_setup.sh PROGRAM32 PACK_TOOL PACK_ARGUMENTS...: packs the shipped 32-bit Perivox with its
# own pack mode under Wine. Where this machine cannot run 32-bit code, the x64 pack tool runs
# the same pack code on the 32-bit program instead, and says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=$1 tool=$2
shift 2
# shellcheck source=tools/wine-find.sh
. "$root/tools/wine-find.sh"
wine_find pack_setup || exit 127
refusal=$(wine_32bit_refusal)
if [ -z "$refusal" ]; then
  exec "$root/tools/wine-run.sh" "$program" "$@"
fi
echo "pack_setup: $refusal: the 32-bit Perivox.exe is packed by $(basename "$tool") with the same pack code"
exec "$root/tools/wine-run.sh" "$tool" "Z:${program//\//\\}" "$@"
