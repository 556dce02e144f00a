#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# quarvel's options answer on the terminal without a display: --version and --help print to
# stdout and end with 0, a wrong option or an operand ends with 2 and says so on stderr, and
# none of them opens a window (there is no display to open one on).
#   check_command_line.sh QUARVEL VERSION
set -u
quarvel=$1
version=$2
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT

failures=0
# expect STATUS STREAM TEXT ARGS...: the exit status, and a line of STREAM (out or err) holding TEXT.
expect() {
  status=$1 stream=$2 text=$3
  shift 3
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quarvel" "$@" >"$out" 2>"$err"
  got=$?
  if [ "$stream" = out ]; then file=$out; else file=$err; fi
  if [ "$got" -eq "$status" ] && grep -qF -- "$text" "$file"; then
    echo "ok: quarvel $* ends with $status and prints '$text'"
  else
    echo "FAILED: quarvel $* ended with $got; stdout: $(cat "$out"); stderr: $(cat "$err")"
    failures=$((failures + 1))
  fi
}

expect 0 out "quarvel $version" --version
expect 0 out "quarvel $version" -v
expect 0 out "--version" --help
expect 0 out "Usage:" -h
expect 2 err "help-all" --help-all
expect 2 err "bogus" --bogus
expect 2 err "takes no operands" somefile
# Without options it goes on to the window, which needs the display it has not got.
expect 1 err "no display"
[ "$failures" -eq 0 ]
