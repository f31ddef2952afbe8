/*
 * Serves a FolderTree to a Qt view without making an object per folder: each index carries its
 * node id as its internal id, and rowInParent_, filled once by setTree, gives indexOf and parent a
 * node's row without searching its parent's children. Check marks live in a TreeChecks built over
 * FolderTreeLinks; a toggle returns the ids it changed, and announceChecks turns them into
 * dataChanged ranges grouped by parent, then emits checksChanged. setCurrentFolder keeps the
 * current and visited folders that choose each row's icon and FolderImageRole. Until setTree is
 * given a tree, no index is valid and the top level has no rows.
 */
#include "controls/folder_tree_model.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QStyle>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace qvx {
namespace {

// Maps the tree's three-state mark onto Qt's; Unchecked falls through to the shared Qt::Unchecked
// return.
Qt::CheckState qtCheckState(CheckState state) {
    switch (state) {
        case CheckState::Checked:
            return Qt::Checked;
        case CheckState::PartlyChecked:
            return Qt::PartiallyChecked;
        case CheckState::Unchecked:
            break;
    }
    return Qt::Unchecked;
}

}  // namespace

// Both icons are fetched once here and shared by every row; only the current folder gets the open
// one.
FolderTreeModel::FolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent),
      folderIcon_(QFileIconProvider().icon(QAbstractFileIconProvider::Folder)),
      openFolderIcon_(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon)) {}

FolderTreeModel::~FolderTreeModel() = default;

// The old marks are dropped before the links they were built from, and the new ones are built
// after them, all inside one model reset so a view never reads a half-built model.
void FolderTreeModel::setTree(std::shared_ptr<FolderTree> tree) {
    beginResetModel();
    checks_.reset();
    links_.reset();
    tree_ = std::move(tree);
    // Both tables are sized to the tree's node count (zero for a null tree), so every folder
    // starts unvisited.
    rowInParent_.assign(tree_ ? tree_->size() : 0, 0);
    visited_.assign(rowInParent_.size(), false);
    current_ = kNoNode;
    currentFromList_ = false;
    if (tree_) {
        for (const TreeNode& node : tree_->nodes()) {
            // Qt rows are ints: children past INT_MAX keep row 0 here, and rowCount stops at the
            // same limit.
            const auto count =
                std::min<std::size_t>(node.children.size(), std::numeric_limits<int>::max());
            for (std::size_t row = 0; row < count; ++row) {
                // at() checks each child id against the node count, so an id outside the tree
                // throws instead of writing past the table.
                rowInParent_.at(node.children[row]) = static_cast<int>(row);
            }
        }
        links_ = std::make_unique<FolderTreeLinks>(*tree_);
        checks_ = std::make_unique<TreeChecks>(*links_);
    }
    endResetModel();
}

// The root is the single top-level row 0; any other node uses the row cached by setTree. Ids
// outside the current tree give an invalid index.
QModelIndex FolderTreeModel::indexOf(NodeId id) const {
    if (!holds(id)) {
        return {};
    }
    return createIndex(id == tree_->root() ? 0 : rowInParent_[id], 0, quintptr{id});
}

// Rejects indexes of other models and ids past the current tree, such as an index kept from a
// larger tree shown earlier.
NodeId FolderTreeModel::nodeAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) {
        return kNoNode;
    }
    const auto id = static_cast<NodeId>(index.internalId());
    return holds(id) ? id : kNoNode;
}

// With no tree shown there are no marks, so the list is empty.
std::vector<NodeId> FolderTreeModel::checkedFolders() const {
    return checks_ ? checks_->checkedNodes() : std::vector<NodeId>{};
}

CheckState FolderTreeModel::checkState(NodeId id) const {
    return checks_ ? checks_->state(id) : CheckState::Unchecked;
}

// Ids outside the tree are ignored; the ids the toggle changed are repainted and announced.
void FolderTreeModel::toggleCheck(NodeId id) {
    if (checks_ && holds(id)) {
        announceChecks(checks_->toggle(id));
    }
}

// A folder becomes visited only when the current folder moves away from it. Both the old and the
// new row repaint their icon and picture; on the first call there is no old row, so only the new
// one is signalled.
void FolderTreeModel::setCurrentFolder(NodeId id, bool fromList) {
    if (!holds(id)) {
        return;
    }
    const NodeId before = current_;
    if (holds(before)) {
        visited_[before] = true;
    }
    current_ = id;
    currentFromList_ = fromList;
    const QList<int> roles{Qt::DecorationRole, FolderImageRole};
    for (const NodeId changed : {before, id}) {
        if (holds(changed)) {
            const QModelIndex at = indexOf(changed);
            emit dataChanged(at, at, roles);
        }
    }
}

