#!/usr/bin/env bash
# Builds the fuzz tree (clang, libFuzzer, address and undefined-behaviour sanitizers), makes
# the seeds from the real captures (or synthetic images without them) and runs every fuzz
# target for SECONDS each (default 5). Corpora and findings stay in the build tree:
#   BUILD/fuzz/corpus/TARGET    inputs the fuzzer found worth keeping
#   BUILD/fuzz/findings/TARGET  crash-*, leak-*, timeout-*, oom-* inputs
#   BUILD/fuzz/logs/TARGET.log  the fuzzer's output
# One line per target; the exit status is 1 when any target found something, hung, or failed.
#
#   tools/fuzz.sh            # seconds per target, for the test command
#   tools/fuzz.sh 1200       # twenty minutes per target
#   FUZZ_TARGETS="fp_extract_fuzz" tools/fuzz.sh 60    # some targets only
#
# Environment: FUZZ_BUILD (default build/fuzz), FUZZ_JOBS (build parallelism, default 4),
# FUZZ_TARGETS (names, default all). To replay one input: BUILD/bin/TARGET FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-5}"
case "$seconds" in
  '' | *[!0-9]* | 0) echo "usage: tools/fuzz.sh [SECONDS > 0]" >&2; exit 2 ;;
esac
build="${FUZZ_BUILD:-build/fuzz}"
jobs="${FUZZ_JOBS:-4}"

# clang 14 and its libFuzzer runtime come with the rest of the tools.
if ! command -v clang++-14 >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
  echo "fuzz: clang-14 or libclang-rt-14-dev is missing; tools/setup.sh installs them" >&2
  exit 1
fi

echo "== fuzz: build $build"
mkdir -p "$build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset fuzz -B "$build" >"$build/fuzz-configure.log" 2>&1 || { cat "$build/fuzz-configure.log"; exit 1; }
fi
# One build at a time in a tree, when several runs share it.
flock "$build/.fuzz-build.lock" cmake --build "$build" --target kestrova_fuzz --parallel "$jobs" >"$build/fuzz-build.log" 2>&1 ||
  { tail -n 60 "$build/fuzz-build.log"; echo "fuzz: build failed ($build/fuzz-build.log)"; exit 1; }
grep -E "_fuzz_seeds: " "$build/fuzz-build.log" | sort -u || true

root="$build/fuzz"
list="$root/targets.txt"
[ -s "$list" ] || { echo "fuzz: no targets listed in $list"; exit 1; }
mkdir -p "$root/corpus" "$root/findings" "$root/logs"

failed=0
while read -r target max_len; do
  [ -n "$target" ] || continue
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $target "* ]]; then continue; fi
  corpus="$root/corpus/$target"
  findings="$root/findings/$target"
  log="$root/logs/$target.log"
  mkdir -p "$corpus" "$findings"
  # Findings of earlier runs stay in the tree; only this run's count.
  before=$(ls "$findings" | wc -l)
  status=0
  # libFuzzer stops itself after -max_total_time, counted once the corpus has been run; the
  # outer limit leaves room for a large corpus and catches a hang of the process itself.
  limit=$((2 * seconds + 300))
  timeout -k 10 "$limit" "$build/bin/$target" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$root/seeds/$target" \
    >"$log" 2>&1 || status=$?
  stats=$(awk '
    /^stat::number_of_executed_units:/ { execs = $2 }
    /^stat::average_exec_per_sec:/ { rate = $2 }
    /^#[0-9]+/ && / cov: / { for (i = 1; i <= NF; ++i) { if ($i == "cov:") cov = $(i + 1); if ($i == "ft:") ft = $(i + 1); if ($i == "corp:") corp = $(i + 1) } }
    END { printf "%s executions (%s/s), coverage %s edges, %s features, corpus %s", execs ? execs : "?", rate ? rate : "?", cov ? cov : "?", ft ? ft : "?", corp ? corp : "?" }
  ' "$log")
  after=$(ls "$findings" | wc -l)
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "fuzz $target: HUNG, stopped after $limit s; log $log"
    failed=1
  elif [ "$status" -ne 0 ] || [ "$after" -gt "$before" ]; then
    echo "fuzz $target: FOUND something (exit $status); $stats"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error:|fingerprint fuzz target:|vein_match_fuzz:|adapter fuzz target:|installer fuzz target:)" "$log" | head -n 5 | sed 's/^/  /'
    grep -E "Test unit written to" "$log" | sed 's/^.*Test unit written to /  input: /'
    echo "  log: $log; replay: $build/bin/$target INPUT"
    failed=1
  else
    echo "fuzz $target: $seconds s, $stats"
  fi
done <"$list"

if [ "$failed" -ne 0 ]; then
  echo "fuzz: FAILED"
  exit 1
fi
echo "fuzz: no findings"
