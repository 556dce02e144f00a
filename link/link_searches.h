// SPDX-License-Identifier: GPL-3.0-or-later
// Listing the brick's files and firmware modules. A search stands on its first match when it is
// created, moves on with next..., and is closed with the brick handle it was made with. A module
// search is advanced and closed through the driver's file-iterator operations.
#pragma once

#include <cstdint>
#include <string>

#include "link_types.h"

// The search on its first match, or clampStatus(status) (no match is a failure, never 0: the
// listings rely on a result of 0 or less meaning no search).
FileSearchHandle createFileSearch(BrickHandle brick, const std::string& pattern);
// The current file's name, or the decimal text of clampStatus(status).
std::string getFileName(FileSearchHandle search);
// `search` itself when another file follows, else 0: the end and a failure alike.
FileSearchHandle nextFile(FileSearchHandle search);
// Moves the search on: 1 when it stands on another match, 0 when the listing ended as the brick
// ends one (its "file not found", or "module not found" for a module search), else a negative
// LinkStatus: the listing broke off and what was listed is not all there is.
int32_t advanceFileSearch(FileSearchHandle search);
int32_t advanceModuleSearch(ModuleSearchHandle search);
// Whether a search could not be created only because nothing matches (the brick's "file not
// found", or "module not found"): an empty listing, where any other failure is none at all.
bool searchFoundNothing(LinkStatus createResult);
// The driver's status unchanged, a warning staying positive (not clamped, as for every search's
// end).
int32_t closeFileSearch(BrickHandle brick, FileSearchHandle search);

ModuleSearchHandle createModuleSearch(BrickHandle brick, const std::string& pattern);
ModuleHandle getModule(ModuleSearchHandle search);
std::string getModuleName(ModuleSearchHandle search);
int32_t getModuleSize(ModuleHandle module);
int32_t getModuleId(ModuleHandle module);
int32_t releaseModule(BrickHandle brick, ModuleHandle module);  // 1
ModuleSearchHandle nextModule(ModuleSearchHandle search);
int32_t closeModuleSearch(BrickHandle brick, ModuleSearchHandle search);
