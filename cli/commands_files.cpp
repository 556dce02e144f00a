// The subcommands over the brick's files: ls, put, get and rm. Names given on the command line
// may be patterns as the brick knows them (*.*, NAME.*, *.EXT); each is expanded by the brick's
// own listing into exact names first, so a pattern never reaches a command that would act on
// one match only. Several operands are worked through one by one; the first failure gives the
// exit status, and a brick that stops answering ends the command at once.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "brick_text.h"
#include "cli_commands.h"
#include "link/link_brick_details.h"
#include "link/link_commands.h"
#include "link/link_files.h"
#include "link/link_info.h"
#include "link/link_programs.h"
#include "link/link_searches.h"
#include "progress_bar.h"

namespace {

// Copies, lists and deletes brick files, with listMatching as the common first step that turns a
// name or pattern into exact names and sizes. putOne and getOne handle a single file and return
// its status; the loops in putFiles, getFiles and removeFiles pass such results to record, which
// keeps the first failure and says whether to go on. Names stay brick text for the brick and
// become UTF-8 only for messages, output and PC paths.
struct ListedFile {
    std::string name;  // brick text
    int32_t sizeBytes;
};

// The files the brick lists for the pattern, in its order; empty when none matches.
std::optional<std::vector<ListedFile>> listMatching(CliContext& context, BrickHandle brick,
                                                    const std::string& pattern, const std::string& doing,
                                                    ExitStatus* status) {
    std::vector<ListedFile> files;
    const FileSearchHandle search = createFileSearch(brick, pattern);
    // No match is a normal answer here. For put it means the name is new, ls shows an empty list,
    // and get and rm word their own message.
    if (search < 0 && classifyLinkStatus(search) == LinkFailure::FileNotFound) return files;
    if (search <= 0) {
        *status = failLink(context, brick, search < 0 ? search : -1, doing);
        return std::nullopt;
    }
    // The search starts on its first match, so that one is read before nextFile moves on.
    do {
        const int32_t sizeBytes = getFileSize(search);
        if (sizeBytes < 0) {
            closeFileSearch(brick, search);
            *status = failLink(context, brick, sizeBytes, doing);
            return std::nullopt;
        }
        files.push_back({getFileName(search), sizeBytes});
    } while (nextFile(search) != 0);
    // Callers act only after the search is closed and the list complete, so rm does not delete
    // files in the middle of a running search.
    closeFileSearch(brick, search);
    return files;
}

// Trailing slashes are dropped first: "dir/prog.rxe" gives "prog.rxe" and "dir/sub/" gives "sub".
// The path "/" gives an empty name.
std::string baseName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool writableFolder(const std::string& path) {
    struct stat info {};
    // Creating a file in a folder takes both write and search permission, hence W_OK together with
    // X_OK.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

// Keeps the first failure; a lost brick ends the work.
bool record(ExitStatus result, ExitStatus* first) {
    // With the results NoSuchFile, Ok, LinkLost in turn, *first stays NoSuchFile, and the third
    // call returns false to end the work.
    if (result != ExitStatus::Ok && *first == ExitStatus::Ok) *first = result;
    return result != ExitStatus::LinkLost;
}

// The checks run from the PC file to the brick's room to the running program, and only then does
// anything on the brick change. A file that is unreadable, badly named or too large therefore
// never stops a running program, even with --force.
ExitStatus putOne(CliContext& context, BrickHandle brick, const std::string& pcPath) {
    const std::string doing = "put " + pcPath;
    struct stat info {};
    if (stat(pcPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(pcPath.c_str(), R_OK) != 0)
        return fail(context, ExitStatus::PcFileError, doing + ": no readable regular file");
    ExitStatus status = ExitStatus::Ok;
    const std::optional<std::string> name = brickNameOperand(context, baseName(pcPath), &status);
    if (!name) return status;
    // A '*' would make the listing below treat the name as a pattern and find other files than the
    // one to be replaced. Length is counted in brick text, one byte a character.
    if (name->empty() || name->size() > kBrickFileNameMaxBytes || name->find('*') != std::string::npos)
        return fail(context, ExitStatus::Refused,
                    doing + ": a brick file name has 1 to 19 characters and no '*'");

    const std::optional<std::vector<ListedFile>> existing =
        listMatching(context, brick, *name, doing, &status);
    if (!existing) return status;
    const int32_t freeFlash = getFreeFlash(brick);
    if (freeFlash < 0) return failLink(context, brick, freeFlash, doing);
    // The file being replaced gives its space back. With 10000 bytes free and an old copy of 6000,
    // a new file of 15000 passes and one of 17000 is refused. The sum is made in 64 bits so that
    // it cannot overflow.
    const int64_t roomBytes = int64_t{freeFlash} + (existing->empty() ? 0 : existing->front().sizeBytes);
    if (info.st_size > roomBytes)
        return fail(context, ExitStatus::BrickFull,
                    doing + ": not enough room on the brick (" + std::to_string(info.st_size) + " bytes, " +
                        std::to_string(roomBytes) + " free)");

    const std::optional<std::string> running = runningProgram(context, brick, &status);
    // An empty result from runningProgram means either that nothing runs or that the exchange
    // failed; only status tells the two apart.
    if (status != ExitStatus::Ok) return status;
    if (running && sameBrickFileName(*running, *name)) {
        if (!context.options.force)
            return fail(context, ExitStatus::Busy,
                        doing + ": " + terminalText(utf8FromBrickText(*running)) +
                            " is the running program; stop it or use --force");
        // Waits until the program has ended, because the copy that follows replaces its file. If
        // the stop fails, nothing is copied.
        if (ExitStatus stopped = stopAndWait(context, brick); stopped != ExitStatus::Ok) return stopped;
    }

    ProgressBar bar(context.err, context.showProgress, "put " + baseName(pcPath));
    // Going by the brick's view, download is PC to brick and upload, used by get, is brick to PC.
    const int32_t done = downloadFile(brick, pcPath, *name, [&](int64_t doneBytes, int64_t totalBytes) {
        bar.update(doneBytes, totalBytes);
    });
    // The bar draws on the same stream as the messages, so it is finished before any failure is
    // told.
    bar.finish();
    if (done == 1) return ExitStatus::Ok;
    // The brick's sector rounding can refuse a file the free-flash figure let through.
    const int32_t freeAfter = getFreeFlash(brick);
    // A negative figure means the question itself failed and says nothing about room, so that case
    // goes on to failLink.
    if (freeAfter >= 0 && info.st_size > freeAfter)
        return fail(context, ExitStatus::BrickFull, doing + ": not enough room on the brick");
    // The text already holds a colon, so failLink prints it without adding "failed", and -1 adds
    // no status number. A lost link still replaces it as the cause.
    return failLink(context, brick, -1, doing + ": the copy failed and is not on the brick");
}

ExitStatus getOne(CliContext& context, BrickHandle brick, const ListedFile& file) {
    const std::string utf8Name = utf8FromBrickText(file.name);
    const std::string doing = "get " + terminalText(utf8Name);
    // Checked before the name is joined to the output folder, since from there on it is part of a
    // PC path.
    if (!brickNameFitsPcFile(file.name))
        return fail(context, ExitStatus::PcFileError, doing + ": the name cannot be a PC file name");
    const std::string target = context.options.outputDir + "/" + utf8Name;
    ProgressBar bar(context.err, context.showProgress, doing);
    const int32_t done = uploadFile(brick, file.name, target, [&](int64_t doneBytes, int64_t totalBytes) {
        bar.update(doneBytes, totalBytes);
    });
    bar.finish();
    if (done == 1) return ExitStatus::Ok;
    // uploadFile does not say which side failed. The brick is asked first, so that a lost link is
    // reported as such even when the folder has become unwritable too.
    if (keepAlive(brick) >= 0 && !writableFolder(context.options.outputDir))
        return fail(context, ExitStatus::PcFileError,
                    doing + ": " + context.options.outputDir + " cannot be written");
    return failLink(context, brick, -1,
                    doing + ": the copy failed; " + terminalText(target) + " is unchanged");
}

}  // namespace

std::optional<std::string> brickNameOperand(CliContext& context, const std::string& utf8Name,
                                            ExitStatus* status) {
    std::optional<std::string> name = brickTextFromUtf8(utf8Name);
    // *status is written only on failure, so callers set it to Ok beforehand. A name in Cyrillic
    // letters is refused, while "é" has a place in the code page.
    if (!name)
        *status = fail(context, ExitStatus::Refused,
                       utf8Name + ": the brick cannot write this name (Windows-1252)");
    return name;
}

// The listing is complete before the first line is printed, so a failed search leaves stdout
// empty. A pattern without a match still ends in Ok, unlike in get and rm.
ExitStatus listFiles(CliContext& context, BrickHandle brick) {
    ExitStatus status = ExitStatus::Ok;
    std::string pattern = "*.*";
    if (!context.options.operands.empty()) {
        const std::optional<std::string> typed =
            brickNameOperand(context, context.options.operands[0], &status);
        if (!typed) return status;
        pattern = *typed;
    }
    const std::optional<std::vector<ListedFile>> files = listMatching(context, brick, pattern, "ls", &status);
    if (!files) return status;
    if (context.options.json) {
        context.out << "[";
        for (size_t i = 0; i < files->size(); ++i)
            context.out << (i ? ",\n " : "\n ")
                        << "{\"name\": " << jsonString(utf8FromBrickText((*files)[i].name))
                        << ", \"size\": " << (*files)[i].sizeBytes << "}";
        context.out << (files->empty() ? "]\n" : "\n]\n");
    } else {
        for (const ListedFile& file : *files) {
            char size[16];
            std::snprintf(size, sizeof size, "%8d  ", file.sizeBytes);
            context.out << size << terminalText(utf8FromBrickText(file.name)) << '\n';
        }
    }
    return ExitStatus::Ok;
}

// Operands are PC paths and are not expanded here; each is copied in turn, and a refused one does
// not keep the next from being tried.
ExitStatus putFiles(CliContext& context, BrickHandle brick) {
    ExitStatus first = ExitStatus::Ok;
    for (const std::string& path : context.options.operands)
        if (!record(putOne(context, brick, path), &first)) break;
    return first;
}

ExitStatus getFiles(CliContext& context, BrickHandle brick) {
    // Tested once before any brick file is listed, so a mistyped folder gives one message instead
    // of one for each file.
    if (!writableFolder(context.options.outputDir))
        return fail(context, ExitStatus::PcFileError,
                    "get: " + context.options.outputDir + " is no folder this user can write");
    ExitStatus first = ExitStatus::Ok;
    for (const std::string& operand : context.options.operands) {
        ExitStatus status = ExitStatus::Ok;
        const std::optional<std::string> pattern = brickNameOperand(context, operand, &status);
        std::optional<std::vector<ListedFile>> files;
        if (pattern) files = listMatching(context, brick, *pattern, "get " + operand, &status);
        if (files && files->empty())
            status = fail(context, ExitStatus::NoSuchFile, "get " + operand + ": no such file on the brick");
        // One call covers three outcomes: a name that cannot be converted, a failed listing and an
        // empty one. When status is still Ok it changes nothing and returns true.
        if (!record(status, &first)) return first;
        // No list means the failure is already recorded, so work moves on to the next operand.
        if (!files) continue;
        for (const ListedFile& file : *files)
            if (!record(getOne(context, brick, file), &first)) return first;
    }
    return first;
}

// Each operand is listed afresh after the earlier ones have been deleted. For "rm a.rxe a.rxe" the
// first deletes the file, the second finds nothing, and the command ends with NoSuchFile although
// the file is gone.
ExitStatus removeFiles(CliContext& context, BrickHandle brick) {
    ExitStatus first = ExitStatus::Ok;
    for (const std::string& operand : context.options.operands) {
        ExitStatus status = ExitStatus::Ok;
        const std::optional<std::string> pattern = brickNameOperand(context, operand, &status);
        std::optional<std::vector<ListedFile>> files;
        if (pattern) files = listMatching(context, brick, *pattern, "rm " + operand, &status);
        if (files && files->empty())
            status = fail(context, ExitStatus::NoSuchFile, "rm " + operand + ": no such file on the brick");
        if (!record(status, &first)) return first;
        if (!files) continue;
        for (const ListedFile& file : *files) {
            const int32_t removed = deleteBrickFile(brick, file.name);
            if (removed == 1) continue;
            // A file that cannot be deleted is told and the rest of the list is still tried; only
            // a lost brick makes record return false and ends the command.
            if (!record(failLink(context, brick, removed, "rm " + terminalText(utf8FromBrickText(file.name))),
                        &first))
                return first;
        }
    }
    return first;
}
