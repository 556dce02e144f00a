// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a brick's files on the PC before a firmware write erases them, and putting them back on
// the brick afterwards: the window and quarvel-cli share it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link_failure.h"
#include "link_types.h"

// The settings file a new firmware writes itself; it is saved, but not put back.
inline constexpr const char* kBrickSettingsFileName = "NVConfig.sys";

struct BrickBackup {
    std::string folder;              // the new folder the files went into (UTF-8)
    std::vector<std::string> files;  // the brick names saved (Windows-1252), in the brick's order
    FailureReason reason;            // why it stopped; the files saved so far stay in the folder
    std::string failedFile;          // the brick file it stopped at, if any
    bool succeeded() const { return !reason.failed(); }
};

// ~/NXT-Sicherung, where the saved files go unless told otherwise.
std::string defaultBackupParent();
// "<name>-<YYYY-MM-DD>" for the brick name (Windows-1252) and today's local date; characters a
// folder name should not hold become '_'.
std::string backupFolderName(const std::string& brickName);

// Told before each file: its index, the count and its brick name.
using BackupProgress = std::function<void(size_t index, size_t count, const std::string& brickName)>;

// Makes a new folder inside parent (made as needed), named backupFolderName, with "-2", "-3" ...
// added when that exists already, and copies every brick file into it.
BrickBackup backupBrickFiles(BrickHandle brick, const std::string& brickName, const std::string& parent,
                             const BackupProgress& progress = {});
// Copies every saved file back to the brick but its settings file, which the new firmware has
// written itself. The brick names that could not be put back; empty when all were.
std::vector<std::string> restoreBrickFiles(BrickHandle brick, const BrickBackup& backup,
                                           const BackupProgress& progress = {});
