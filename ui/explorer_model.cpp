// SPDX-License-Identifier: GPL-3.0-or-later
// The explorer tree's model: a tree of nodes, each a folder or a file with its full path. A
// folder's nodes are made when it is first read; when the watcher reports a change, the folder
// is read again and only the entries that came or went are inserted or removed, so that the
// view keeps its selection, expansion and scroll position.
#include "ui/explorer_model.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace ui::detail {

// Serves the lazily read folder tree to a Qt view. Each valid index carries a raw Node pointer,
// and the node's `parent` and `row` let an index be rebuilt without a search, so `row` must match
// the node's place among its siblings. Expanding a folder leads through canFetchMore and fetchMore
// to readFolder, which also starts watching it; a change on disk comes back through folderChanged
// to the same readFolder, which merges the differences. readFolders_ holds raw pointers too, so
// forgetWatched must drop a subtree from it before the nodes are destroyed.
struct ExplorerModel::Node {
    QString name;  // as shown: the entry's name, or a top entry's whole path
    QString path;
    bool isDir = false;
    bool read = false;  // its entries are known (folders only)
    // Null for a top entry. Not owning: the parent owns this node through `children`.
    Node* parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// Avoids a doubled slash below the root: "/" and "etc" give "/etc", "/home" and "a" give
// "/home/a".
QString childPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Folders first, then by name regardless of case, then by case, so that the order is total
// and the same on every reading of a folder.
bool shownBefore(bool aIsDir, const QString& aName, bool bIsDir, const QString& bName) {
    if (aIsDir != bIsDir) {
        return aIsDir;
    }
    // "abc" and "ABC" compare equal here, and the case-sensitive comparison then puts "ABC" first.
    // Without that second step the binary search in readFolder could take one for the other.
    const int folded = QString::compare(aName, bName, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : QString::compare(aName, bName, Qt::CaseSensitive) < 0;
}

struct Entry {
    QString name;
    bool isDir = false;
};

// The result is sorted by shownBefore, which readFolder depends on. A folder that is gone or
// cannot be read gives an empty list.
std::vector<Entry> entriesOf(const QString& folder) {
    const QFileInfoList infos = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(infos.size()));
    for (const QFileInfo& info : infos) {
        // isDir follows symbolic links, so a link to a folder can be expanded like one, and a
        // folder may turn up inside itself.
        entries.push_back({info.fileName(), info.isDir()});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return shownBefore(a.isDir, a.name, b.isDir, b.name); });
    return entries;
}

}  // namespace

QStringList explorerTopFolders() {
    QStringList folders{QDir::cleanPath(QDir::homePath()), QStringLiteral("/")};
    // Null when the user id has no passwd entry; the media folders are then left out.
    const passwd* user = getpwuid(getuid());
    if (user != nullptr && user->pw_name != nullptr) {
        const QString name = QFile::decodeName(user->pw_name);
        for (const QString& media :
             {QStringLiteral("/media/") + name, QStringLiteral("/run/media/") + name}) {
            if (QFileInfo(media).isDir()) {
                folders << media;
            }
        }
    }
    folders.removeDuplicates();  // a home folder of "/"
    return folders;
}

// Restores `row` after an insertion or removal at `from`; nodes before it have not moved. With row
// 2 of five removed, the old rows 3 and 4 become 2 and 3.
void ExplorerModel::renumber(std::vector<std::unique_ptr<Node>>& nodes, size_t from) {
    for (size_t i = from; i < nodes.size(); ++i) {
        nodes[i]->row = static_cast<int>(i);
    }
}

// Top entries start unread with a null parent, so no folder is listed or watched until it is
// expanded or indexOfPath passes through it.
ExplorerModel::ExplorerModel(const QStringList& topFolders, QObject* parent)
    : QAbstractItemModel(parent), watcher_(this) {
    for (const QString& folder : topFolders) {
        auto top = std::make_unique<Node>();
        top->name = folder;
        top->path = folder;
        top->isDir = true;
        top->row = static_cast<int>(tops_.size());
        tops_.push_back(std::move(top));
    }
    const QFileIconProvider icons;
    folderIcon_ = icons.icon(QAbstractFileIconProvider::Folder);
    fileIcon_ = icons.icon(QAbstractFileIconProvider::File);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &ExplorerModel::folderChanged);
}

// Defined here because destroying the unique_ptrs needs the complete Node, which the header only
// declares.
ExplorerModel::~ExplorerModel() = default;

