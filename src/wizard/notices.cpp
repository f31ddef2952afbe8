#include "wizard/notices.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/color_static.h"
#include "wizard/page_style.h"
#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

QLabel* textLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

QLabel* pictureLabel(QStyle::StandardPixmap which, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(QApplication::style()->standardIcon(which).pixmap(32, 32));
    label->setAlignment(Qt::AlignTop);
    return label;
}

QFont headingFont(const QFont& base) {
    QFont font = base;
    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

// A wrapped text's column: as wide as its widest paragraph on one line, but no wider than
// a comfortable reading measure of its own font, so a larger font widens the notice too.
void giveTextItsWidth(QLabel* label) {
    static constexpr int kReadingMeasure = 64;  // average characters a line
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& paragraph : label->text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    }
    label->setMinimumWidth(std::min(widest, kReadingMeasure * metrics.averageCharWidth()));
}

// The notice is as wide and as tall as its texts need; the user has nothing to resize.
void fitToTexts(QDialog* notice) {
    for (QLabel* label : notice->findChildren<QLabel*>()) {
        if (label->wordWrap()) {
            giveTextItsWidth(label);
        }
    }
    // The height follows from the wrapped lines at that width; left to the window system it
    // is cut to a share of the screen, and a large font then loses the last lines.
    const int width = notice->layout()->minimumSize().width();
    notice->setFixedSize(width, notice->layout()->totalHeightForWidth(width));
}

// The maker's contact link: shown, but it leads nowhere (no address is given to it).
CLinkCur* contactLink(QWidget* parent) {
    return new CLinkCur(QString::fromUtf8(texts::kContactLink), parent);
}

}  // namespace

CDestinationNotice::CDestinationNotice(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(texts::kAppTitle));
    usePageBackground(this);

    auto* heading = textLabel(texts::kDestinationNoticeHeading, this);
    heading->setFont(headingFont(font()));
    auto* important = textLabel(texts::kDestinationNoticeImportant, this);
    important->setFont(headingFont(font()));
    important->hide();
    auto* link = contactLink(this);
    link->hide();

    auto* points = new QGroupBox(this);
    auto* grid = new QGridLayout(points);
    grid->addWidget(textLabel(texts::kDestinationNoticePoint1, points), 0, 1);
    grid->addWidget(pictureLabel(QStyle::SP_MessageBoxWarning, points), 1, 0);
    grid->addWidget(textLabel(texts::kDestinationNoticePoint2, points), 1, 1);
    grid->addWidget(textLabel(texts::kDestinationNoticePoint3, points), 2, 1);
    grid->setColumnStretch(1, 1);

    auto* continueButton = new QPushButton(QString::fromUtf8(texts::kContinue), this);
    continueButton->setDefault(true);
    connect(continueButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(pictureLabel(QStyle::SP_MessageBoxInformation, this));
    top->addWidget(heading, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(important);
    layout->addWidget(points);
    layout->addWidget(link);
    layout->addWidget(continueButton, 0, Qt::AlignHCenter);
    fitToTexts(this);
}

CMsgStand::CMsgStand(QWidget* parent, const QString& unreadableNote) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(texts::kAppTitle));
    usePageBackground(this);
    auto* done = textLabel(texts::kCompletionDone, this);
    QFont bold = done->font();
    bold.setBold(true);
    done->setFont(bold);

    auto* ok = new QPushButton(QString::fromUtf8(texts::kOk), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* further = new QHBoxLayout;
    auto* furtherText = textLabel(texts::kCompletionFurther, this);
    furtherText->setWordWrap(false);
    further->addWidget(furtherText);
    further->addWidget(contactLink(this));
    further->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(done);
    if (!unreadableNote.isEmpty()) {
        auto* note = new QLabel(unreadableNote, this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addWidget(textLabel(texts::kCompletionAdvice, this));
    layout->addWidget(textLabel(texts::kCompletionPoint1, this));
    layout->addWidget(textLabel(texts::kCompletionPoint2, this));
    layout->addWidget(textLabel(texts::kCompletionSupport, this));
    layout->addLayout(further);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    fitToTexts(this);
}

}  // namespace qvx
