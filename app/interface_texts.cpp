// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and reading the interface text table. The table is filled once from the program's
// embedded text block and is read-only from then on, so any thread may read it.
#include "app/interface_texts.h"

#include "resources/resources.h"

#include <vector>

const std::string& interfaceText(int entry) {
    static const std::vector<std::string> table = loadInterfaceTexts();
    static const std::string none;
    if (entry < 0 || static_cast<size_t>(entry) >= table.size()) {
        return none;
    }
    return table[static_cast<size_t>(entry)];
}
