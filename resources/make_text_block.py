#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes interface_texts.bin from interface_texts.txt (both beside this script): the interface
texts in entry order, each encoded as Windows-1252 and ended by a zero byte, back to back with
nothing before, between or after them. The program embeds the block as it is.

Python 3 standard library only. Run it after editing the texts and commit both files;
`--output-dir DIR` writes the block there instead (the build's check compares it with the
committed one).
"""

import os
import sys

ENTRY_COUNT = 48


def main(argv):
    folder = os.path.dirname(os.path.abspath(__file__))
    output_folder = folder
    if len(argv) == 3 and argv[1] == "--output-dir":
        output_folder = argv[2]
    elif len(argv) != 1:
        print("usage: make_text_block.py [--output-dir DIR]", file=sys.stderr)
        return 2
    with open(os.path.join(folder, "interface_texts.txt"), encoding="utf-8") as source:
        texts = [line.rstrip("\n") for line in source if not line.startswith("#")]
    if len(texts) != ENTRY_COUNT:
        print("expected %d texts, found %d" % (ENTRY_COUNT, len(texts)), file=sys.stderr)
        return 1
    block = bytearray()
    for number, text in enumerate(texts):
        encoded = text.encode("cp1252")  # fails loudly on a character the code page lacks
        if not encoded or b"\x00" in encoded:
            print("entry %d is empty or holds a zero byte" % number, file=sys.stderr)
            return 1
        block += encoded + b"\x00"
    with open(os.path.join(output_folder, "interface_texts.bin"), "wb") as out:
        out.write(block)
    print("interface_texts.bin: %d texts, %d bytes" % (len(texts), len(block)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
