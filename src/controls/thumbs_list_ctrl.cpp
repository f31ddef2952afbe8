/*
 * Shows the found pictures of a search as a wrapping icon grid over a ThumbnailModel, and makes
 * the view trail the newest ones while a search fills it. Every rowsInserted from the model feeds
 * countAddedThumbnails(). Each time the shared counter reaches three, it queues a
 * scrollToFollow(). noteScrolled() watches the scroll bar to decide whether following is on. The
 * cell size and the scroll step are worked out from the font and the grid, and are set again on
 * font or style changes and on geometry updates. A double-click, Enter and the context menu's two
 * actions become this class's signals.
 */
#include "controls/thumbs_list_ctrl.h"

#include "controls/thumbnail_delegate.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace qvx {

namespace {

// With lineStep() a sixth of a row, six lines make about one row per three thumbnails: a 120-pixel
// row gives a 20-pixel step, and 6 × 20 = 120.
constexpr int kThumbnailsPerFollow = 3;
constexpr int kLinesPerFollow = 6;
// Added to both the width and the height of every cell, as space between neighbouring thumbnails.
constexpr int kGridMargin = 20;

int gScrollFollowCounter = 0;

}  // namespace

CThumbsListCtrl::CThumbsListCtrl(QWidget* parent)
    : QListView(parent),
      model_(new ThumbnailModel(this)),
      saveAction_(new QAction(QStringLiteral("Save"), this)),
      saveAllAction_(new QAction(QStringLiteral("Save All"), this)) {
    setViewMode(QListView::IconMode);
    // A static grid of equal cells lays out tens of thousands of items in one quick pass.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setWrapping(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setIconSize(ThumbnailModel::kThumbnailSize);
    setGridSize(cellSize());
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(model_);
    setItemDelegate(new ThumbnailDelegate(this));

    // Every scroll bar move reaches noteScrolled, the view's own ones included; scrollingToFollow_
    // tells the two kinds apart.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CThumbsListCtrl::noteScrolled);
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // first and last are inclusive, so rows 10 to 12 count as 3 thumbnails.
                countAddedThumbnails(last - first + 1);
            });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit pictureActivated(index.row()); });
    // Rows are read when the action fires, so Save acts on the selection as it stands at that
    // moment.
    connect(saveAction_, &QAction::triggered, this, [this] { emit saveRequested(selectedRows()); });
    connect(saveAllAction_, &QAction::triggered, this, &CThumbsListCtrl::saveAllRequested);
}

void CThumbsListCtrl::addThumbnail(ThumbnailItem item) {
    model_->append(std::move(item));
}

void CThumbsListCtrl::addThumbnails(std::vector<ThumbnailItem> items) {
    model_->append(std::move(items));
}

void CThumbsListCtrl::clear() {
    model_->clear();
}

QList<int> CThumbsListCtrl::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        rows.append(index.row());
    }
    // selectedIndexes() need not come in row order; sorting gives the ascending rows that callers
    // expect.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QSize CThumbsListCtrl::cellSize() const {
    // If thumbnailItemWidth gives 110 and the font is 16 pixels high, the cell is 130 x 116.
    return {thumbnailItemWidth(font(), this) + kGridMargin,
            ThumbnailModel::kThumbnailSize.height() + fontMetrics().height() + kGridMargin};
}

void CThumbsListCtrl::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        setGridSize(cellSize());
    }
}

int CThumbsListCtrl::scrollFollowCounter() {
    return gScrollFollowCounter;
}

// Counting one by one handles a batch that passes a third several times. With the counter at 2, a
// batch of 4 passes it twice, adds 12 lines and leaves the counter at 0.
void CThumbsListCtrl::countAddedThumbnails(int added) {
    for (int i = 0; i < added; ++i) {
        if (++gScrollFollowCounter == kThumbnailsPerFollow) {
            gScrollFollowCounter = 0;
            // Scrolled later, once the view has laid out what was just added. Requests that
            // pile up before then are made as one move: the same place, one repaint.
            if (pendingFollowLines_ == 0) {
                QMetaObject::invokeMethod(this, &CThumbsListCtrl::scrollToFollow,
                                          Qt::QueuedConnection);
            }
            pendingFollowLines_ += kLinesPerFollow;
        }
    }
}

