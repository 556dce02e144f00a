# SPDX-License-Identifier: GPL-3.0-or-later
# Run at build time as `cmake -P`: writes a C++ source holding the program's built-in data.
#   OUTPUT       the .cpp file to write
#   ICON_FILES   the ten icon PNGs in image-number order, separated by '|'
#   TEXT_BLOCK   the interface text block
#   WINDOW_ICON  the window icon PNG
# The icons and the text block go into one byte array, back to back with the text block last,
# with a table of where each piece starts; the window icon gets an array of its own.

function(append_hex_bytes path out_var)
  file(READ "${path}" hex HEX)
  # Sixteen bytes to a line, each written as 0xNN.
  string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\n    " hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  set(${out_var} "${${out_var}}    // ${path}\n    ${hex}\n" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" icon_list "${ICON_FILES}")
set(data "")
set(offsets "")
set(offset 0)
foreach(icon IN LISTS icon_list)
  string(APPEND offsets "${offset}, ")
  append_hex_bytes("${icon}" data)
  file(SIZE "${icon}" size)
  math(EXPR offset "${offset} + ${size}")
endforeach()
string(APPEND offsets "${offset}")
append_hex_bytes("${TEXT_BLOCK}" data)
file(SIZE "${TEXT_BLOCK}" size)
math(EXPR total "${offset} + ${size}")

set(window "")
append_hex_bytes("${WINDOW_ICON}" window)

file(WRITE "${OUTPUT}.tmp"
"// Generated at build time by resources/embed_resources.cmake from the files named below; edit
// those files, not this one.
#include \"embedded_data.h\"

namespace embedded {

const uint8_t kIconsAndTexts[] = {
${data}};
const size_t kIconsAndTextsSize = ${total};
const size_t kPieceOffsets[kIconCount + 1] = {${offsets}};

const uint8_t kWindowIcon[] = {
${window}};
const size_t kWindowIconSize = sizeof(kWindowIcon);

static_assert(sizeof(kIconsAndTexts) == ${total});

}  // namespace embedded
")
# Only a changed result touches the output, so an unchanged build stays up to date.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