// The span runs from the lowest to the highest changed row of a parent, so rows in between repaint
// too: changed rows 2 and 7 under one parent give one signal over rows 2 to 7.
void FolderTreeModel::announceChecks(const std::vector<NodeId>& changed) {
    if (changed.empty()) {
        return;
    }
    // One signal per parent over the rows that changed, not one per folder.
    std::map<NodeId, std::pair<int, int>> spans;
    for (const NodeId id : changed) {
        const int row = id == tree_->root() ? 0 : rowInParent_[id];
        // A new parent starts with the span row..row; for a parent seen before, the next line
        // widens its span.
        auto [at, added] = spans.try_emplace(tree_->node(id).parent, row, row);
        at->second = {std::min(at->second.first, row), std::max(at->second.second, row)};
    }
    const QList<int> roles{Qt::CheckStateRole};
    for (const auto& [parentId, rows] : spans) {
        const QModelIndex parentIndex = indexOf(parentId);
        emit dataChanged(index(rows.first, 0, parentIndex), index(rows.second, 0, parentIndex),
                         roles);
    }
    emit checksChanged();
}

// Only column 0 exists; the top level holds just the root, and below it a row is the position in
// the parent's children list.
QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!tree_ || row < 0 || column != 0) {
        return {};
    }
    if (!parent.isValid()) {
        return row == 0 ? createIndex(0, 0, quintptr{tree_->root()}) : QModelIndex();
    }
    const NodeId parentId = nodeAt(parent);
    if (parentId == kNoNode) {
        return {};
    }
    const auto& children = tree_->node(parentId).children;
    if (static_cast<std::size_t>(row) >= children.size()) {
        return {};
    }
    return createIndex(row, 0, quintptr{children[static_cast<std::size_t>(row)]});
}

// The root has no parent index; any other node's parent is found through indexOf, which uses the
// cached row.
QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    const NodeId id = nodeAt(child);
    if (id == kNoNode || id == tree_->root()) {
        return {};
    }
    return indexOf(tree_->node(id).parent);
}

// A parent in a column above 0 has no rows, and an invalid parent stands for the top level with
// its one root row.
int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!tree_ || parent.column() > 0) {
        return 0;
    }
    if (!parent.isValid()) {
        return 1;
    }
    const NodeId id = nodeAt(parent);
    if (id == kNoNode) {
        return 0;
    }
    return static_cast<int>(
        std::min<std::size_t>(tree_->node(id).children.size(), std::numeric_limits<int>::max()));
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

// FolderImageRole picks the first that applies: current (two pictures, by fromList), visited,
// root, otherwise unvisited, so a root shown before reads VisitedImage.
QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    const NodeId id = nodeAt(index);
    if (id == kNoNode) {
        return {};
    }
    const TreeNode& node = tree_->node(id);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return QString::fromStdString(node.folder.name);
        case Qt::DecorationRole:
            return id == current_ ? openFolderIcon_ : folderIcon_;
        case FolderImageRole:
            if (id == current_) {
                return currentFromList_ ? OpenedFromListImage : CurrentImage;
            }
            if (visited_[id]) {
                return VisitedImage;
            }
            return id == tree_->root() ? RootImage : UnvisitedImage;
        case Qt::CheckStateRole:
            // checks_ exists here: nodeAt returns a node only when a tree is shown, and setTree
            // builds the marks with every tree.
            return qtCheckState(checks_->state(id));
        case NodeIdRole:
            return QVariant::fromValue(qulonglong{id});
        case DeletedRole:
            return node.folder.deleted;
        default:
            return {};
    }
}

// Marks change only through toggle. Asking for the state a folder already has succeeds without any
// signal; asking for partly checked is refused.
bool FolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const NodeId id = nodeAt(index);
    if (id == kNoNode || role != Qt::CheckStateRole) {
        return false;
    }
    const auto wanted = static_cast<Qt::CheckState>(value.toInt());
    const CheckState now = checks_->state(id);
    std::vector<NodeId> changed;
    if (wanted == Qt::Checked && now != CheckState::Checked) {
        changed = checks_->toggle(id);
    } else if (wanted == Qt::Unchecked && now != CheckState::Unchecked) {
        // A partly checked folder is unchecked through checked, so everything below it is too.
        changed = checks_->toggle(id);
        // The change lists of both toggles are joined; an id in both only falls inside the same
        // parent's span again.
        if (now == CheckState::PartlyChecked) {
            auto more = checks_->toggle(id);
            changed.insert(changed.end(), more.begin(), more.end());
        }
    } else {
        return wanted != Qt::PartiallyChecked;
    }
    announceChecks(changed);
    return true;
}

// Every folder row is checkable and selectable; invalid or foreign indexes get no flags.
Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    if (nodeAt(index) == kNoNode) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

}  // namespace qvx
