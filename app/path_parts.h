// SPDX-License-Identifier: GPL-3.0-or-later
// The name part and the folder part of a path, for either separator ("\" or "/"), as the file
// commands take them from the explorer tree's text and from brick file names. Pure byte-wise
// functions: they work the same on UTF-8 and on Windows-1252 text, since both separators, the
// double quote and "|" are ASCII.
#pragma once

#include <string>

// The text behind the last separator (all of it without one), ending at the end or at a double
// quote; a double quote at the very start is skipped.
std::string namePartOf(const std::string& path);

// The text from the start (a leading double quote skipped) up to and including the last
// separator that lies before any "|"; empty when there is no such separator.
std::string folderPartOf(const std::string& path);
