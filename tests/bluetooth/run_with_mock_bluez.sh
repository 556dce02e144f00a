#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test program against a BlueZ stand-in: starts a private D-Bus daemon, points
# DBUS_SYSTEM_BUS_ADDRESS at it, starts our dbusmock template on it as org.bluez (unless
# --no-bluez: then the bus has no BlueZ at all), runs the program and tears everything down,
# whatever way the program ends. The exit status is the program's.
#
#   run_with_mock_bluez.sh [--no-bluez] [--time-limit SECONDS] TEMPLATE PROGRAM [ARGUMENTS...]
#
# --time-limit bounds the whole run: a program that would outlast it is stopped, so that a hung
# test is ended here, where the cleanup still runs. Give it less than the CTest timeout, since
# CTest ends a test with SIGKILL, which no trap survives. Every process started here carries a
# parent-death signal as well, so even a wrapper killed outright leaves none of them running.
set -u

with_bluez=1
time_limit=0
while :; do
  case "${1:-}" in
    --no-bluez) with_bluez=0; shift ;;
    --time-limit) time_limit=$2; shift 2 ;;
    *) break ;;
  esac
done
template=$1
shift
started=$(date +%s)

# Stopping a program that ignores SIGTERM: how long to wait before SIGKILL, and the part of the
# time limit kept back for it and for the cleanup.
kill_after_s=3
stop_reserve_s=5

# Prefix for every process started here: it is killed when this script dies.
tied="setpriv --pdeathsig KILL"

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-bluez.XXXXXX") || exit 1
daemon_pid=
mock_pid=
program_pid=

stop() {
  if [ -n "$1" ] && kill "$1" 2>/dev/null; then
    wait "$1" 2>/dev/null
  fi
}
cleanup() {
  stop "$program_pid"
  stop "$mock_pid"
  stop "$daemon_pid"
  rm -rf "$work"
}
trap cleanup EXIT
# The program runs in the background and is waited for, so these act at once, not when it ends.
trap 'exit 130' INT TERM HUP

# wait_for SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds or time runs out.
wait_for() {
  tries=$(($1 * 20))
  shift
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.05
  done
}

socket="$work/system_bus_socket"
$tied dbus-daemon --session --nofork --nopidfile --address="unix:path=$socket" >"$work/daemon.log" 2>&1 &
daemon_pid=$!
if ! wait_for 10 test -S "$socket"; then
  echo "run_with_mock_bluez: the private bus did not start" >&2
  cat "$work/daemon.log" >&2
  exit 1
fi

DBUS_SYSTEM_BUS_ADDRESS="unix:path=$socket"
export DBUS_SYSTEM_BUS_ADDRESS
unset DBUS_SESSION_BUS_ADDRESS

bluez_is_up() {
  dbus-send --bus="$DBUS_SYSTEM_BUS_ADDRESS" --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.bluez | grep -q 'boolean true'
}

if [ "$with_bluez" = 1 ]; then
  # No bytecode cache next to the template: the source tree is not the tests' to write in.
  PYTHONDONTWRITEBYTECODE=1 $tied /usr/bin/python3 -m dbusmock --system --template "$template" \
    >"$work/mock.log" 2>&1 &
  mock_pid=$!
  if ! wait_for 20 bluez_is_up; then
    echo "run_with_mock_bluez: the BlueZ stand-in did not start" >&2
    cat "$work/mock.log" >&2
    exit 1
  fi
fi

if [ "$time_limit" -gt 0 ]; then
  program_limit_s=$((time_limit - ($(date +%s) - started) - stop_reserve_s))
  [ "$program_limit_s" -gt 0 ] || program_limit_s=1
  $tied timeout --kill-after="$kill_after_s" "$program_limit_s" $tied "$@" &
else
  $tied "$@" &
fi
program_pid=$!
wait "$program_pid"
status=$?
program_pid=
if [ "$time_limit" -gt 0 ] && { [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; }; then
  echo "run_with_mock_bluez: $1 did not end within $program_limit_s s and was stopped" >&2
fi
if [ "$status" -ne 0 ] && [ -s "$work/mock.log" ]; then
  echo "---- BlueZ stand-in log (last 60 lines)" >&2
  tail -n 60 "$work/mock.log" >&2
fi
exit "$status"
