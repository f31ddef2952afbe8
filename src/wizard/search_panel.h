// The search page: the progress bar and its two text lines, the counters, the gallery of found
// pictures, "Stop Search" while a search runs and "Open Containing Folder" after it.
#pragma once

#include <QWidget>

#include "core/engine_observer.h"

class QLabel;
class QPushButton;

namespace qvx {

class CTextProgressCtrl;
class CThumbsListCtrl;

class SearchPanel : public QWidget {
    Q_OBJECT

  public:
    explicit SearchPanel(QWidget* parent = nullptr);

    // A search starts: an empty gallery, the progress bar at 0, "Stop Search" shown.
    void beginSearch();
    // The search ended (finished or stopped): the progress lines go, the gallery stays,
    // "Open Containing Folder" comes.
    void endSearch();
    // Back to the criteria: the gallery is emptied.
    void leave();

    void showText(TextField field, const QString& text);
    void showProgress(int percent, const QString& barText);

    CTextProgressCtrl* progressBar() const { return progress_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QLabel* searchModeLabel() const { return searchModeLabel_; }
    CThumbsListCtrl* gallery() const { return gallery_; }
    // How many pictures the gallery holds; when the search has ended, per type too.
    QLabel* picturesFoundLabel() const { return pictures_; }
    QPushButton* stopButton() const { return stop_; }
    QPushButton* openFolderButton() const { return openFolder_; }

  private:
    void showPictureCount(bool perType);

    CTextProgressCtrl* progress_;
    QLabel* progressLabel_;
    QLabel* searchModeLabel_;
    QLabel* directories_;
    QLabel* bootSectors_;
    QLabel* pictures_;
    CThumbsListCtrl* gallery_;
    QPushButton* stop_;
    QPushButton* openFolder_;
};

}  // namespace qvx
