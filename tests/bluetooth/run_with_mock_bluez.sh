#!/bin/sh
# Runs one test program against a BlueZ stand-in: starts a private D-Bus daemon, points
# DBUS_SYSTEM_BUS_ADDRESS at it, starts our dbusmock template on it as org.bluez (unless
# --no-bluez: then the bus has no BlueZ at all), runs the program and tears everything down,
# whatever way the program ends. The exit status is the program's.
#
#   run_with_mock_bluez.sh [--no-bluez] TEMPLATE PROGRAM [ARGUMENTS...]
set -u

with_bluez=1
if [ "${1:-}" = "--no-bluez" ]; then
  with_bluez=0
  shift
fi
template=$1
shift

work=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-bluez.XXXXXX") || exit 1
daemon_pid=
mock_pid=

stop() {
  if [ -n "$1" ] && kill "$1" 2>/dev/null; then
    wait "$1" 2>/dev/null
  fi
}
cleanup() {
  stop "$mock_pid"
  stop "$daemon_pid"
  rm -rf "$work"
}
trap cleanup EXIT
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
dbus-daemon --session --nofork --nopidfile --address="unix:path=$socket" >"$work/daemon.log" 2>&1 &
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
  /usr/bin/python3 -m dbusmock --system --template "$template" >"$work/mock.log" 2>&1 &
  mock_pid=$!
  if ! wait_for 20 bluez_is_up; then
    echo "run_with_mock_bluez: the BlueZ stand-in did not start" >&2
    cat "$work/mock.log" >&2
    exit 1
  fi
fi

"$@"
status=$?
if [ "$status" -ne 0 ] && [ -s "$work/mock.log" ]; then
  echo "---- BlueZ stand-in log (last 60 lines)" >&2
  tail -n 60 "$work/mock.log" >&2
fi
exit "$status"
