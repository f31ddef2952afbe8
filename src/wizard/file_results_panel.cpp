/*
 * Builds the results view: a folder tree, a file list that reads the list model through a filter,
 * a preview beside them, the progress strip above and the destination row below. Row numbers used
 * by the rest of the page are rows of the unfiltered files() model, and rowOf, viewIndexOf and
 * shownRows translate between those and the view's indexes. Filter edits go straight to the
 * filter, and each model reset rebuilds the type choices. The context menus only emit requests and
 * leave the work to whoever connects them. beginSearch empties the views before a search and
 * endSearch brings the hint back after it.
 */
#include "wizard/file_results_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/file_list_model.h"
#include "controls/folder_tree_model.h"
#include "results/date_text.h"
#include "wizard/file_preview_pane.h"
#include "wizard/file_search_progress.h"
#include "wizard/file_system_texts.h"
#include "wizard/ui_text.h"
#include "wizard/wizard_texts.h"

namespace qvx {

// Every child widget and model is parented to the panel, so Qt deletes them together with it.
FileResultsPanel::FileResultsPanel(QWidget* parent)
    : QWidget(parent),
      folders_(new FolderTreeModel(this)),
      files_(new FileListModel(this)),
      filter_(new FileListFilter(this)),
      nameFilter_(new QLineEdit(this)),
      typeFilter_(new QComboBox(this)),
      deletedOnly_(new QCheckBox(textOf(texts::kDeletedOnly), this)),
      progress_(new FileSearchProgress(false, this)),
      folderTree_(new QTreeView(this)),
      currentFolderLabel_(new QLabel(textOf(texts::kCurrentFolder), this)),
      currentFolder_(new QLineEdit(this)),
      fileList_(new QTreeView(this)),
      preview_(new FilePreviewPane(this)),
      destinationLabel_(new QLabel(textOf(texts::kDestinationLabel), this)),
      destination_(new QLineEdit(this)),
      browse_(new QPushButton(textOf(texts::kBrowse), this)),
      openFolder_(new QPushButton(textOf(texts::kOpenContaningFolder), this)),
      hint_(new QLabel(textOf(texts::kSelectAndSaveStatus), this)) {
    folderTree_->setModel(folders_);
    folderTree_->setHeaderHidden(true);
    folderTree_->setMinimumWidth(225);
    // A custom policy routes right clicks to showTreeMenu, which offers only "Save".
    folderTree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(folderTree_, &QTreeView::customContextMenuRequested, this,
            &FileResultsPanel::showTreeMenu);

    currentFolder_->setReadOnly(true);

    // The view sees the filter, not the model, so an index taken from fileList_ must go through
    // rowOf before it names a files() row.
    filter_->setSourceModel(files_);
    fileList_->setModel(filter_);
    fileList_->setRootIsDecorated(false);
    fileList_->setUniformRowHeights(true);
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fileList_->setContextMenuPolicy(Qt::CustomContextMenu);
    // These starting widths come from the model; fitColumns below only ever widens them.
    for (int column = 0; column < FileListModel::ColumnCount; ++column) {
        fileList_->setColumnWidth(column, FileListModel::headerWidth(column));
    }
    QHeaderView* header = fileList_->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 means no column shows an arrow until the first header click.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    fitColumns();
    // Sorting is done by the model's clickHeader, not by the view, and the arrow is then set from
    // the column and order the model reports, so both always agree.
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        files_->clickHeader(column);
        header->setSortIndicator(files_->sortColumn(), files_->sortOrder());
    });
    connect(fileList_, &QTreeView::customContextMenuRequested, this,
            &FileResultsPanel::showListMenu);

    destination_->setMaxLength(260);
    destinationLabel_->setWordWrap(true);
    openFolder_->setToolTip(textOf(texts::kOpenContainingFolderTip));
    hint_->setWordWrap(true);

    nameFilter_->setPlaceholderText(textOf(texts::kNameFilterHint));
    nameFilter_->setClearButtonEnabled(true);
    connect(nameFilter_, &QLineEdit::textChanged, filter_, &FileListFilter::setNameText);
    // Index 0 is the "any type" entry added by offerListedTypes, and -1 is what a cleared box
    // reports; both mean no type filter.
    connect(typeFilter_, &QComboBox::currentIndexChanged, this, [this](int index) {
        filter_->setTypeText(index <= 0 ? QString() : typeFilter_->itemText(index));
    });
    connect(deletedOnly_, &QCheckBox::toggled, filter_, &FileListFilter::setDeletedOnly);
    // Each reset of the list, such as a new folder being shown, rebuilds the type choices; the
    // direct call gives the box its "any type" entry before any folder is listed.
    connect(files_, &QAbstractItemModel::modelReset, this, &FileResultsPanel::offerListedTypes);
    offerListedTypes();
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(nameFilter_, 2);
    filterRow->addWidget(typeFilter_, 1);
    filterRow->addWidget(deletedOnly_);

    auto* currentRow = new QHBoxLayout;
    currentRow->addWidget(currentFolderLabel_);
    currentRow->addWidget(currentFolder_, 1);
    auto* listSide = new QWidget(this);
    auto* right = new QVBoxLayout(listSide);
    right->setContentsMargins(0, 0, 0, 0);
    right->addLayout(currentRow);
    right->addLayout(filterRow);
    right->addWidget(fileList_, 1);
    // The user can give the tree or the list more room for long names (a larger font).
    auto* views = new QSplitter(Qt::Horizontal, this);
    // Non-collapsible children keep any of the three panes from being dragged to zero width.
    views->setChildrenCollapsible(false);
    views->addWidget(folderTree_);
    views->addWidget(listSide);
    views->addWidget(preview_);
    // Extra width goes to the tree and the list in a 1:2 ratio, while the preview keeps its own
    // size.
    views->setStretchFactor(0, 1);
    views->setStretchFactor(1, 2);
    views->setStretchFactor(2, 0);

    auto* destinationRow = new QHBoxLayout;
    destinationRow->addWidget(destination_, 1);
    destinationRow->addWidget(browse_);
    destinationRow->addWidget(openFolder_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(progress_);
    layout->addWidget(views, 1);
    layout->addWidget(destinationLabel_);
    layout->addLayout(destinationRow);
    layout->addWidget(hint_);
    setTabOrder(folderTree_, fileList_);

    // F6 goes to the folder tree, F7 to the file list with its first row current.
    auto* toTree = new QShortcut(QKeySequence(Qt::Key_F6), this);
    // Window context lets F6 and F7 work from anywhere in the window, not only while the panel has
    // focus.
    toTree->setContext(Qt::WindowShortcut);
    connect(toTree, &QShortcut::activated, this, [this] { folderTree_->setFocus(); });
    auto* toList = new QShortcut(QKeySequence(Qt::Key_F7), this);
    toList->setContext(Qt::WindowShortcut);
    connect(toList, &QShortcut::activated, this, [this] {
        fileList_->setFocus();
        // An empty filtered list gets focus only, since index(0, 0) would then be invalid.
        if (filter_->rowCount() > 0) {
            fileList_->setCurrentIndex(filter_->index(0, 0));
        }
    });
}

