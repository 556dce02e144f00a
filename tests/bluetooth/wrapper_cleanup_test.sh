#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that run_with_mock_bluez.sh leaves no process and no folder behind however the program it
# runs ends: failing, hanging past the wrapper's time limit, or still running when the wrapper is
# told to stop (SIGTERM) or is killed outright (SIGKILL, as CTest does on its timeout). Each case
# records every process below the wrapper while the program runs, then waits a bounded time for
# all of them to end.
#
#   wrapper_cleanup_test.sh WRAPPER TEMPLATE
set -u

wrapper=$1
template=$2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-wrapper-test.XXXXXX") || exit 1
recorded=
failures=0

# Whatever happens here, nothing recorded outlives the test.
finish() {
  for pid in $recorded; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 130' INT TERM HUP

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Every process below $1. Read from /proc, so that the test needs no procps.
descendants() {
  cat /proc/[0-9]*/status 2>/dev/null | awk -v root="$1" '
    $1 == "Pid:" { pid = $2 }
    $1 == "PPid:" { parent[pid] = $2 }
    END {
      for (pid in parent) {
        up = parent[pid]
        while (up != root && (up in parent)) up = parent[up]
        if (up == root) print pid
      }
    }'
}

# Those of the given processes that still run; a zombie waiting for init to reap it has ended.
still_running() {
  for pid; do
    state=$(sed -n 's/^State:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null)
    case "$state" in "" | Z*) ;; *) echo "$pid" ;; esac
  done
}

# until_true SECONDS COMMAND...: polls COMMAND every 100 ms until it succeeds or time runs out.
until_true() {
  tries=$(($1 * 10))
  shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# The program the wrapper runs: reports itself ready, waits (bounded) until the test has recorded
# the processes, then does what its last argument says.
program='touch "$1"
tries=600
while [ ! -e "$2" ] && [ "$tries" -gt 0 ]; do sleep 0.05; tries=$((tries - 1)); done
eval "$3"'

# start_case NAME ACTION [WRAPPER OPTIONS]: starts the wrapper in the background (wrapper_pid)
# and records the processes below it (below) while the program runs.
start_case() {
  case_dir="$scratch/$1"
  mkdir -p "$case_dir/tmp"
  TMPDIR="$case_dir/tmp" sh "$wrapper" ${3:-} "$template" \
    sh -c "$program" program "$case_dir/ready" "$case_dir/go" "$2" >"$case_dir/output" 2>&1 &
  wrapper_pid=$!
  if ! until_true 40 test -e "$case_dir/ready"; then
    fail "$1: the program did not start"
    cat "$case_dir/output" >&2
    return 1
  fi
  below=$(descendants "$wrapper_pid")
  recorded="$recorded $below"
  touch "$case_dir/go"
  # The bus daemon, the stand-in and the program at least.
  [ "$(echo "$below" | wc -w)" -ge 3 ] || fail "$1: expected the daemon, the stand-in and the program, saw: $below"
}

wrapper_ended() { [ -z "$(still_running "$wrapper_pid")" ]; }
nothing_left() { [ -z "$(still_running $below)" ]; }

# check_case NAME SECONDS: the wrapper ends within SECONDS and nothing it started outlives it.
check_case() {
  if ! until_true "$2" wrapper_ended; then
    fail "$1: the wrapper did not end within $2 s"
    kill -KILL "$wrapper_pid" 2>/dev/null
  fi
  wait "$wrapper_pid" 2>/dev/null
  wrapper_status=$?
  until_true 5 nothing_left || fail "$1: still running after the wrapper ended: $(still_running $below | tr "\n" " ")"
}

folder_removed() {
  [ -z "$(ls -A "$case_dir/tmp")" ] || fail "$1: left behind: $(ls -A "$case_dir/tmp")"
}

# A failing program: its status comes through, and everything is cleaned up.
if start_case failing 'exit 3'; then
  check_case failing 20
  [ "$wrapper_status" -eq 3 ] || fail "failing: status $wrapper_status, expected 3"
  folder_removed failing
fi

# A program that hangs past the wrapper's time limit is stopped by the wrapper itself.
if start_case hanging 'exec sleep 300' "--time-limit 8"; then
  check_case hanging 20
  [ "$wrapper_status" -ne 0 ] || fail "hanging: reported success"
  grep -q "did not end within" "$case_dir/output" || fail "hanging: no word of the stopped program"
  folder_removed hanging
fi

# Told to stop while the program hangs, the wrapper stops it at once and cleans up.
if start_case terminated 'exec sleep 300'; then
  kill -TERM "$wrapper_pid"
  check_case terminated 15
  folder_removed terminated
fi

# Killed outright, the wrapper cannot clean up its folder, but nothing it started may run on.
if start_case killed 'exec sleep 300'; then
  kill -KILL "$wrapper_pid"
  check_case killed 15
fi

[ "$failures" -eq 0 ] && echo "all wrapper cases passed"
[ "$failures" -eq 0 ]
