// SPDX-License-Identifier: GPL-3.0-or-later
// Brick file names as the user gives them: shell patterns (*, ?, [...]) matched on the PC
// against the brick's whole listing. The brick takes every name holding '*' as a pattern of its
// own (any name holding "*.*" means every file), so no text the user typed with a '*' is ever
// sent to it: only names the brick itself listed are. Names without any pattern character are
// looked up one by one, each by a search for that exact name, which the brick matches only to
// itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli_context.h"

struct ListedFile {
    std::string name;  // brick text
    int32_t sizeBytes;
};

// Every file the brick lists, in its order (newest first); nothing (and the failure told) when
// the listing failed.
std::optional<std::vector<ListedFile>> listBrickFiles(CliContext& context, BrickHandle brick,
                                                      const std::string& doing, ExitStatus* status);

// The file the brick lists under exactly `name` (brick text holding no '*', which the brick would
// read as a pattern; any other name it matches only to itself, ignoring ASCII case): one search,
// not the whole listing. Nothing inside when there is none; nothing at all (and the failure told)
// when the search failed.
std::optional<std::optional<ListedFile>> exactlyNamedFile(CliContext& context, BrickHandle brick,
                                                          const std::string& name, const std::string& doing,
                                                          ExitStatus* status);

// Whether the brick name matches the pattern (both brick text) as a shell matches file names,
// without regard to ASCII case as the brick compares names; a leading '.' is matched only by a
// '.' of the pattern, as in a shell.
bool brickNameMatches(const std::string& pattern, const std::string& brickName);

// The files the operands (UTF-8, as typed) name, in the brick's order for each operand and each
// file once; when no operand holds a pattern character, each is one exact search and the brick
// is not listed whole. As in a shell with failglob, an operand that matches nothing fails the whole
// command (NoSuchFile) before anything is done, as does one the brick's code page cannot hold.
std::optional<std::vector<ListedFile>> filesNamed(CliContext& context, BrickHandle brick,
                                                  const std::vector<std::string>& operands,
                                                  const std::string& command, ExitStatus* status);

// The one file an operand names (run, play): NoSuchFile when none matches, Usage when several do.
std::optional<ListedFile> oneFileNamed(CliContext& context, BrickHandle brick, const std::string& operand,
                                       const std::string& command, ExitStatus* status);
