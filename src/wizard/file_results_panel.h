// The results page of the file-system searches: while the search runs, its progress bar, text
// lines, counter and "Stop Search"; then the folder tree with its check boxes, the "Current
// Folder" field, the file list, the destination with "Browse" and its label, "Open Contaning
// Folder" and the hint.
#pragma once

#include <QWidget>

#include "core/engine_observer.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

namespace qvx {

class FileListModel;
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
    FileListModel* files() const { return files_; }
    QTreeView* folderTree() const { return folderTree_; }
    QTreeView* fileList() const { return fileList_; }
    QLineEdit* currentFolder() const { return currentFolder_; }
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

  private:
    void showTreeMenu(const QPoint& at);
    void showListMenu(const QPoint& at);

    FolderTreeModel* folders_;
    FileListModel* files_;
    FileSearchProgress* progress_;
    QTreeView* folderTree_;
    QLabel* currentFolderLabel_;
    QLineEdit* currentFolder_;
    QTreeView* fileList_;
    QLabel* destinationLabel_;
    QLineEdit* destination_;
    QPushButton* browse_;
    QPushButton* openFolder_;
    QLabel* hint_;
};

}  // namespace qvx
