// quarvel-cli: the Brick link from a shell. Data goes to stdout, messages to stderr; a progress
// bar is drawn only when both are terminals.
#include <unistd.h>

#include <iostream>

#include "cli_main.h"

int main(int argc, char** argv) {
    const bool terminal = isatty(STDOUT_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
    return runQuarvelCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, terminal);
}
