// What the Advance Search's page of identified file systems does: runs the scan of the chosen
// sectors on the step worker with its texts, counters and progress ("Stop Search" keeps what
// was found), then lists the file systems it identified for the user to pick one.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "wizard/file_system_advance_step.h"
#include "wizard/gallery_files.h"

class QWidget;

namespace qvx {

class FoundFileSystemsPanel;
class StepWorker;
class UserPrompts;

class FoundFileSystemsPage : public QObject {
    Q_OBJECT

  public:
    FoundFileSystemsPage(FoundFileSystemsPanel& panel, UserPrompts& prompts, QWidget* window);
    ~FoundFileSystemsPage() override;

    // Scans `volume`'s sectors of `disk` for file systems of its type.
    void start(const SearchedDisk& disk, FileSystemVolume volume);
    void stop();
    // The window is closing: nothing more of the scan is shown.
    void forget();
    bool running() const;

    // What the last scan identified (null when it identified nothing), and the number (from
    // 1) of the file system chosen in the list (0 when none is).
    std::shared_ptr<const IdentifiedFileSystems> found() const { return found_; }
    int chosenNumber() const;

  signals:
    void statusText(const QString& text);
    // The scan ended and its file systems (or the reason there are none) are shown.
    void ended();

  private:
    void onEnded(AdvanceSearchEnd end);

    FoundFileSystemsPanel& panel_;
    UserPrompts& prompts_;
    QWidget* window_;
    StepWorker* worker_;
    std::shared_ptr<const IdentifiedFileSystems> found_;
};

}  // namespace qvx