// An invalid index stands for the invisible root and gives null; index and rowCount then use tops_
// instead of a node's children.
ExplorerModel::Node* ExplorerModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

// Null gives the invalid index, which makes the root the parent of each top entry.
QModelIndex ExplorerModel::indexOfNode(Node* node) const {
    return node != nullptr ? createIndex(node->row, 0, node) : QModelIndex();
}

QModelIndex ExplorerModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) {
        return {};
    }
    const Node* folder = nodeOf(parent);
    const auto& nodes = folder != nullptr ? folder->children : tops_;
    return static_cast<size_t>(row) < nodes.size()
               ? createIndex(row, 0, nodes[static_cast<size_t>(row)].get())
               : QModelIndex();
}

QModelIndex ExplorerModel::parent(const QModelIndex& child) const {
    const Node* node = nodeOf(child);
    return node != nullptr ? indexOfNode(node->parent) : QModelIndex();
}

int ExplorerModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0) {
        return 0;
    }
    const Node* folder = nodeOf(parent);
    return static_cast<int>(folder != nullptr ? folder->children.size() : tops_.size());
}

int ExplorerModel::columnCount(const QModelIndex& /*parent*/) const { return 1; }

QVariant ExplorerModel::data(const QModelIndex& index, int role) const {
    const Node* node = nodeOf(index);
    if (node == nullptr) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return node->name;
        case Qt::ToolTipRole:
            return node->path;
        case Qt::DecorationRole:
            return node->isDir ? folderIcon_ : fileIcon_;
        default:
            return {};
    }
}

bool ExplorerModel::hasChildren(const QModelIndex& parent) const {
    const Node* folder = nodeOf(parent);
    if (folder == nullptr) {
        return !tops_.empty();
    }
    // An unread folder offers its arrow; reading it tells whether anything is inside.
    return folder->isDir && (!folder->read || !folder->children.empty());
}

// False once a folder has been read, even if it was empty; later changes arrive through the
// watcher instead.
bool ExplorerModel::canFetchMore(const QModelIndex& parent) const {
    const Node* folder = nodeOf(parent);
    return folder != nullptr && folder->isDir && !folder->read;
}

void ExplorerModel::fetchMore(const QModelIndex& parent) {
    Node* folder = nodeOf(parent);
    if (folder != nullptr && folder->isDir && !folder->read) {
        readFolder(folder);
    }
}

QString ExplorerModel::filePath(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node != nullptr ? node->path : QString();
}

bool ExplorerModel::isDir(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node != nullptr && node->isDir;
}

// Serves the first reading and later ones with the same merge. On the first, `children` is empty,
// so nothing is removed and all entries go in as one run. Later, children a, b, d against a
// reading of a, c, d lose b, then gain c at row 1, while the nodes of a and d stay as they are.
void ExplorerModel::readFolder(Node* folder) {
    const bool firstReading = !folder->read;
    if (firstReading) {
        folder->read = true;
        readFolders_.emplace(folder->path, folder);
        // Watching starts before the listing below, so an entry created just after the listing is
        // still reported. A path already watched for another node is not added twice.
        watcher_.addPath(folder->path);
    }
    const std::vector<Entry> entries = entriesOf(folder->path);
    const QModelIndex parentIndex = indexOfNode(folder);
    auto& children = folder->children;

    // What went: removed first, so that what stays is in the order of the new reading.
    for (size_t i = children.size(); i-- > 0;) {
        // Runs from the last child to the first, so an erase does not shift the children still to
        // be checked.
        const Node& child = *children[i];
        // Must use the order entriesOf sorted by. The kind is part of the match: a file replaced
        // by a folder of the same name is removed here and inserted anew below.
        const bool stays = std::binary_search(
            entries.begin(), entries.end(), Entry{child.name, child.isDir},
            [](const Entry& a, const Entry& b) { return shownBefore(a.isDir, a.name, b.isDir, b.name); });
        if (!stays) {
            beginRemoveRows(parentIndex, static_cast<int>(i), static_cast<int>(i));
            // Before the erase, which destroys the node and its whole subtree.
            forgetWatched(children[i].get());
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
            // Before endRemoveRows, since views may ask for indexes as soon as it signals.
            renumber(children, i);
            endRemoveRows();
        }
    }
    // What came: inserted where the reading has it, runs of new entries at once.
    size_t at = 0;
    size_t next = 0;
    // Both lists are in the same order and each remaining child is in the reading, so a mismatch
    // means that entries[next] is new.
    while (next < entries.size()) {
        if (at < children.size() && children[at]->name == entries[next].name &&
            children[at]->isDir == entries[next].isDir) {
            ++at;
            ++next;
            continue;
        }
        // The run ends at the entry that matches children[at], or at the end of the reading. For
        // children a, d and a reading of a, b, c, d, it covers b and c and goes in as rows 1 to 2.
        // It holds at least one entry, because the match above has just failed.
        size_t runEnd = next;
        while (runEnd < entries.size() &&
               !(at < children.size() && children[at]->name == entries[runEnd].name &&
                 children[at]->isDir == entries[runEnd].isDir)) {
            ++runEnd;
        }
        const size_t count = runEnd - next;
        beginInsertRows(parentIndex, static_cast<int>(at), static_cast<int>(at + count - 1));
        std::vector<std::unique_ptr<Node>> run;
        for (size_t i = next; i < runEnd; ++i) {
            auto node = std::make_unique<Node>();
            node->name = entries[i].name;
            node->path = childPath(folder->path, entries[i].name);
            node->isDir = entries[i].isDir;
            node->parent = folder;
            run.push_back(std::move(node));
        }
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(at),
                        std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
        renumber(children, at);
        endInsertRows();
        // Steps over the inserted nodes to the child that ended the run.
        at += count;
        next = runEnd;
    }
    if (firstReading && children.empty()) {
        // Its arrow goes: there is nothing to open.
        emit dataChanged(parentIndex, parentIndex);
    }
}

