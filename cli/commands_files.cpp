// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands over the brick's files: ls, put, get and rm. Names given on the command line
// may be shell patterns; each is matched on the PC against the brick's whole listing (see
// brick_listing.h), so only names the brick itself listed are sent back to it; plain names are
// each looked up by one exact search. rm and get tell
// each file they touch on stdout (on stderr when get writes the file itself to stdout), -n tells
// them and touches nothing. Several operands are worked through one by one; the first failure
// gives the exit status, and a brick that stops answering, or an interrupt, ends the command at
// once.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "brick_listing.h"
#include "brick_text.h"
#include "cli_commands.h"
#include "interrupts.h"
#include "link/link_brick_details.h"
#include "link/link_commands.h"
#include "link/link_files.h"
#include "link/link_info.h"
#include "link/link_programs.h"
#include "progress_bar.h"
#include "scratch_folder.h"

namespace {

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

// The transfers end at their next step once a signal asked the command to end.
bool transferCancelled() { return interrupted(); }

// A line for a file touched, where the data does not go.
std::ostream& touchedStream(CliContext& context) {
    return context.options.outputDir == "-" && context.options.command == "get" ? context.err : context.out;
}

void tellTouched(CliContext& context, const ListedFile& file) {
    if (!context.options.quiet) touchedStream(context) << terminalText(utf8FromBrickText(file.name)) << '\n';
}

// One Download with its progress bar; true when the brick holds the whole file.
bool downloadShowingProgress(CliContext& context, BrickHandle brick, const std::string& pcPath,
                             const std::string& shownName, const std::string& name, int64_t sizeBytes,
                             FailureReason* reason) {
    verbose(context, "OPEN WRITE, WRITE, CLOSE " + terminalText(shownName) + " (" +
                         std::to_string(sizeBytes) + " bytes)");
    ProgressBar bar(context.err, context.showProgress, "put " + terminalText(shownName));
    const int32_t done = downloadFile(
        brick, pcPath, name,
        [&](int64_t doneBytes, int64_t totalBytes) { bar.update(doneBytes, totalBytes); }, reason,
        transferCancelled);
    bar.finish();
    return done == 1;
}

// The brick had no room for the file: the message gives the figures, asked only now.
ExitStatus failForWantOfRoom(CliContext& context, BrickHandle brick, int64_t sizeBytes,
                             const std::string& doing) {
    const int32_t freeFlash = getFreeFlash(brick);
    if (freeFlash < 0) return failLink(context, brick, freeFlash, doing);
    if (isFullFlash(freeFlash))
        return fail(context, ExitStatus::BrickFull,
                    doing + ": not enough room on the brick (its flash is full)");
    return fail(context, ExitStatus::BrickFull,
                doing + ": not enough room on the brick (" + std::to_string(sizeBytes) + " bytes, " +
                    std::to_string(freeFlash) + " free)");
}

// `pcPath` is read; `shownPath` names it in messages, `brickName` (UTF-8) is the brick file made.
ExitStatus putOne(CliContext& context, BrickHandle brick, const std::string& pcPath,
                  const std::string& shownPath, const std::string& brickName) {
    const std::string doing = "put " + terminalText(shownPath);
    struct stat info {};
    if (stat(pcPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(pcPath.c_str(), R_OK) != 0)
        return fail(context, ExitStatus::PcFileError, doing + ": no readable regular file");
    ExitStatus status = ExitStatus::Ok;
    const std::optional<std::string> name = brickNameOperand(context, brickName, &status);
    if (!name) return status;
    // '*' makes a name a pattern to the brick; '?' one to every command here that reads names.
    if (name->empty() || name->size() > kBrickFileNameMaxBytes ||
        name->find_first_of("*?") != std::string::npos)
        return fail(context, ExitStatus::Refused,
                    doing + ": a brick file name has 1 to 19 characters and no '*' or '?'");
    // What get could not copy back unchanged is not put either, before anything is sent.
    if (!brickNameFitsPcFile(*name))
        return fail(context, ExitStatus::Refused, doing + ": the name cannot be a PC file name");

    // Nothing is asked before the Download: the brick's answers to it tell whether there is room
    // and whether the name is taken, and a busy file is looked into only when the brick says so.
    FailureReason reason;
    if (downloadShowingProgress(context, brick, pcPath, brickName, *name, info.st_size, &reason))
        return ExitStatus::Ok;
    if (interrupted()) return ExitStatus::Failed;  // the caller tells the interrupt
    if (reason.cause == FailureCause::FileBusy) {
        const std::optional<std::string> running = runningProgram(context, brick, &status);
        if (status != ExitStatus::Ok) return status;
        if (running && sameBrickFileName(*running, *name)) {
            if (!context.options.force)
                return fail(context, ExitStatus::Busy,
                            doing + ": " + terminalText(utf8FromBrickText(*running)) +
                                " is the running program; stop it or use --force");
            if (ExitStatus stopped = stopAndWait(context, brick); stopped != ExitStatus::Ok) return stopped;
            if (downloadShowingProgress(context, brick, pcPath, brickName, *name, info.st_size, &reason))
                return ExitStatus::Ok;
            if (interrupted()) return ExitStatus::Failed;
        }
    }
    if (reason.cause == FailureCause::NoRoom) return failForWantOfRoom(context, brick, info.st_size, doing);
    return failReason(context, reason, doing + ": the copy failed and is not on the brick");
}

ExitStatus getOne(CliContext& context, BrickHandle brick, const ListedFile& file, const std::string& folder) {
    const std::string utf8Name = utf8FromBrickText(file.name);
    const std::string doing = "get " + terminalText(utf8Name);
    if (!brickNameFitsPcFile(file.name))
        return fail(context, ExitStatus::PcFileError, doing + ": the name cannot be a PC file name");
    const std::string target = folder + "/" + utf8Name;
    verbose(context, "OPEN READ, READ, CLOSE " + terminalText(utf8Name) + " (" +
                         std::to_string(file.sizeBytes) + " bytes)");
    ProgressBar bar(context.err, context.showProgress, doing);
    FailureReason reason;
    // The listing has given the size: the file is opened at once.
    const int32_t done = uploadListedFile(
        brick, file.name, static_cast<uint32_t>(file.sizeBytes), target,
        [&](int64_t doneBytes, int64_t totalBytes) { bar.update(doneBytes, totalBytes); }, &reason,
        transferCancelled);
    bar.finish();
    if (done == 1) return ExitStatus::Ok;
    if (interrupted()) return ExitStatus::Failed;
    return failReason(context, reason,
                      doing + ": the copy failed; " + terminalText(target) + " is unchanged");
}

// get NAME -o -: the one file through a scratch folder to stdout.
ExitStatus getToStdout(CliContext& context, BrickHandle brick, const ListedFile& file) {
    std::string error;
    std::optional<ScratchFolder> scratch = ScratchFolder::create(&error);
    if (!scratch) return fail(context, ExitStatus::PcFileError, "get: " + error);
    const ExitStatus status = getOne(context, brick, file, scratch->path());
    if (status != ExitStatus::Ok) return status;
    if (!copyFileToStream(scratch->path() + "/" + utf8FromBrickText(file.name), context.out, &error))
        return fail(context, ExitStatus::PcFileError, "get: " + error);
    return ExitStatus::Ok;
}

}  // namespace

std::optional<std::string> brickNameOperand(CliContext& context, const std::string& utf8Name,
                                            ExitStatus* status) {
    std::optional<std::string> name = brickTextFromUtf8(utf8Name);
    if (!name)
        *status = fail(context, ExitStatus::Refused,
                       terminalText(utf8Name) + ": the brick cannot write this name (Windows-1252)");
    return name;
}

ExitStatus listFiles(CliContext& context, BrickHandle brick) {
    ExitStatus status = ExitStatus::Ok;
    const std::optional<std::vector<ListedFile>> files =
        context.options.operands.empty()
            ? listBrickFiles(context, brick, "ls", &status)
            : filesNamed(context, brick, context.options.operands, "ls", &status);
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

ExitStatus putFiles(CliContext& context, BrickHandle brick) {
    const std::vector<std::string>& operands = context.options.operands;
    if (!operands.empty() && operands[0] == "-") {
        if (operands.size() != 2)
            return fail(context, ExitStatus::Usage, "put - NAME: stdin goes to one brick file, NAME");
        std::string error;
        std::optional<ScratchFolder> scratch = ScratchFolder::create(&error);
        if (!scratch) return fail(context, ExitStatus::PcFileError, "put -: " + error);
        const std::string copy = scratch->path() + "/stdin";
        verbose(context, "reading stdin");
        if (!copyStdinToFile(copy, interrupted, &error)) {
            if (interrupted()) return ExitStatus::Failed;
            return fail(context, ExitStatus::PcFileError, "put -: " + error);
        }
        return putOne(context, brick, copy, "-", operands[1]);
    }
    ExitStatus first = ExitStatus::Ok;
    for (const std::string& path : operands)
        if (!record(putOne(context, brick, path, path, baseName(path)), &first) || interrupted()) break;
    return first;
}

ExitStatus getFiles(CliContext& context, BrickHandle brick) {
    const std::string& folder = context.options.outputDir;
    const bool toStdout = folder == "-";
    if (!toStdout && !writableFolder(folder))
        return fail(context, ExitStatus::PcFileError,
                    "get: " + terminalText(folder) + " is no folder this user can write");
    ExitStatus status = ExitStatus::Ok;
    const std::optional<std::vector<ListedFile>> files =
        filesNamed(context, brick, context.options.operands, "get", &status);
    if (!files) return status;
    if (toStdout && files->size() != 1)
        return fail(
            context, ExitStatus::Usage,
            "get -o -: the names match " + std::to_string(files->size()) + " files; stdout takes one");
    ExitStatus first = ExitStatus::Ok;
    for (const ListedFile& file : *files) {
        if (context.options.dryRun) {
            tellTouched(context, file);
            continue;
        }
        const ExitStatus result =
            toStdout ? getToStdout(context, brick, file) : getOne(context, brick, file, folder);
        if (result == ExitStatus::Ok) tellTouched(context, file);
        if (!record(result, &first) || interrupted()) break;
    }
    return first;
}

ExitStatus removeFiles(CliContext& context, BrickHandle brick) {
    ExitStatus status = ExitStatus::Ok;
    const std::optional<std::vector<ListedFile>> files =
        filesNamed(context, brick, context.options.operands, "rm", &status);
    if (!files) return status;
    ExitStatus first = ExitStatus::Ok;
    for (const ListedFile& file : *files) {
        if (interrupted()) break;
        if (context.options.dryRun) {
            tellTouched(context, file);
            continue;
        }
        verbose(context, "DELETE " + terminalText(utf8FromBrickText(file.name)));
        const int32_t removed = deleteBrickFile(brick, file.name);
        if (removed == 1) {
            tellTouched(context, file);
            continue;
        }
        if (!record(failLink(context, brick, removed, "rm " + terminalText(utf8FromBrickText(file.name))),
                    &first))
            break;
    }
    return first;
}
