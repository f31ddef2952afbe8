/*
 * Tests FolderTreeModel, which shows a shared FolderTree as a one-column Qt tree under a single
 * visible root row, with three-state check marks and a per-folder image telling which folder is
 * current and which were shown before. SmallTree builds the fixture, whose NodeIds come back from
 * add in the order folders are added. The tests move between NodeIds and QModelIndexes with
 * indexOf and nodeAt, change marks through setData, toggleCheck or real clicks on a view, and
 * count dataChanged and checksChanged emissions to fix how many notifications each change sends.
 */
#include "controls/folder_tree_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "results/found_entries.h"

namespace qvx {
namespace {

using test::folderEntry;

// Root
// ├── DCIM (deleted)
// │   ├── 100CANON
// │   └── 101CANON
// └── Docs
struct SmallTree {
    // Members initialise in declaration order, so tree must stay first; every later member calls
    // add on it.
    std::shared_ptr<FolderTree> tree = std::make_shared<FolderTree>();
    // The trailing true gives DCIM the deleted mark, which the model reports under DeletedRole.
    NodeId dcim = tree->add(tree->root(), folderEntry("DCIM", 3, 0, true));
    NodeId canon100 = tree->add(dcim, folderEntry("100CANON", 4, 3));
    NodeId canon101 = tree->add(dcim, folderEntry("101CANON", 5, 3));
    NodeId docs = tree->add(tree->root(), folderEntry("Docs", 6, 0));
};

// Reads the check state the model reports for a node, going through indexOf as a view would.
QVariant checkOf(const FolderTreeModel& model, NodeId id) {
    return model.data(model.indexOf(id), Qt::CheckStateRole);
}

TEST(FolderTreeModel, RootThenEveryFolderInTreeOrder) {
    SmallTree small;
    FolderTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With no tree set the model has no rows at all.
    EXPECT_EQ(model.rowCount(), 0);
    model.setTree(small.tree);

    // The single top-level row is the root folder itself, shown with the name "Root".
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(root.data().toString(), "Root");
    ASSERT_EQ(model.rowCount(root), 2);
    const QModelIndex dcim = model.index(0, 0, root);
    EXPECT_EQ(dcim.data().toString(), "DCIM");
    EXPECT_TRUE(dcim.data(FolderTreeModel::DeletedRole).toBool());
    EXPECT_EQ(model.index(1, 0, root).data().toString(), "Docs");
    EXPECT_EQ(model.rowCount(dcim), 2);
    EXPECT_EQ(model.index(1, 0, dcim).data().toString(), "101CANON");
    // Docs has no subfolders, so hasChildren is false for it.
    EXPECT_FALSE(model.hasChildren(model.index(1, 0, root)));

    EXPECT_EQ(model.parent(model.index(1, 0, dcim)), dcim);
    EXPECT_EQ(model.indexOf(small.canon101), model.index(1, 0, dcim));
    EXPECT_EQ(model.nodeAt(model.index(1, 0, dcim)), small.canon101);
    EXPECT_EQ(model.index(1, 0, dcim).data(FolderTreeModel::NodeIdRole).toULongLong(),
              small.canon101);
    // size() is one past the last NodeId, so it maps to no row and gives an invalid index.
    EXPECT_FALSE(model.indexOf(small.tree->size()).isValid());
    EXPECT_FALSE(model.index(2, 0, root).isValid());
    // Both the row past the last child and any column but 0 give invalid indexes.
    EXPECT_FALSE(model.index(0, 1, root).isValid());
    EXPECT_TRUE(model.flags(dcim).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(model.data(dcim, Qt::DecorationRole).value<QIcon>().isNull());

    // Setting a null tree empties the model again.
    model.setTree(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(FolderTreeModel, CheckBoxesPassMarksDownAndUpAndSayWhatChanged) {
    SmallTree small;
    FolderTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setTree(small.tree);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy marks(&model, &FolderTreeModel::checksChanged);

    // What a view sends for a click on an unchecked box.
    ASSERT_TRUE(model.setData(model.indexOf(small.canon100), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(checkOf(model, small.canon100), Qt::Checked);
    EXPECT_EQ(checkOf(model, small.canon101), Qt::Unchecked);
    EXPECT_EQ(checkOf(model, small.dcim), Qt::PartiallyChecked);
    EXPECT_EQ(checkOf(model, small.tree->root()), Qt::PartiallyChecked);
    // checksChanged fires once per setData, however many folders changed state with it.
    EXPECT_EQ(marks.count(), 1);
    // The clicked folder, its parent and the root, each announced under its own parent.
    EXPECT_EQ(changed.count(), 3);
    for (const auto& signal : changed) {
        EXPECT_EQ(signal.at(2).value<QList<int>>(), QList<int>{Qt::CheckStateRole});
    }

    // With both subfolders checked DCIM becomes fully checked, and checkedFolders lists the
    // checked folders in tree order; the root, still partly checked, is not in it.
    model.toggleCheck(small.canon101);
    EXPECT_EQ(checkOf(model, small.dcim), Qt::Checked);
    EXPECT_EQ(model.checkedFolders(),
              (std::vector<NodeId>{small.dcim, small.canon100, small.canon101}));

    // Unchecking a partly checked folder unchecks everything below it.
    ASSERT_EQ(checkOf(model, small.tree->root()), Qt::PartiallyChecked);
    ASSERT_TRUE(
        model.setData(model.indexOf(small.tree->root()), Qt::Unchecked, Qt::CheckStateRole));
    for (NodeId id = 0; id < small.tree->size(); ++id) {
        EXPECT_EQ(checkOf(model, id), Qt::Unchecked) << id;
    }
    EXPECT_TRUE(model.checkedFolders().empty());

    changed.clear();
    // A partial mark cannot be set directly, and names cannot be edited; both calls are refused
    // and send no dataChanged.
    EXPECT_FALSE(
        model.setData(model.indexOf(small.docs), Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.indexOf(small.docs), "Docs 2", Qt::EditRole));
    EXPECT_EQ(changed.count(), 0);
}

TEST(FolderTreeModel, TheCurrentFolderAndTheFoldersShownBefore) {
    SmallTree small;
    FolderTreeModel model;
    model.setTree(small.tree);
    const auto image = [&](NodeId id) {
        return model.data(model.indexOf(id), FolderTreeModel::FolderImageRole).toInt();
    };
    EXPECT_EQ(image(small.tree->root()), FolderTreeModel::RootImage);
    EXPECT_EQ(image(small.dcim), FolderTreeModel::UnvisitedImage);
    EXPECT_EQ(model.currentFolder(), kNoNode);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setCurrentFolder(small.dcim);
    EXPECT_EQ(image(small.dcim), FolderTreeModel::CurrentImage);
    // Only the newly current folder changes, as there was no current folder before.
    EXPECT_EQ(changed.count(), 1);
    const QIcon open = model.data(model.indexOf(small.dcim), Qt::DecorationRole).value<QIcon>();
    const QIcon closed = model.data(model.indexOf(small.docs), Qt::DecorationRole).value<QIcon>();
    EXPECT_NE(open.cacheKey(), closed.cacheKey());

    // The second argument makes the folder show OpenedFromListImage instead of CurrentImage.
    model.setCurrentFolder(small.canon100, true);
    EXPECT_EQ(image(small.canon100), FolderTreeModel::OpenedFromListImage);
    EXPECT_EQ(image(small.dcim), FolderTreeModel::VisitedImage);
    // Two more notifications: the new current folder and DCIM, which turns from current to
    // visited.
    EXPECT_EQ(changed.count(), 3);
    model.setCurrentFolder(small.tree->root());
    model.setCurrentFolder(small.docs);
    EXPECT_EQ(image(small.tree->root()), FolderTreeModel::VisitedImage);
    // The root and DCIM, both current once, now show as visited; 101CANON was never current and
    // stays unvisited.
    EXPECT_EQ(image(small.canon101), FolderTreeModel::UnvisitedImage);

    model.setCurrentFolder(small.tree->size());  // not a folder of the tree: nothing changes
    EXPECT_EQ(model.currentFolder(), small.docs);
    model.setTree(small.tree);  // a new search: nothing shown yet
    EXPECT_EQ(image(small.dcim), FolderTreeModel::UnvisitedImage);
    EXPECT_EQ(model.currentFolder(), kNoNode);
}

// A tree view whose item options the test may read, to find an item's check box.
class CheckableTreeView : public QTreeView {
  public:
    // initViewItemOption is protected in QTreeView, hence the subclass. The option is filled as
    // the view would fill it for painting, with the check indicator forced on, and the style is
    // asked where it draws the box, so clicks hit it under any style.
    QPoint checkBoxCentre(const QModelIndex& index) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this)
            .center();
    }
};

TEST(FolderTreeModel, ClicksOnTheCheckBoxesOfAViewToggleTheMarks) {
    SmallTree small;
    FolderTreeModel model;
    model.setTree(small.tree);
    CheckableTreeView view;
    view.setModel(&model);
    view.expandAll();
    // The view is large enough that every row of the expanded fixture is visible, so each computed
    // point lands inside the viewport.
    view.resize(250, 254);
    view.show();
    const auto click = [&](NodeId id) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          view.checkBoxCentre(model.indexOf(id)));
    };

    click(small.canon100);
    EXPECT_EQ(checkOf(model, small.canon100), Qt::Checked);
    EXPECT_EQ(checkOf(model, small.dcim), Qt::PartiallyChecked);
    click(small.dcim);  // partly checked: becomes checked with all below it
    EXPECT_EQ(checkOf(model, small.canon101), Qt::Checked);
    EXPECT_EQ(checkOf(model, small.dcim), Qt::Checked);
    // Clicking a fully checked folder unchecks it and everything below it, and the root falls back
    // to unchecked because nothing remains marked.
    click(small.dcim);
    EXPECT_EQ(checkOf(model, small.canon100), Qt::Unchecked);
    EXPECT_EQ(checkOf(model, small.tree->root()), Qt::Unchecked);
}

TEST(FolderTreeModel, AHundredThousandFoldersAreMarkedWithAFewSignals) {
    auto tree = std::make_shared<FolderTree>();
    for (int i = 0; i < 1000; ++i) {
        const NodeId top = tree->add(tree->root(), folderEntry("Dir" + std::to_string(i)));
        for (int j = 0; j < 99; ++j) {
            tree->add(top, folderEntry("Sub" + std::to_string(j)));
        }
    }
    // One root, 1000 top folders and 99 subfolders under each: 1 + 1000 + 99 000 = 100 001.
    ASSERT_EQ(tree->size(), 100'001u);
    FolderTreeModel model;
    model.setTree(tree);
    QTreeView view;
    // Only the root is expanded, so the view lays out just the 1000 top folders rather than every
    // row.
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.expand(model.indexOf(tree->root()));
    view.resize(250, 254);
    view.show();

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.toggleCheck(tree->root());
    EXPECT_EQ(changed.count(), 1 + 1 + 1000);  // the root, its folders, each folder's folders
    // Every folder, the root included, ends up checked.
    EXPECT_EQ(model.checkedFolders().size(), tree->size());
    const NodeId last = tree->size() - 1;
    EXPECT_EQ(model.parent(model.indexOf(last)), model.indexOf(tree->node(last).parent));
    // The last node added is the 99th subfolder of the last top folder, so its row under its
    // parent is 98.
    EXPECT_EQ(model.indexOf(last).row(), 98);
}

}  // namespace
}  // namespace qvx