void ExplorerModel::folderChanged(const QString& path) {
    // Copied first, because readFolder can erase from readFolders_ through forgetWatched and so
    // invalidate the iterators.
    std::vector<Node*> shown;
    const auto [first, last] = readFolders_.equal_range(path);
    for (auto it = first; it != last; ++it) {
        shown.push_back(it->second);
    }
    for (Node* folder : shown) {
        // An earlier one's reading may have removed a later one (a folder inside itself).
        const auto [from, to] = readFolders_.equal_range(path);
        // Compares the pointer without following it, as the node may already be destroyed.
        if (std::any_of(from, to, [folder](const auto& entry) { return entry.second == folder; })) {
            readFolder(folder);
        }
    }
}

// Takes the node and all its descendants out of readFolders_, children first. The nodes themselves
// are left for the caller to destroy.
void ExplorerModel::forgetWatched(Node* node) {
    for (auto& child : node->children) {
        forgetWatched(child.get());
    }
    // An unread node was never registered or watched.
    if (!node->read) {
        return;
    }
    auto [first, last] = readFolders_.equal_range(node->path);
    for (auto it = first; it != last; ++it) {
        // Other nodes may share the path, so only the entry for this very node goes.
        if (it->second == node) {
            readFolders_.erase(it);
            break;
        }
    }
    // The path stays watched while another node still shows it, as with a home folder that is a
    // top entry and also read below "/".
    if (readFolders_.count(node->path) == 0) {
        watcher_.removePath(node->path);
    }
}

QModelIndex ExplorerModel::indexOfPath(const QString& path) {
    const QString wanted = QDir::cleanPath(path);
    Node* best = nullptr;
    for (const auto& top : tops_) {
        // The added slash keeps "/home/ann2" from counting as inside "/home/ann".
        const bool holds =
            wanted == top->path || wanted.startsWith(top->path.endsWith(u'/') ? top->path : top->path + u'/');
        // The longest match wins: with "/" and "/home/ann" as top entries, "/home/ann/x" is looked
        // up below the second.
        if (holds && (best == nullptr || top->path.size() > best->path.size())) {
            best = top.get();
        }
    }
    if (best == nullptr) {
        return {};
    }
    // What is left, such as "/x/y", splits into x and y; the empty part before the first slash is
    // skipped. A path equal to the top entry leaves no parts, and the top entry itself is
    // returned.
    const QStringList parts = wanted.mid(best->path.size()).split(u'/', Qt::SkipEmptyParts);
    Node* node = best;
    for (const QString& part : parts) {
        if (!node->isDir) {
            return {};
        }
        if (!node->read) {
            // Inserts rows at once, without the view having expanded the folder. One already read
            // is not listed again here, so a new entry is found only after folderChanged has
            // merged it.
            readFolder(node);
        }
        auto found = std::find_if(node->children.begin(), node->children.end(),
                                  [&part](const auto& child) { return child->name == part; });
        if (found == node->children.end()) {
            return {};
        }
        node = found->get();
    }
    return indexOfNode(node);
}

}  // namespace ui::detail
