// SPDX-License-Identifier: GPL-3.0-or-later
// The listing is read with the brick's own "every file" pattern, the one pattern this side
// sends; matching is fnmatch in the C library's "C" locale (quarvel-cli never sets another), so
// FNM_CASEFOLD folds ASCII letters only, as the brick does, and leaves bytes above 0x7F alone.
#include "brick_listing.h"

#include <fnmatch.h>

#include <algorithm>

#include "brick_text.h"
#include "cli_commands.h"
#include "link/link_brick_details.h"
#include "link/link_commands.h"
#include "link/link_searches.h"

namespace {

// Turns the names and patterns given to a command into files found on the brick, each with its
// size. If no operand holds a pattern character, each is looked up by a search of its own; a
// single one that does makes the code read the whole listing once and match every operand against
// it on this side. Failures travel up as nullopt with the reason in *status, so callers test the
// result before they look at the status. Each search opened here is also closed here, on the
// failing paths too.
constexpr const char kEveryFile[] = "*.*";

}  // namespace

// A brick without files gives an empty vector, not nullopt: FileNotFound from the first search
// counts as a listing that ended at once.
std::optional<std::vector<ListedFile>> listBrickFiles(CliContext& context, BrickHandle brick,
                                                      const std::string& doing, ExitStatus* status) {
    verbose(context, "FIND FIRST/NEXT " + std::string(kEveryFile));
    std::vector<ListedFile> files;
    const FileSearchHandle search = createFileSearch(brick, kEveryFile);
    if (search < 0 && classifyLinkStatus(search) == LinkFailure::FileNotFound) return files;
    // Zero is neither a handle nor an error code, so it is reported as -1.
    if (search <= 0) {
        *status = failLink(context, brick, search < 0 ? search : -1, doing);
        return std::nullopt;
    }
    int32_t moved = 0;
    // The new search already stands on its first file, so the body reads before it advances. With
    // three files the advance gives 1, 1 and then a value other than 1, and three entries are
    // stored.
    do {
        const int32_t sizeBytes = getFileSize(search);
        if (sizeBytes < 0) {
            closeFileSearch(brick, search);
            *status = failLink(context, brick, sizeBytes, doing);
            return std::nullopt;
        }
        files.push_back({getFileName(search), sizeBytes});
        moved = advanceFileSearch(search);
    } while (moved == 1);
    closeFileSearch(brick, search);
    // A listing that did not end as the brick ends one is only part of it.
    if (moved < 0) {
        *status = failLink(context, brick, moved, doing);
        return std::nullopt;
    }
    verbose(context, "  " + std::to_string(files.size()) + " files listed");
    return files;
}

// Has three outcomes: an empty outer optional is a failure, a filled outer one around an empty
// inner one means no such file, and both filled hold the file. Callers must test both layers.
std::optional<std::optional<ListedFile>> exactlyNamedFile(CliContext& context, BrickHandle brick,
                                                          const std::string& name, const std::string& doing,
                                                          ExitStatus* status) {
    // A '*' would make this a pattern search, of which only the first match is read below.
    if (name.find('*') != std::string::npos) {
        *status = fail(context, ExitStatus::Refused, doing + ": a brick file name holds no '*'");
        return std::nullopt;
    }
    verbose(context, "FIND FIRST " + terminalText(utf8FromBrickText(name)));
    const FileSearchHandle search = createFileSearch(brick, name);
    // The inner type is spelled out because a bare nullopt would become the empty outer optional,
    // which means failure.
    if (search < 0 && classifyLinkStatus(search) == LinkFailure::FileNotFound)
        return std::optional<ListedFile>{};
    if (search <= 0) {
        *status = failLink(context, brick, search < 0 ? search : -1, doing);
        return std::nullopt;
    }
    // Size and name are both read through the handle, so they come before the close; the size is
    // tested after it, so one close serves both outcomes.
    const int32_t sizeBytes = getFileSize(search);
    const std::string listedName = getFileName(search);
    closeFileSearch(brick, search);
    if (sizeBytes < 0) {
        *status = failLink(context, brick, sizeBytes, doing);
        return std::nullopt;
    }
    return std::optional<ListedFile>{ListedFile{listedName, sizeBytes}};
}

