// The interface text table: the 48 German Windows-1252 texts from which the menus, the status bar,
// the frames, the list columns and the labels take their captions.
#pragma once

#include <string>

// Entry 0 to 47 of the table; an empty text for any other number. The first call loads the table
// from the embedded text block (start-up does it); it never changes afterwards.
const std::string& interfaceText(int entry);
