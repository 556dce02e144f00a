#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Puts the licence's SPDX line at the head of every tracked source file, or with --check only
names the files that lack it (the test style.spdx_heads runs that).

The line goes first, in the file's own comment syntax, right above the paragraph that says what
the file holds; after a first line that must stay first (a #! line, zsh's #compdef, an XML
declaration). Data, pictures, generated files and documents carry none. The AppStream metadata
is licensed as its metadata_license says, CC0-1.0.

    tools/spdx_heads.py [--check] [ROOT]
"""

import os
import subprocess
import sys

LICENCE = "GPL-3.0-or-later"
MARK = "SPDX-License-Identifier:"

HASH = "# {}"
SLASHES = "// {}"
C_BLOCK = "/* {} */"
AT = "@ {}"
ROFF = '.\\" {}'

# By the end of the name: the comment syntax.
BY_SUFFIX = [
    (".cpp", SLASHES),
    (".h", SLASHES),
    (".S", AT),
    (".py", HASH),
    (".sh", HASH),
    (".cmake", HASH),
    ("CMakeLists.txt", HASH),
    (".fish", HASH),
    (".bash-completion", HASH),
    (".supp", HASH),
    (".dict", HASH),
    (".rules", HASH),
    (".desktop", HASH),
    (".1", ROFF),
]
# Files without such an ending, by path.
BY_PATH = {
    "dist/_quarvel-cli": HASH,
}
METAINFO_SUFFIX = ".metainfo.xml"


def syntax_of(path, first_line):
    if path.endswith(METAINFO_SUFFIX):
        return "<!-- {} -->"
    if path in BY_PATH:
        return BY_PATH[path]
    for suffix, syntax in BY_SUFFIX:
        if path.endswith(suffix):
            if syntax == SLASHES and first_line.startswith("/*"):
                return C_BLOCK
            return syntax
    if first_line.startswith("#!"):
        return HASH
    return None


def licence_of(path):
    return "CC0-1.0" if path.endswith(METAINFO_SUFFIX) else LICENCE


def keeps_first_line(first_line):
    return first_line.startswith(("#!", "#compdef", "<?xml"))


def tracked_files(root):
    listing = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True)
    return [name for name in listing.stdout.decode().split("\0") if name]


def main(argv):
    args = argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    lacking = []
    for path in tracked_files(root):
        full = os.path.join(root, path)
        if not os.path.isfile(full) or os.path.islink(full):
            continue
        with open(full, "rb") as source:
            data = source.read()
        if b"\0" in data:
            continue
        text = data.decode("utf-8")
        lines = text.split("\n")
        syntax = syntax_of(path, lines[0])
        if syntax is None:
            continue
        if any(MARK in line for line in lines[:3]):
            continue
        lacking.append(path)
        if check:
            continue
        at = 1 if keeps_first_line(lines[0]) else 0
        lines.insert(at, syntax.format(MARK + " " + licence_of(path)))
        with open(full, "w", encoding="utf-8", newline="") as source:
            source.write("\n".join(lines))
    if check:
        for path in lacking:
            print(path + ": no SPDX line at its head (run tools/spdx_heads.py)")
        return 1 if lacking else 0
    print("SPDX line added to %d files" % len(lacking))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
