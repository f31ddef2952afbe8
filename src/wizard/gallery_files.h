// What the gallery's pictures can become: a copy opened with the desktop's application, or
// files saved into the destination folder. Both read the picture's sectors again from the
// searched disk (the gallery keeps no picture bytes) and never write onto that disk.
//
// The pictures are taken from the gallery as values (name, first sector, length) when the
// user asks, before any dialog opens: the gallery goes on growing behind a modal dialog while
// a search runs, and is emptied by Back. The copying runs on a worker through the saving step
// of the engine; its progress arrives by queued signal, so no event loop runs inside it.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/sector_source.h"
#include "results/save_step.h"

class QProgressDialog;
class QWidget;

namespace qvx {

class StepWorker;
class ThumbnailModel;
class UserPrompts;

// The disk a search read: where its pictures are read again from.
struct SearchedDisk {
    std::string device;  // what the sector reader opens; no file is written onto it
    std::shared_ptr<SectorSource> source;
};

class GalleryFiles : public QObject {
    Q_OBJECT

  public:
    // Message boxes and the progress window appear over `window`.
    GalleryFiles(UserPrompts& prompts, QWidget* window);
    ~GalleryFiles() override;

    // The pictures in the given rows (rows outside the gallery are left out), as values.
    static std::vector<SaveItem> picturesAt(const ThumbnailModel& gallery, const QList<int>& rows);

    // Copies the picture into `workingFolder` as the next numbered copy (QVXC0.jpg, QVXC1.jpg,
    // ...) and hands the copy to the desktop when it is written. A failure is told in a
    // message box.
    void open(const SearchedDisk& disk, SaveItem picture, const QString& workingFolder);

    // Starts saving the pictures under their names into `folder` (made when missing), each cut
    // at its real end; the end brings a summary message (saved, renamed, failed, where). False,
    // after a message box, when the folder is refused or a saving runs already.
    bool save(const SearchedDisk& disk, std::vector<SaveItem> pictures, const QString& folder);

    bool saving() const;
    // Stops any copying and waits for it (the window is going away).
    void stopAndWait();

    // The number the next opened copy gets.
    std::uint32_t openCounter() const { return openCounter_; }

  signals:
    // A saving started, or it ended (and its summary was shown).
    void savingChanged(bool saving);
    // An opened copy was handed to the desktop.
    void opened(const QString& file);
    // An open() ended: the copy was handed on, or the failure told.
    void openEnded();

  private:
    // The folder, when files found on `disk` may be written there; else a message box.
    bool allowed(const SearchedDisk& disk, const QString& folder);
    void onSaved(Result<SaveOutcome> outcome);

    UserPrompts& prompts_;
    QWidget* window_;
    StepWorker* saver_;
    QPointer<QProgressDialog> progress_;
    std::uint32_t openCounter_ = 0;
};

}  // namespace qvx
