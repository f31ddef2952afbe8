// The gallery of a picture search: an icon view of the found pictures, each a thumbnail
// centred in a 100 x 80 cell with its name under it, in the order they were found. The cells
// are wide enough for the longest names a search gives at the view's font. A picture
// that did not decode, is cut or was joined from pieces carries a mark, explained by its
// tooltip.
//
// While a search runs the view follows the newest pictures: after every third thumbnail added
// it scrolls six lines down (a line is a sixth of a row). The count of thumbnails towards that
// third is one counter for the whole program; neither clear() nor a new search resets it.
// The view follows only while the user leaves it at the end: scrolling away stops the
// following (the first pictures can be looked at while the search goes on), scrolling back to
// the end resumes it.
//
// Double-clicking a picture, or Enter on the selected one, emits pictureActivated(); the
// context menu (the right button, the Menu key or Shift+F10) offers "Save" for the selected
// pictures and "Save All", which emit saveRequested() and saveAllRequested().
#pragma once

#include "controls/thumbnail_model.h"

#include <QList>
#include <QListView>

#include <vector>

class QAction;

namespace qvx {

class CThumbsListCtrl : public QListView {
    Q_OBJECT

  public:
    explicit CThumbsListCtrl(QWidget* parent = nullptr);

    ThumbnailModel* thumbnails() const { return model_; }
    void addThumbnail(ThumbnailItem item);
    void addThumbnails(std::vector<ThumbnailItem> items);
    // Removes every picture (Back from the search page).
    void clear();
    int imageCount() const { return model_->count(); }

    // Selected rows, in ascending order.
    QList<int> selectedRows() const;
    QAction* saveAction() const { return saveAction_; }
    QAction* saveAllAction() const { return saveAllAction_; }

    // Thumbnails added since the view last scrolled to follow them (0, 1 or 2).
    static int scrollFollowCounter();

  signals:
    void pictureActivated(int row);
    void saveRequested(const QList<int>& rows);
    void saveAllRequested();

  protected:
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;

  private:
    QSize cellSize() const;
    void showContextMenu(QPoint globalPosition);
    // Where a menu opened from the keyboard appears: on the current picture, or in the corner.
    QPoint keyboardMenuPosition() const;
    void countAddedThumbnails(int added);
    void scrollToFollow();
    void noteScrolled(int value);
    int lineStep() const;

    ThumbnailModel* model_;
    QAction* saveAction_;
    QAction* saveAllAction_;
    int pendingFollowLines_ = 0;
    bool following_ = true;           // the user left the view at the end
    bool scrollingToFollow_ = false;  // a move of the view's own, not the user's
};

}  // namespace qvx