void CThumbsListCtrl::scrollToFollow() {
    // The count is taken and zeroed even when not following. The next third then queues a fresh
    // call, and lines gathered while the user was away are dropped.
    const int lines = std::exchange(pendingFollowLines_, 0);
    if (!following_) {
        return;
    }
    // Runs the pending layout so the scroll bar's maximum already covers the new rows; otherwise
    // setValue would be clamped at the old end.
    executeDelayedItemsLayout();
    QScrollBar* bar = verticalScrollBar();
    // setValue emits valueChanged at once; the flag makes noteScrolled ignore that move, so
    // following stays on even when the move stops short of the end.
    scrollingToFollow_ = true;
    bar->setValue(bar->value() + lines * bar->singleStep());
    scrollingToFollow_ = false;
}

// Any move that is not the view's own following (the wheel, the scroll bar, the keys, a
// resize) decides by where it leaves the view: at the end, the view follows again.
void CThumbsListCtrl::noteScrolled(int value) {
    if (!scrollingToFollow_) {
        // At or past the maximum counts as the end. Content shorter than the view has a maximum of
        // 0, so following turns back on.
        following_ = value >= verticalScrollBar()->maximum();
    }
}

int CThumbsListCtrl::lineStep() const {
    // Never below 1, so even a grid shorter than six pixels still scrolls.
    return std::max(1, gridSize().height() / kLinesPerFollow);
}

void CThumbsListCtrl::updateGeometries() {
    QListView::updateGeometries();
    // Set after the base call has laid out the scroll bars, so that the line step from the current
    // grid is the one in force.
    verticalScrollBar()->setSingleStep(lineStep());
}

void CThumbsListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    // A menu opened from the keyboard has no mouse position to use, so it opens on the current
    // picture instead.
    showContextMenu(event->reason() == QContextMenuEvent::Keyboard ? keyboardMenuPosition()
                                                                   : event->globalPos());
    event->accept();
}

void CThumbsListCtrl::keyPressEvent(QKeyEvent* event) {
    // Menu and Shift+F10 are caught before the base class sees them, and open the same menu as the
    // right button. F10 counts only with Shift alone.
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        event->accept();
        showContextMenu(keyboardMenuPosition());
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QModelIndex current = currentIndex();
    // KeypadModifier is masked out so the keypad's Enter counts. Any other modifier, or a current
    // picture that is not selected, falls through to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        current.isValid() && selectionModel()->isSelected(current)) {
        event->accept();
        emit pictureActivated(current.row());
        return;
    }
    QListView::keyPressEvent(event);
}

QPoint CThumbsListCtrl::keyboardMenuPosition() const {
    const QModelIndex current = currentIndex();
    const QRect item = current.isValid() ? visualRect(current) : QRect();
    // An item scrolled out of sight would put the menu off the view, so then the point 4 pixels
    // inside the viewport's top-left corner is used.
    const QPoint inside = item.isValid() && viewport()->rect().intersects(item)
                              ? item.center()
                              : viewport()->rect().topLeft() + QPoint(4, 4);
    return viewport()->mapToGlobal(inside);
}

void CThumbsListCtrl::showContextMenu(QPoint globalPosition) {
    // The actions are enabled afresh for each opening from the current selection and count, so an
    // empty gallery offers neither.
    saveAction_->setEnabled(selectionModel()->hasSelection());
    saveAllAction_->setEnabled(model_->count() > 0);
    QMenu menu(this);
    menu.addAction(saveAction_);
    menu.addAction(saveAllAction_);
    menu.exec(globalPosition);
}

}  // namespace qvx
