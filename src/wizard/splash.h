// The window shown while the program starts: the program's name and what it does over a
// painted sky, closed by its own timer. Its size follows its texts' fonts, so that no font or
// scaling cuts them.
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

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QTimer* timer_;
    int emblemSide_ = 0;
};

}  // namespace qvx
