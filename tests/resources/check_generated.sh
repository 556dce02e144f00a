#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The committed icons and interface text block are what their scripts make: both scripts write
# into a temporary folder, and every file they write must equal the committed one byte for byte.
#   check_generated.sh RESOURCES_DIR
set -u
resources=$1
out=$(mktemp -d) || exit 1
trap 'rm -rf "$out"' EXIT

python3 "$resources/draw_icons.py" --output-dir "$out" >/dev/null || { echo "draw_icons.py failed"; exit 1; }
python3 "$resources/make_text_block.py" --output-dir "$out" >/dev/null || { echo "make_text_block.py failed"; exit 1; }

status=0
count=0
for made in "$out"/*; do
  name=$(basename "$made")
  count=$((count + 1))
  if ! cmp -s "$made" "$resources/$name"; then
    echo "$name: the committed file differs from what its script makes (run the script and commit)"
    status=1
  fi
done
[ "$count" -gt 0 ] || { echo "the scripts wrote nothing"; exit 1; }
exit $status
