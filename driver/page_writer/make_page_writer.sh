#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Assembles page_writer.S with Debian's gcc-arm-none-eabi (ARMv4T, the NXT's ARM7TDMI) and writes
# the routine's bytes as the C++ header page_writer_code.h, into the folder given (default: this
# one). The header is committed, so the build needs no ARM compiler; a test runs this script where
# the compiler is present and compares.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
arm-none-eabi-gcc -mcpu=arm7tdmi -marm -c "$here/page_writer.S" -o "$work/page_writer.o"
arm-none-eabi-objcopy -O binary --only-section=.text "$work/page_writer.o" "$work/page_writer.bin"
{
    echo "// SPDX-License-Identifier: GPL-3.0-or-later"
    echo "// The page-writing routine's ARM code (little-endian), assembled from page_writer.S by"
    echo "// make_page_writer.sh: generated, do not edit."
    echo "#pragma once"
    echo ""
    echo "#include <cstdint>"
    echo ""
    echo "namespace nxtdriver {"
    echo ""
    echo "inline constexpr uint8_t kPageWriterCode[] = {"
    od -An -v -tx1 "$work/page_writer.bin" | sed -e 's/^ *//' -e 's/ *$//' -e 's/\([0-9a-f][0-9a-f]\)/0x\1,/g' \
        -e 's/^/    /' -e 's/,$/,/'
    echo "};"
    echo ""
    echo "}  // namespace nxtdriver"
} >"$out/page_writer_code.h"
