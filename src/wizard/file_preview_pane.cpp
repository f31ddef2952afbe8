/*
 * Lays out a fixed-width framed pane: a square picture label above a caption that wraps, and
 * switches it between the Showing states. Each show method sets showing_, then the picture label's
 * content and whether it is enabled, then the caption through setCaption. setCaption elides the
 * name to the caption's width and puts the status text on the line below it.
 */
#include "wizard/file_preview_pane.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "wizard/file_system_texts.h"
#include "wizard/ui_text.h"

namespace qvx {
namespace {

// The side of the square picture room in window pixels; it also sets the pane's fixed width.
constexpr int kPictureSide = 180;

}  // namespace

FilePreviewPane::FilePreviewPane(QWidget* parent)
    : QFrame(parent), picture_(new QLabel(this)), caption_(new QLabel(this)) {
    setFrameShape(QFrame::StyledPanel);
    picture_->setFixedSize(pictureBox());
    picture_->setAlignment(Qt::AlignCenter);
    caption_->setWordWrap(true);
    caption_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption_->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture_, 0, Qt::AlignHCenter);
    layout->addWidget(caption_);
    layout->addStretch(1);
    // As wide as the picture's room: the name is elided to fit and wrapped lines flow below.
    setFixedWidth(kPictureSide + layout->contentsMargins().left() +
                  layout->contentsMargins().right() + 2 * frameWidth());
    // The pane starts in the Nothing state, with the no-preview text in the picture label.
    showNothing();
}

QSize FilePreviewPane::pictureBox() const {
    return {kPictureSide, kPictureSide};
}

void FilePreviewPane::showNothing() {
    showing_ = Showing::Nothing;
    picture_->clear();
    picture_->setText(textOf(texts::kNoPreview));
    // A disabled label greys out the placeholder text; a failure shows enabled.
    picture_->setEnabled(false);
    setCaption({}, {});
}

void FilePreviewPane::showReading(const QString& name) {
    showing_ = Showing::Reading;
    picture_->clear();
    picture_->setEnabled(false);
    setCaption(name, textOf(texts::kReadingPreview));
}

void FilePreviewPane::showPicture(const QImage& picture, const QString& name,
                                  const QString& notes) {
    showing_ = Showing::Picture;
    picture_->setEnabled(true);
    // The worker decoded for this screen's pixels per point; drawn at the room's size.
    QPixmap pixmap = QPixmap::fromImage(picture);
    // The decoded image has device pixels, so setting the ratio draws it at room size. For
    // example, 360x270 at ratio 2 fills 180x135.
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    picture_->setPixmap(pixmap);
    setCaption(name, notes);
}

void FilePreviewPane::showFailure(Showing why, const QString& name, const QString& text) {
    showing_ = why;
    picture_->clear();
    picture_->setEnabled(true);
    picture_->setText(textOf(texts::kNoPicture));
    setCaption(name, text);
}

void FilePreviewPane::setCaption(const QString& name, const QString& text) {
    // Before its first layout the caption can have a contents width of zero; the picture box's
    // width is used then.
    const int width = caption_->contentsRect().width() > 0 ? caption_->contentsRect().width()
                                                           : pictureBox().width();
    const QString shown = fontMetrics().elidedText(name, Qt::ElideMiddle, width);
    // The tooltip is set only when the name was elided, and it carries the full name.
    caption_->setToolTip(shown == name ? QString() : name);
    // An empty name, as in showNothing, leaves just the text with no blank first line.
    if (shown.isEmpty()) {
        caption_->setText(text);
    } else {
        caption_->setText(text.isEmpty() ? shown : shown + QLatin1Char('\n') + text);
    }
}

}  // namespace qvx
