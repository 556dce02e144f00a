// SPDX-License-Identifier: GPL-3.0-or-later
// The brick content view: the brick file tree (widget 5) with one node per kind of file that the
// brick holds, and the module list (widget 6) with each firmware module's name, size and ID.
#pragma once

#include <functional>

#include <string>
#include <vector>

#include "app/file_category.h"
#include "link/brick_link.h"

// What one refresh reads from a brick, before any widget is touched.
struct BrickContent {
    struct CategoryFiles {
        FileCategory category;
        std::vector<std::string> names;   // in the order the brick's search delivered them
        std::vector<int32_t> sizesBytes;  // each name's size as listed, or a negative LinkStatus
    };
    std::vector<CategoryFiles> categories;  // only non-empty ones, in the tree's node order
    std::vector<std::string> moduleRows;    // "name\nsize\nID"
};

// Runs the brick's file search and module search on `brick`. A search that cannot start leaves
// its part empty; a name or value that cannot be read shows the failure in its place.
BrickContent readBrickContent(BrickHandle brick, const std::function<void(int64_t)>& filesRead = {});

// Replaces the tree and the module list with `content`. UI thread.
void showBrickContent(const BrickContent& content);

// Rebuilds both widgets from the current brick. UI thread; the argument is the dispatch table's
// and is not used.
void refreshBrickContent(int32_t unused = 0);
