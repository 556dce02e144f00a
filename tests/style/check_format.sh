#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# check_format.sh CLANG_FORMAT SOURCE_DIR: fails, naming the files, when a tracked C++ file is not
# in the layout .clang-format gives. `clang-format -i FILE` puts one right.
set -eu
clang_format=$1
cd "$2"
git ls-files -z '*.cpp' '*.h' | xargs -0 "$clang_format" --dry-run --Werror
