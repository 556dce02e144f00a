// SPDX-License-Identifier: GPL-3.0-or-later
// Inside the widget layer: the explorer tree's model of the PC's file system. Its top entries
// are the user's home folder, "/" and the folders where removable media are mounted for the user
// (/media/<user>, /run/media/<user>), those that exist; below each, its folders and files, hidden
// ones included, folders first. A folder is read when it is first expanded, and from then on
// watched: what changes on disk shows in the tree by itself.
#pragma once

#include <QAbstractItemModel>
#include <QFileSystemWatcher>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace ui::detail {

// The top entries for this user, in the order shown.
QStringList explorerTopFolders();

class ExplorerModel final : public QAbstractItemModel {
public:
    ExplorerModel(const QStringList& topFolders, QObject* parent);
    ~ExplorerModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool hasChildren(const QModelIndex& parent) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    QString filePath(const QModelIndex& index) const;
    bool isDir(const QModelIndex& index) const;
    // Where `path` is shown: under the top entry that holds it most closely, its folders read on
    // the way. Invalid when no top entry holds it or some part of it does not exist.
    QModelIndex indexOfPath(const QString& path);

private:
    struct Node;
    static void renumber(std::vector<std::unique_ptr<Node>>& nodes, size_t from);
    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOfNode(Node* node) const;
    void readFolder(Node* folder);
    void folderChanged(const QString& path);
    void forgetWatched(Node* node);

    std::vector<std::unique_ptr<Node>> tops_;
    QFileSystemWatcher watcher_;
    // The folders read so far, by path; one path may be shown in more than one place.
    std::multimap<QString, Node*> readFolders_;
    QIcon folderIcon_;
    QIcon fileIcon_;
};

}  // namespace ui::detail
