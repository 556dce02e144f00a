// SPDX-License-Identifier: GPL-3.0-or-later
// The backup folder and the copies into and out of it, over the link's whole-file transfers.
#include "link_firmware_backup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "code_page.h"
#include "link_files.h"
#include "link_searches.h"

namespace {

// Folds only A to Z, so the result does not hang on the locale and bytes above 0x7F must match
// exactly: "nvconfig.SYS" equals "NVConfig.sys".
bool sameNameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Every file the brick lists; false when the listing broke off.
bool listBrickFileNames(BrickHandle brick, std::vector<std::string>* names, FailureReason* reason) {
    const FileSearchHandle search = createFileSearch(brick, "*.*");
    if (search <= 0) {
        // No match is an empty brick, any other failure a listing that did not happen.
        const FailureReason why = failureReasonOf(search);
        if (why.cause == FailureCause::NoSuchFile) return true;
        *reason = why;
        return false;
    }
    // The names are read through the first handle throughout; what nextFile returns only decides
    // whether the loop goes on.
    for (FileSearchHandle at = search; at > 0; at = nextFile(search)) names->push_back(getFileName(search));
    closeFileSearch(brick, search);
    return true;
}

// Backup and restore both build the PC path here, so a file is looked for under the very name it
// was saved as.
std::string pcPathOf(const std::string& folder, const std::string& brickName) {
    return folder + "/" + codepage::utf8FromWindows1252(brickName);
}

}  // namespace

// With HOME unset or empty the folder is relative to the working directory: "./NXT-Sicherung".
std::string defaultBackupParent() {
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/NXT-Sicherung";
}

// A brick named "A/B" gives "A_B-2025-03-05" on 5 March 2025; an empty name counts as "NXT".
std::string backupFolderName(const std::string& brickName) {
    std::string name = codepage::utf8FromWindows1252(brickName.empty() ? std::string("NXT") : brickName);
    // Working bytewise on UTF-8 is sound, as bytes of multi-byte characters are all 0x80 or above.
    // The cast keeps a signed char from making those negative and so below 0x20.
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    if (name == "." || name == "..") name = "NXT";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return name + "-" + date;
}

// Stops at the first file that fails, leaving its name and the cause in the result.
BrickBackup backupBrickFiles(BrickHandle brick, const std::string& brickName, const std::string& parent,
                             const BackupProgress& progress) {
    BrickBackup backup;
    std::error_code ec;
    // The error code goes unread: if parent is still missing, the mkdir below fails with something
    // other than EEXIST and reports it.
    std::filesystem::create_directories(parent, ec);
    const std::string base = parent + "/" + backupFolderName(brickName);
    // A folder of its own, never one that holds files already.
    for (int suffix = 1;; ++suffix) {
        const std::string candidate = suffix == 1 ? base : base + "-" + std::to_string(suffix);
        // mkdir tests and claims the name in one step, so two backups running at once cannot share
        // a folder.
        if (mkdir(candidate.c_str(), 0700) == 0) {
            backup.folder = candidate;
            break;
        }
        // Only a taken name is worth another try; the last one tried ends in "-1000".
        if (errno != EEXIST || suffix > 999) {
            backup.reason = failureReasonOf(FailureCause::PcFileUnwritable);
            return backup;
        }
    }
    std::vector<std::string> names;
    if (!listBrickFileNames(brick, &names, &backup.reason)) return backup;
    for (size_t i = 0; i < names.size(); ++i) {
        if (progress) progress(i, names.size(), names[i]);
        FailureReason reason;
        if (uploadFile(brick, names[i], pcPathOf(backup.folder, names[i]), {}, &reason) != 1) {
            backup.failedFile = names[i];
            // succeeded() looks at the reason alone, so a failure that came without one still
            // needs a cause here.
            backup.reason = reason.failed() ? reason : failureReasonOf(FailureCause::Other);
            return backup;
        }
        backup.files.push_back(names[i]);
    }
    return backup;
}

// Unlike the backup, this carries on after a failed file and collects its name.
std::vector<std::string> restoreBrickFiles(BrickHandle brick, const BrickBackup& backup,
                                           const BackupProgress& progress) {
    std::vector<std::string> failed;
    // Filtered beforehand so that progress counts only files to be sent: five saved with the
    // settings file among them run as 0 to 3 of 4.
    std::vector<std::string> wanted;
    for (const std::string& name : backup.files)
        if (!sameNameIgnoringAsciiCase(name, kBrickSettingsFileName)) wanted.push_back(name);
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (progress) progress(i, wanted.size(), wanted[i]);
        if (downloadFile(brick, pcPathOf(backup.folder, wanted[i]), wanted[i]) != 1)
            failed.push_back(wanted[i]);
    }
    return failed;
}