void FileResultsPanel::fitColumns() {
    // What the Size, Date and Time columns show at their widest: their formats are fixed.
    QString month;
    // Finds the month name with the widest advance in the current font, starting from an empty
    // string; on a tie the earlier month is kept.
    for (unsigned number = 1; number <= 12; ++number) {
        const QString name = textOf(monthName(number));
        if (fileList_->fontMetrics().horizontalAdvance(name) >
            fileList_->fontMetrics().horizontalAdvance(month)) {
            month = name;
        }
    }
    // Columns 0 and 1 have no sample text, so their contents width is 0 and only the header
    // decides it; the others measure a ten-digit size, a date with the widest month and a full
    // time.
    const QString widest[FileListModel::ColumnCount] = {{},
                                                        {},
                                                        QStringLiteral("0000000000"),
                                                        QStringLiteral("00-%1-0000").arg(month),
                                                        QStringLiteral("00:00:00")};
    // The room the item delegate leaves beside a cell's text.
    const int textMargins =
        2 * (fileList_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, fileList_) + 1);
    const QHeaderView* header = fileList_->header();
    for (int column = 0; column < FileListModel::ColumnCount; ++column) {
        const int contents =
            widest[column].isEmpty()
                ? 0
                : fileList_->fontMetrics().horizontalAdvance(widest[column]) + textMargins;
        // Taking the largest of the current size, the header's hint and the contents means a
        // column never shrinks; for example 80, 60 and 95 give 95.
        fileList_->setColumnWidth(column, std::max({header->sectionSize(column),
                                                    header->sectionSizeHint(column), contents}));
    }
}

void FileResultsPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The base handler runs first, and after a font change the column widths are measured again in
    // the new font.
    if (event->type() == QEvent::FontChange) {
        fitColumns();
    }
}

