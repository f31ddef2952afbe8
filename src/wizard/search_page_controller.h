// What the search page does: runs the picture search on the step worker and shows what it
// finds, stops it, ends it with the completion notice, and turns gallery pictures into opened
// copies and saved files.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "wizard/gallery_files.h"

class QWidget;

namespace qvx {

class CriteriaPageController;
class SearchPanel;
class StepWorker;
class UserPrompts;
struct SearchEnd;
struct SearchRequest;

class SearchPageController : public QObject {
    Q_OBJECT

  public:
    // Saving asks `criteria` for the destination (and lets it browse for one).
    SearchPageController(SearchPanel& panel, CriteriaPageController& criteria, UserPrompts& prompts,
                         QWidget* window);
    // Waits for the search and the copies: they read the disk this page was given.
    ~SearchPageController() override;

    // A search of `disk`: an empty gallery, the progress at 0, "Stop Search" shown.
    void start(const SearchedDisk& disk, SearchRequest request);
    // "Stop Search": the search ends at its next reading window, keeping what it found.
    void stop();
    // The window is closing: nothing more of the search is shown.
    void forget();
    bool running() const;
    // Back to the criteria page: the gallery is emptied.
    void leave();

    void openPicture(int row, const QString& workingFolder);
    void savePictures(const QList<int>& rows);
    void saveAllPictures();
    // "Open Containing Folder": the destination, or `logFolder` while there is none.
    void openContainingFolder(const QString& logFolder);

    GalleryFiles& galleryFiles() { return *galleryFiles_; }

  signals:
    void statusText(const QString& text);
    // The search ended and its completion notice was shown and closed.
    void ended();

  private:
    void onEnded(const SearchEnd& end);

    SearchPanel& panel_;
    CriteriaPageController& criteria_;
    UserPrompts& prompts_;
    QWidget* window_;
    StepWorker* worker_;
    GalleryFiles* galleryFiles_;
    SearchedDisk disk_;
};

}  // namespace qvx
