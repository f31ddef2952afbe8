// The results page of the file-system searches: while the search runs, its progress bar, text
// lines, counter and "Stop Search"; then the folder tree with its check boxes, the "Current
// Folder" field, the file list with the preview beside it, the destination with "Browse" and its
// label, "Open Contaning Folder" and the hint.
#pragma once

#include <QWidget>

#include <vector>

#include "core/engine_observer.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QModelIndex;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

namespace qvx {

class FileListFilter;
class FileListModel;
class FilePreviewPane;
class FileSearchProgress;
class FolderTreeModel;

class FileResultsPanel : public QWidget {
    Q_OBJECT

  public:
    explicit FileResultsPanel(QWidget* parent = nullptr);

    // A search starts: the progress at 0, "Stop Search" shown, the tree and list empty.
    void beginSearch();
    // The search ended: the progress lines go, the tree and list stay.
    void endSearch();

    void showText(TextField field, const QString& text);
    void showProgress(int percent, const QString& barText);

    QString destination() const;
    void setDestination(const QString& folder);

    FolderTreeModel* folders() const { return folders_; }
    // Every row of the folder shown; the list shows those the filter lets through.
    FileListModel* files() const { return files_; }
    FileListFilter* filter() const { return filter_; }
    // The row of files() that an index of the list's view shows (-1 for none), and back.
    int rowOf(const QModelIndex& viewIndex) const;
    QModelIndex viewIndexOf(int row) const;
    // The rows of files() the list shows, in its order.
    std::vector<int> shownRows() const;
    QLineEdit* nameFilterBox() const { return nameFilter_; }
    QComboBox* typeFilterBox() const { return typeFilter_; }
    QCheckBox* deletedOnlyBox() const { return deletedOnly_; }
    QTreeView* folderTree() const { return folderTree_; }
    QTreeView* fileList() const { return fileList_; }
    QLineEdit* currentFolder() const { return currentFolder_; }
    FilePreviewPane* preview() const { return preview_; }
    QLineEdit* destinationBox() const { return destination_; }
    QPushButton* browseButton() const { return browse_; }
    QPushButton* openFolderButton() const { return openFolder_; }
    FileSearchProgress* progress() const { return progress_; }
    QPushButton* stopButton() const;
    QLabel* hint() const { return hint_; }

  signals:
    // The tree's context menu ("Save") and the list's ("Open", "Save", "Save All").
    void saveRequested();
    void saveAllRequested();
    void openRequested();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // The columns keep their starting widths unless a larger font would cut their titles or
    // the sizes, dates and times they show.
    void fitColumns();
    // The type box offers the types of the rows listed now.
    void offerListedTypes();
    void showTreeMenu(const QPoint& at);
    void showListMenu(const QPoint& at);

    FolderTreeModel* folders_;
    FileListModel* files_;
    FileListFilter* filter_;
    QLineEdit* nameFilter_;
    QComboBox* typeFilter_;
    QCheckBox* deletedOnly_;
    FileSearchProgress* progress_;
    QTreeView* folderTree_;
    QLabel* currentFolderLabel_;
    QLineEdit* currentFolder_;
    QTreeView* fileList_;
    FilePreviewPane* preview_;
    QLabel* destinationLabel_;
    QLineEdit* destination_;
    QPushButton* browse_;
    QPushButton* openFolder_;
    QLabel* hint_;
};

}  // namespace qvx