// FNM_PERIOD makes a leading dot match only a literal dot: "*.RXE" matches "a.rxe" but not ".rxe".
bool brickNameMatches(const std::string& pattern, const std::string& brickName) {
    return fnmatch(pattern.c_str(), brickName.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

namespace {

// What fnmatch reads as more than the character itself: a name holding none is matched only by
// itself (ignoring ASCII case), as the brick matches a name without '*'.
bool holdsPatternCharacter(const std::string& pattern) {
    return pattern.find_first_of("*?[\\") != std::string::npos;
}

}  // namespace

std::optional<std::vector<ListedFile>> filesNamed(CliContext& context, BrickHandle brick,
                                                  const std::vector<std::string>& operands,
                                                  const std::string& command, ExitStatus* status) {
    // Kept index for index with operands, so that messages can quote what was typed.
    std::vector<std::string> patterns;
    for (const std::string& operand : operands) {
        const std::optional<std::string> pattern = brickNameOperand(context, operand, status);
        if (!pattern) return std::nullopt;
        patterns.push_back(*pattern);
    }
    // Names without a pattern character match only themselves: each is one search for that
    // exact name, and the brick's other files are never listed.
    if (std::none_of(patterns.begin(), patterns.end(), holdsPatternCharacter)) {
        std::vector<ListedFile> named;
        for (size_t i = 0; i < patterns.size(); ++i) {
            const std::optional<std::optional<ListedFile>> found =
                exactlyNamedFile(context, brick, patterns[i], command, status);
            if (!found) return std::nullopt;
            if (!*found) {
                *status = fail(context, ExitStatus::NoSuchFile,
                               command + " " + terminalText(operands[i]) + ": no such file on the brick");
                return std::nullopt;
            }
            // Compares the names the brick gave, so "A.rxe" and "a.rxe" that both find one file
            // yield it once.
            const bool already = std::any_of(named.begin(), named.end(),
                                             [&](const ListedFile& f) { return f.name == (*found)->name; });
            if (!already) named.push_back(**found);
        }
        return named;
    }
    const std::optional<std::vector<ListedFile>> listing = listBrickFiles(context, brick, command, status);
    if (!listing) return std::nullopt;
    std::vector<ListedFile> named;
    // The result follows operand order, then listing order: with a.rxe, b.rxe and c.rxe listed,
    // "c*" and "*.rxe" give c, a, b.
    for (size_t i = 0; i < patterns.size(); ++i) {
        bool matched = false;
        for (const ListedFile& file : *listing) {
            if (!brickNameMatches(patterns[i], file.name)) continue;
            // Set before the duplicate test, so an operand whose files were all taken by earlier
            // ones is not reported as missing.
            matched = true;
            const bool already = std::any_of(named.begin(), named.end(),
                                             [&](const ListedFile& f) { return f.name == file.name; });
            if (!already) named.push_back(file);
        }
        if (!matched) {
            *status = fail(context, ExitStatus::NoSuchFile,
                           command + " " + terminalText(operands[i]) + ": no such file on the brick");
            return std::nullopt;
        }
    }
    return named;
}

// A pattern is accepted as long as it matches exactly one file.
std::optional<ListedFile> oneFileNamed(CliContext& context, BrickHandle brick, const std::string& operand,
                                       const std::string& command, ExitStatus* status) {
    const std::optional<std::vector<ListedFile>> files =
        filesNamed(context, brick, {operand}, command, status);
    if (!files) return std::nullopt;
    if (files->size() > 1) {
        *status = fail(context, ExitStatus::Usage,
                       command + " " + terminalText(operand) + ": the pattern matches " +
                           std::to_string(files->size()) + " files; name one");
        return std::nullopt;
    }
    // There is a first element here: a lone operand that matches nothing has already come back as
    // nullopt.
    return files->front();
}
