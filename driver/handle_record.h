// SPDX-License-Identifier: GPL-3.0-or-later
// The record, kept on disk, of the brick handles this user's processes hold on one brick: a file
// $XDG_RUNTIME_DIR/quarvel/handles-<brick> (mode 0600, in a folder of mode 0700 that belongs to
// the user and is no symbolic link). Each process writes its own handles into it as they change,
// under its process id, so that what a lost connection, a crash or a killed process leaves taken
// on the brick is still known to the next process that connects to it. Only the handles of
// processes that have ended are ever taken over: another process still running may be using its
// own. Without $XDG_RUNTIME_DIR, or when the folder cannot be trusted, nothing is recorded and the
// handles are known to this process alone.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace nxtdriver {

struct BrickHandleSet {
    std::set<uint8_t> fileHandles;   // files and file searches
    std::set<uint8_t> writeHandles;  // those of fileHandles that were opened for writing
    std::optional<uint8_t> moduleSearch;
    bool empty() const { return fileHandles.empty() && !moduleSearch; }
    bool operator==(const BrickHandleSet&) const = default;
};

class HandleRecord {
public:
    // brickName: letters, digits and '-' only (e.g. "usb-0016530A757B"); any other name, or an
    // empty one, records nothing.
    explicit HandleRecord(std::string brickName);

    // Stores `ours` as this process's entries, the entries of other running processes kept.
    void store(const BrickHandleSet& ours) const;
    // The entries left by processes that have ended and by this one, now recorded as this
    // process's own; empty when there is no record.
    BrickHandleSet takeOver() const;

    // The folder of the records, created (0700) when missing; empty when $XDG_RUNTIME_DIR is not
    // set or the folder is not a private folder of this user.
    static std::string folder();

private:
    // Rewrites the record under the folder's lock; `adopt` first moves the ended processes'
    // entries into `ours`.
    void update(BrickHandleSet& ours, bool adopt) const;

    std::string fileName_;  // empty: nothing recorded
};

}  // namespace nxtdriver
