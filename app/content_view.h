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
    // Why a listing did not end as the brick ends one (the first that did not); that part is
    // left empty, since what it had listed is not all the brick holds.
    FailureReason failure;
};

// Runs the brick's file search and module search on `brick`. A search that finds nothing leaves
// its part empty; one that cannot start or breaks off leaves it empty and says why in `failure`
// (NoBrick without a brick). A name or value that cannot be read inside a running search shows
// the failure in its place.
BrickContent readBrickContent(BrickHandle brick, const std::function<void(int64_t)>& filesRead = {});

// Replaces the tree and the module list with `content`. UI thread.
void showBrickContent(const BrickContent& content);

// Rebuilds both widgets from the current brick. A listing that broke off is told in a failure
// box (a lost link then also by the poller's box). UI thread; the argument is the dispatch
// table's and is not used.
void refreshBrickContent(int32_t unused = 0);
