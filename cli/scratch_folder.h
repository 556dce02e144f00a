// SPDX-License-Identifier: GPL-3.0-or-later
// A private folder for the PC files quarvel-cli needs for a moment only: stdin on its way to the
// brick, a brick file or a picture on its way to stdout. Made with mode 0700 under $TMPDIR (or
// /tmp), and removed with whatever it holds when the object ends.
#pragma once

#include <optional>
#include <ostream>
#include <string>

class ScratchFolder {
public:
    // Nothing, with the reason in *error, when no folder could be made.
    static std::optional<ScratchFolder> create(std::string* error);
    ~ScratchFolder();
    ScratchFolder(ScratchFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ScratchFolder(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    explicit ScratchFolder(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// Copies the file's bytes to the stream; false with the reason in *error when reading fails.
// A failing stream is left to its caller, who checks it once at the end.
bool copyFileToStream(const std::string& path, std::ostream& out, std::string* error);
// Copies stdin whole into a new file; false with the reason in *error, or without one when
// `stopped` said so while stdin kept the copy waiting.
bool copyStdinToFile(const std::string& path, bool (*stopped)(), std::string* error);
