// The folder tree of a file-system search for a QTreeView: one item per folder, "Root" at the
// top, with a check box each (unchecked, checked, partly checked) by which folders are marked
// for saving. Nothing is made per folder: an index carries its node id, and the view asks only
// for the rows of the folders it has expanded, so a volume of 100,000 folders costs no more
// than the tree itself.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>

#include <memory>
#include <vector>

#include "filesystems/folder_tree.h"
#include "results/tree_checks.h"

namespace qvx {

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT

  public:
    enum Role : int {
        NodeIdRole = Qt::UserRole + 1,  // qulonglong
        DeletedRole,                    // bool: the folder is marked deleted
        FolderImageRole,                // int: the folder's picture, see FolderImage
    };

    // Which picture a folder shows: the root's, a folder never shown, one shown before, the
    // current folder picked in the tree, or the current folder opened from the file list.
    enum FolderImage : int {
        RootImage = 2,
        VisitedImage = 3,
        UnvisitedImage = 4,
        CurrentImage = 5,
        OpenedFromListImage = 7,
    };

    explicit FolderTreeModel(QObject* parent = nullptr);
    ~FolderTreeModel() override;

    // Shows `tree` with every mark cleared; null shows nothing. The model keeps the tree
    // alive; only the GUI thread may change it while it is shown.
    void setTree(std::shared_ptr<FolderTree> tree);
    const FolderTree* tree() const { return tree_.get(); }

    QModelIndex indexOf(NodeId id) const;
    NodeId nodeAt(const QModelIndex& index) const;

    // The folders checked themselves, parents before children: the tree's part of a save.
    std::vector<NodeId> checkedFolders() const;
    CheckState checkState(NodeId id) const;
    // A click on a folder's check box (see TreeChecks::toggle).
    void toggleCheck(NodeId id);

    // Makes `id` the current folder (the one the file list shows): the one before it shows
    // it was visited. `fromList`: opened from a folder row of the file list.
    void setCurrentFolder(NodeId id, bool fromList = false);
    NodeId currentFolder() const { return current_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  signals:
    // The marks changed: what a save would write is different now.
    void checksChanged();

  private:
    bool holds(NodeId id) const { return tree_ && id < tree_->size(); }
    void announceChecks(const std::vector<NodeId>& changed);

    std::shared_ptr<FolderTree> tree_;
    std::unique_ptr<FolderTreeLinks> links_;
    std::unique_ptr<TreeChecks> checks_;
    std::vector<int> rowInParent_;  // each node's row among its parent's children
    std::vector<bool> visited_;
    NodeId current_ = kNoNode;
    bool currentFromList_ = false;
    QIcon folderIcon_;
    QIcon openFolderIcon_;
};

}  // namespace qvx
