#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The committed bytes of the page-writing routine (driver/page_writer/page_writer_code.h) against a
# fresh assembly of its source. Skipped (status 77) where Debian's gcc-arm-none-eabi is missing.
set -eu
dir=$1
command -v arm-none-eabi-gcc >/dev/null 2>&1 || { echo "arm-none-eabi-gcc not installed: skipped"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
sh "$dir/make_page_writer.sh" "$out" || { echo "make_page_writer.sh failed"; exit 1; }
if ! cmp -s "$out/page_writer_code.h" "$dir/page_writer_code.h"; then
    echo "page_writer_code.h differs from a fresh assembly of page_writer.S:"
    diff "$dir/page_writer_code.h" "$out/page_writer_code.h" || true
    exit 1
fi
echo "page_writer_code.h matches page_writer.S"
