# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the Debian changelog from CHANGELOG.md: each `## VERSION (YYYY-MM-DD)` heading becomes
# one entry, each `- ` item a `  * ` line (continuation lines keep their place under the text),
# closed by the maintainer and the date in the form Debian wants. Run with
#   cmake -DINPUT=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=quarvel -DMAINTAINER="Name <address>"
#         -P debian_changelog.cmake
cmake_minimum_required(VERSION 3.25)

# The weekday of a Gregorian date, 0 for Sunday (Sakamoto's method).
function(weekday_of year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(${out} ${weekday} PARENT_SCOPE)
endfunction()

set(day_names Sun Mon Tue Wed Thu Fri Sat)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

file(STRINGS "${INPUT}" lines)
set(text "")
set(open_entry "")
function(close_entry)
  if(open_entry)
    set(text "${text}\n -- ${MAINTAINER}  ${open_entry}\n" PARENT_SCOPE)
  endif()
endfunction()

foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9][^ ]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    close_entry()
    if(text)
      set(text "${text}\n")
    endif()
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_2})
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day "${CMAKE_MATCH_4}")
    weekday_of(${year} ${month} ${day} weekday)
    list(GET day_names ${weekday} day_name)
    math(EXPR month_index "${month} - 1")
    list(GET month_names ${month_index} month_name)
    set(text "${text}${PACKAGE} (${version}) unstable; urgency=medium\n\n")
    set(open_entry "${day_name}, ${CMAKE_MATCH_4} ${month_name} ${year} 00:00:00 +0000")
  elseif(open_entry AND line MATCHES "^- (.*)$")
    set(text "${text}  * ${CMAKE_MATCH_1}\n")
  elseif(open_entry AND line MATCHES "^  +(.*)$")
    set(text "${text}    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
close_entry()
if(NOT text)
  message(FATAL_ERROR "${INPUT} holds no release heading")
endif()
file(WRITE "${OUTPUT}" "${text}")
