#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# quarvel-cli's bash completion (given as $1), sourced into this shell and asked as bash asks it:
# each row is the words typed so far and a word the answers must hold (or "-" for none at all).
set -uo pipefail
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir logs && touch Linie.rxe shot.png notes.txt

failures=0
expect() {
  local wanted=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  _quarvel_cli
  local found=no
  if [ "$wanted" = "-" ]; then
    [ ${#COMPREPLY[@]} -eq 0 ] && found=yes
  else
    for reply in "${COMPREPLY[@]}"; do [ "$reply" = "$wanted" ] && found=yes; done
  fi
  if [ $found = yes ]; then echo "ok: '$*' offers $wanted"; else
    echo "FAILED: '$*' offers ${COMPREPLY[*]:-nothing}, not $wanted"; failures=$((failures + 1)); fi
}
refuse() {
  local unwanted=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  _quarvel_cli
  for reply in "${COMPREPLY[@]}"; do
    if [ "$reply" = "$unwanted" ]; then echo "FAILED: '$*' offers $unwanted"; failures=$((failures + 1)); return; fi
  done
  echo "ok: '$*' leaves out $unwanted"
}

expect screenshot quarvel-cli sc
expect rename quarvel-cli --brick USB ren
expect --brick quarvel-cli --br
expect --json quarvel-cli ls --j
expect COM3 quarvel-cli --brick CO
expect logs quarvel-cli get x -o l
expect Linie.rxe quarvel-cli put Li
expect shot.png quarvel-cli screenshot s
refuse notes.txt quarvel-cli screenshot n
expect - quarvel-cli run --scale ""
[ "$failures" -eq 0 ]
