# SPDX-License-Identifier: GPL-3.0-or-later
# Compresses one file as Debian wants its manual pages and changelogs: gzip at its best, without
# the name or time in the header, so that the same input always gives the same bytes.
#   cmake -DGZIP=gzip -DINPUT=FILE -DOUTPUT=FILE.gz -P gzip_file.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${GZIP}" -9 -n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${INPUT}: ${status}")
endif()
