#!/usr/bin/env bash
# Tests of tools/apt-deb-src.sh on a made-up apt folder in both layouts: every binary entry gets
# its source entry once, entries that have one are left alone, a second run changes nothing.
set -euo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/apt-deb-src.sh
etc=$(mktemp -d)
trap 'rm -rf "$etc"' EXIT
mkdir "$etc/sources.list.d"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cat >"$etc/sources.list" <<'X'
# deb http://commented.example/ bookworm main
deb http://deb.example/debian bookworm main
deb [signed-by=/k.gpg] http://deb.example/debian-security bookworm-security main
X
cat >"$etc/sources.list.d/debian.sources" <<'X'
Types: deb
URIs: http://deb.example/debian
Suites: bookworm bookworm-updates
Components: main

Types: deb deb-src
URIs: http://other.example/
Suites: bookworm
Components: main
X
cat >"$etc/sources.list.d/has-src.list" <<'X'
deb http://a.example/ bookworm main
deb-src http://a.example/ bookworm main
X
cp "$etc/sources.list.d/has-src.list" "$etc/has-src.before"

changed=$(bash "$script" "$etc")
[ "$(printf '%s\n' "$changed" | sort)" = "$(printf '%s\n' "$etc/sources.list" "$etc/sources.list.d/debian.sources" | sort)" ] ||
  fail "changed files: $changed"

expected_list='# deb http://commented.example/ bookworm main
deb http://deb.example/debian bookworm main
deb-src http://deb.example/debian bookworm main
deb [signed-by=/k.gpg] http://deb.example/debian-security bookworm-security main
deb-src [signed-by=/k.gpg] http://deb.example/debian-security bookworm-security main'
[ "$(cat "$etc/sources.list")" = "$expected_list" ] || fail "sources.list became: $(cat "$etc/sources.list")"
[ "$(grep -c '^Types: deb deb-src$' "$etc/sources.list.d/debian.sources")" -eq 2 ] ||
  fail "debian.sources became: $(cat "$etc/sources.list.d/debian.sources")"
cmp -s "$etc/has-src.before" "$etc/sources.list.d/has-src.list" || fail "a file with source entries was changed"

again=$(bash "$script" "$etc")
[ -z "$again" ] || fail "a second run changed $again"

[ "$failures" -eq 0 ] || exit 1
echo "ok"
