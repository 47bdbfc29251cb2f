# shellcheck shell=bash
# Sourced by the two commands: each step is announced with an "== step" line, and a failing step
# is named, with its output, before the command stops.
#
#   step NAME COMMAND...        output shown as it comes
#   quiet_step NAME COMMAND...  output kept in build/logs/NAME.log, shown only if the step fails
command_name=$(basename "$0")

step_failed() {  # NAME STATUS [LOG]
  echo "$command_name: step '$1' failed (exit $2)${3:+; whole output in $3}" >&2
  exit "$2"
}

step() {
  local name=$1 rc=0
  shift
  echo "== $name"
  "$@" || rc=$?
  [ "$rc" -eq 0 ] || step_failed "$name" "$rc"
}

quiet_step() {
  local name=$1 rc=0 log
  shift
  log="build/logs/${name// /-}.log"
  echo "== $name"
  mkdir -p build/logs
  "$@" >"$log" 2>&1 </dev/null || rc=$?
  if [ "$rc" -ne 0 ]; then
    # Ninja starts each failed command with "FAILED:"; the first one is where to look.
    if grep -q '^FAILED: ' "$log"; then
      sed -n '/^FAILED: /,$p' "$log" | head -n 80 >&2
    else
      tail -n 40 "$log" >&2
    fi
    step_failed "$name" "$rc" "$log"
  fi
}
