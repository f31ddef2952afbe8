#include "wizard/splash.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "wizard/app_art.h"
#include "wizard/wizard_texts.h"

namespace qvx {

CSplash::CSplash(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), timer_(new QTimer(this)) {
    setWindowTitle(QString::fromUtf8(texts::kAppTitle));
    setWindowIcon(applicationIcon());
    auto* picture = new QLabel(this);
    picture->setPixmap(splashPicture(QSize(480, 300)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    setFixedSize(sizeHint());

    timer_->setSingleShot(true);
    timer_->setInterval(kShowMilliseconds);
    connect(timer_, &QTimer::timeout, this, &QDialog::reject);
    timer_->start();
}

}  // namespace qvx
