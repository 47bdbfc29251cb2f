#!/usr/bin/env bash
# Runs each benchmark of two builds back to back, old then new, on one pinned core, and prints
# the medians with the ratio old / new. Absolute times vary between machines of one kind far
# more than the ratio does, so both come from the same run.
#   tools/bench-compare.sh OLD_BIN_DIR NEW_BIN_DIR BENCH...
# BENCH names a benchmark program found in both folders. Each benchmark of the new program runs
# alone (--benchmark_filter), the old one's twin just before it, so a long program cannot drift
# between the two halves of a pair; one only the new program has is timed without a ratio.
# BENCH_CPU (default 7) is the core; BENCH_REPETITIONS (default 5).
set -euo pipefail
[[ $# -ge 3 ]] || { echo "usage: $0 OLD_BIN_DIR NEW_BIN_DIR BENCH..." >&2; exit 2; }
old_dir=$1 new_dir=$2
shift 2
cpu=${BENCH_CPU:-7}
reps=${BENCH_REPETITIONS:-5}
[[ $reps =~ ^[0-9]+$ && $reps -ge 2 ]] || { echo "bench-compare: BENCH_REPETITIONS must be 2 or more for a median" >&2; exit 2; }
command -v jq >/dev/null || { echo "bench-compare: needs jq" >&2; exit 1; }

# One benchmark's median as "real cpu unit", from Google Benchmark's JSON.
median() {
  local bin=$1 name=$2 out
  out=$(taskset -c "$cpu" "$bin" --benchmark_filter="^${name}\$" --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null) ||
    { echo "bench-compare: $bin failed on $name" >&2; return 1; }
  out=$(jq -r --arg n "${name}_median" \
    '.benchmarks[] | select(.name == $n and (.error_occurred | not)) | "\(.real_time) \(.cpu_time) \(.time_unit)"' <<<"$out")
  [[ -n $out ]] || { echo "bench-compare: no median of $name from $bin" >&2; return 1; }
  echo "$out"
}

echo "# $(date -u '+%F %H:%M UTC'), core $cpu, median of $reps, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
echo "# load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-45s %12s %12s %7s %12s %12s %7s %s\n' benchmark new_real old_real ratio new_cpu old_cpu ratio unit
for bench in "$@"; do
  new_bin=$new_dir/$bench old_bin=$old_dir/$bench
  [[ -x $new_bin ]] || { echo "bench-compare: no $new_bin" >&2; exit 1; }
  [[ -x $old_bin ]] || { echo "bench-compare: no $old_bin" >&2; exit 1; }
  old_names=$("$old_bin" --benchmark_list_tests)
  while read -r name; do
    if grep -qxF -- "$name" <<<"$old_names"; then
      o=$(median "$old_bin" "$name") && n=$(median "$new_bin" "$name") || exit 1
      read -r or oc ounit <<<"$o"
      read -r nr nc unit <<<"$n"
      [[ $ounit == "$unit" ]] || { echo "bench-compare: $name in $ounit and $unit" >&2; exit 1; }
      printf '%-45s %12.4g %12.4g %6.2fx %12.4g %12.4g %6.2fx %s\n' "$name" "$nr" "$or" \
        "$(jq -n "$or / $nr")" "$nc" "$oc" "$(jq -n "$oc / $nc")" "$unit"
    else
      n=$(median "$new_bin" "$name") || exit 1
      read -r nr nc unit <<<"$n"
      printf '%-45s %12.4g %12s %7s %12.4g %12s %7s %s\n' "$name" "$nr" - - "$nc" - - "$unit"
    fi
  done < <("$new_bin" --benchmark_list_tests)
done
echo "# load after: $(cut -d' ' -f1-3 /proc/loadavg)"
