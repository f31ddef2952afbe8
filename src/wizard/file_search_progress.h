// The progress lines of a file-system search, as the results page and the Advance Search's
// page of file systems show them while a search runs: the line above the bar, the bar with
// its text, the procedure's caption with its counter (and the boot-sector counter of the
// Advance Search), and "Stop Search".
#pragma once

#include <QWidget>

#include "core/engine_observer.h"

class QLabel;
class QPushButton;

namespace qvx {

class CTextProgressCtrl;

class FileSearchProgress : public QWidget {
    Q_OBJECT

  public:
    // `bootSectors`: with the "Boot Sectors Found" counter.
    FileSearchProgress(bool bootSectors, QWidget* parent);

    // A search starts: the bar at 0, the counters at 0, "Stop Search" shown.
    void begin();
    // It ended: the bar, its line and "Stop Search" go; the captions and counters stay.
    void end();
    void showText(TextField field, const QString& text);
    void showProgress(int percent, const QString& barText);

    CTextProgressCtrl* progressBar() const { return progress_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QLabel* searchModeLabel() const { return searchModeLabel_; }
    QLabel* counter() const { return counter_; }
    QLabel* bootSectorsCounter() const { return bootSectors_; }
    QPushButton* stopButton() const { return stop_; }

  private:
    CTextProgressCtrl* progress_;
    QLabel* progressLabel_;
    QLabel* searchModeLabel_;
    QLabel* counter_;
    QLabel* bootSectors_;  // null without the boot-sector counter
    QPushButton* stop_;
};

}  // namespace qvx
