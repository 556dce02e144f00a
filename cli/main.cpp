// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-cli: the Brick link from a shell. Data goes to stdout, messages to stderr; a progress
// bar is drawn only when both are terminals.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli_main.h"

int main(int argc, char** argv) {
    const bool terminal = isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
    const int code =
        runQuarvelCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, terminal);
    // The C library may still hold stdout's last bytes; a write that fails only now fails the run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "quarvel-cli: writing to stdout failed: %s\n", std::strerror(errno));
        return code == 0 ? 1 : code;
    }
    return code;
}
