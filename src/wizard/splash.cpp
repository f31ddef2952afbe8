/*
 * Builds the start-up splash, a frameless dialog with the title and a tagline over a painted
 * background. A single-shot timer closes it through reject(). Every size comes from the title
 * font's line height, so the window grows with the font.
 */
#include "wizard/splash.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "wizard/app_art.h"
#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

// Scales the label's inherited point size by sizeFactor and sets the colour as the palette's
// WindowText.
QLabel* textLabel(const QString& text, qreal sizeFactor, bool bold, QColor colour,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * sizeFactor);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

CSplash::CSplash(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), timer_(new QTimer(this)) {
    setWindowTitle(QString::fromUtf8(texts::kAppTitle));
    setWindowIcon(applicationIcon());
    auto* title = textLabel(QString::fromUtf8(texts::kAppTitle), 2.4, true, Qt::white, this);
    auto* line = textLabel(QStringLiteral("Finds lost pictures on disks and memory cards"), 1.1,
                           false, QColor(20, 30, 60), this);
    // Every length in the title's line height: the picture grows with the font.
    const int unit = title->fontMetrics().height();
    // For example, a line height of 20 gives an emblem side of 60, a left margin of 90 and a
    // minimum height of 120.
    emblemSide_ = unit * 3;
    auto* texts = new QVBoxLayout;
    texts->addStretch(3);
    texts->addWidget(title);
    texts->addWidget(line);
    texts->addStretch(2);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(emblemSide_ * 3 / 2, unit, unit, unit);
    layout->addLayout(texts);
    setMinimumHeight(emblemSide_ + 3 * unit);
    // The layout's size hint, raised to at least 12 line heights wide and the emblem side plus 3
    // line heights tall.
    setFixedSize(sizeHint().expandedTo(QSize(unit * 12, emblemSide_ + 3 * unit)));

    timer_->setSingleShot(true);
    timer_->setInterval(kShowMilliseconds);
    // Firing calls reject(), so exec() on the splash returns Rejected after kShowMilliseconds.
    connect(timer_, &QTimer::timeout, this, &QDialog::reject);
    timer_->start();
}

void CSplash::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    paintSplashBackground(painter, rect(), emblemSide_);
}

}  // namespace qvx
