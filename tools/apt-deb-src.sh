#!/usr/bin/env bash
# Enables Debian's source packages beside its binary ones, in both layouts of apt's sources:
# deb822 files (sources.list.d/*.sources) get deb-src added to their Types lines; classic files
# (sources.list, sources.list.d/*.list) without any deb-src line get one after each deb line.
# Prints each file it changed. The folder defaults to /etc/apt.
set -euo pipefail
etc=${1:-/etc/apt}
shopt -s nullglob

for f in "$etc"/sources.list.d/*.sources; do
  if grep -Eq '^Types:([[:space:]]+[a-z-]+)*[[:space:]]+deb([[:space:]]|$)' "$f" &&
     grep -E '^Types:' "$f" | grep -Evq '[[:space:]]deb-src([[:space:]]|$)'; then
    sed -E -i '/^Types:/{/[[:space:]]deb-src([[:space:]]|$)/!{/[[:space:]]deb([[:space:]]|$)/s/[[:space:]]*$/ deb-src/}}' "$f"
    echo "$f"
  fi
done

for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  grep -Eq '^[[:space:]]*deb-src[[:space:]]' "$f" && continue
  grep -Eq '^[[:space:]]*deb[[:space:]]' "$f" || continue
  sed -E -i 's/^([[:space:]]*)deb([[:space:]].*)$/&\n\1deb-src\2/' "$f"
  echo "$f"
done