void FileResultsPanel::beginSearch() {
    // The tree model is given no tree and the list is cleared before the progress starts, so no
    // results from the previous search stay visible during the new one.
    folders_->setTree(nullptr);
    files_->clear();
    currentFolder_->clear();
    preview_->showNothing();
    progress_->begin();
    hint_->hide();
}

void FileResultsPanel::endSearch() {
    progress_->end();
    hint_->show();
}

void FileResultsPanel::showText(TextField field, const QString& text) {
    progress_->showText(field, text);
}

void FileResultsPanel::showProgress(int percent, const QString& barText) {
    progress_->showProgress(percent, barText);
}

QPushButton* FileResultsPanel::stopButton() const {
    return progress_->stopButton();
}

int FileResultsPanel::rowOf(const QModelIndex& viewIndex) const {
    // An invalid view index maps to an invalid source index, which gives -1.
    const QModelIndex source = filter_->mapToSource(viewIndex);
    return source.isValid() ? source.row() : -1;
}

QModelIndex FileResultsPanel::viewIndexOf(int row) const {
    return filter_->mapFromSource(files_->index(row, 0));
}

// Walks the filter's rows in view order and maps each back to its files() row, so sorting and
// filtering are reflected in the result.
std::vector<int> FileResultsPanel::shownRows() const {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(filter_->rowCount()));
    for (int row = 0; row < filter_->rowCount(); ++row) {
        rows.push_back(rowOf(filter_->index(row, 0)));
    }
    return rows;
}

void FileResultsPanel::offerListedTypes() {
    // The chosen type is remembered as text before the box is cleared, because the indexes change
    // with the new list.
    const QString chosen = typeFilter_->currentIndex() > 0 ? typeFilter_->currentText() : QString();
    QStringList types;
    for (const ListRow& row : files_->rows()) {
        const QString type = textOf(row.type);
        if (!types.contains(type)) {
            types << type;
        }
    }
    // Only the listed types are sorted, so "any type" added afterwards always stays at index 0.
    types.sort(Qt::CaseInsensitive);
    // Blocking the box's signals stops clear, addItem and setCurrentIndex from reaching the filter
    // in between; the filter is set once, at the end.
    const QSignalBlocker quiet(typeFilter_);
    typeFilter_->clear();
    typeFilter_->addItem(textOf(texts::kAnyType));
    typeFilter_->addItems(types);
    // A type still listed stays chosen; otherwise every type is shown again.
    const int index = chosen.isEmpty() ? 0 : std::max(0, typeFilter_->findText(chosen));
    typeFilter_->setCurrentIndex(index);
    filter_->setTypeText(index == 0 ? QString() : chosen);
}

QString FileResultsPanel::destination() const {
    // Leading and trailing spaces the user typed are dropped from the folder.
    return destination_->text().trimmed();
}

void FileResultsPanel::setDestination(const QString& folder) {
    destination_->setText(folder);
}

void FileResultsPanel::showTreeMenu(const QPoint& at) {
    QMenu menu(this);
    QAction* save = menu.addAction(textOf(texts::kSaveMenuItem));
    menu.setDefaultAction(save);
    // exec blocks until the menu closes and returns null when it is dismissed, so a dismissed menu
    // emits nothing.
    if (menu.exec(folderTree_->viewport()->mapToGlobal(at)) == save) {
        emit saveRequested();
    }
}

void FileResultsPanel::showListMenu(const QPoint& at) {
    // A right click with no row selected leaves the list without a menu, so open and save are only
    // requested for a selection.
    if (!fileList_->selectionModel()->hasSelection()) {
        return;  // no row chosen: no menu
    }
    QMenu menu(this);
    QAction* open = menu.addAction(textOf(texts::kOpenMenuItem));
    menu.addSeparator();
    QAction* save = menu.addAction(textOf(texts::kSaveMenuItem));
    QAction* saveAll = menu.addAction(textOf(texts::kSaveAllMenuItem));
    menu.setDefaultAction(save);
    // Only a chosen action emits a signal, and a dismissed menu returns null, which matches none
    // of the three.
    QAction* chosen = menu.exec(fileList_->viewport()->mapToGlobal(at));
    if (chosen == open) {
        emit openRequested();
    } else if (chosen == save) {
        emit saveRequested();
    } else if (chosen == saveAll) {
        emit saveAllRequested();
    }
}

}  // namespace qvx
