// The window shown while the program starts: one picture, closed by its own timer.
#pragma once

#include <QDialog>

class QTimer;

namespace qvx {

class CSplash : public QDialog {
    Q_OBJECT

  public:
    static constexpr int kShowMilliseconds = 2000;

    explicit CSplash(QWidget* parent = nullptr);

    // The timer that closes the splash (with QDialog::Rejected) when it fires.
    QTimer* closeTimer() const { return timer_; }

  private:
    QTimer* timer_;
};

}  // namespace qvx
