// The splash that closes itself, the About box's version line, and the notices' texts in the
// order the user reads them.
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "wizard/about_box.h"
#include "wizard/notices.h"
#include "wizard/splash.h"
#include "wizard/wizard_texts.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

// The texts of the dialog's labels and buttons as laid out: top to bottom, left to right.
QStringList visibleTexts(QWidget& dialog) {
    dialog.layout()->activate();
    std::vector<std::pair<QPoint, QString>> placed;
    for (const QWidget* widget : dialog.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        const auto* button = qobject_cast<const QPushButton*>(widget);
        const QString text = label ? label->text() : button ? button->text() : QString();
        if (!text.isEmpty() && !widget->isHidden()) {
            placed.emplace_back(widget->mapTo(&dialog, QPoint(0, 0)), text);
        }
    }
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    QStringList texts;
    for (const auto& [position, text] : placed) {
        texts << text;
    }
    return texts;
}

QStringList fromUtf8(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) {
        list << QString::fromUtf8(text);
    }
    return list;
}

TEST(Startup, SplashClosesItselfAfterTwoSeconds) {
    CSplash splash;
    EXPECT_EQ(splash.windowTitle(), "QVX - Vorlane");
    EXPECT_EQ(splash.closeTimer()->interval(), 2000);
    EXPECT_EQ(splash.exec(), QDialog::Rejected);
}

// The splash's texts get the room their fonts need, at the system font and at 1.25 and 2
// times its size (a desktop scaled up, or a wider font than the one the splash was drawn for).
TEST(Startup, SplashFitsItsTextsAtEveryFontSize) {
    const QFont system = QApplication::font();
    for (const qreal factor : {1.0, 1.25, 2.0}) {
        QFont font = system;
        font.setPointSizeF(system.pointSizeF() * factor);
        QApplication::setFont(font);
        CSplash splash;
        splash.closeTimer()->stop();
        splash.show();
        QCoreApplication::processEvents();
        const QList<QLabel*> labels = splash.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2);
        for (const QLabel* label : labels) {
            const QRect needed(label->mapTo(&splash, QPoint(0, 0)), label->sizeHint());
            EXPECT_TRUE(splash.rect().contains(needed))
                << factor << " x: " << label->text().toStdString() << " needs " << needed.width()
                << " x " << needed.height() << " at " << needed.x() << "," << needed.y() << " in "
                << splash.width() << " x " << splash.height();
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
    QApplication::setFont(system);
}

TEST(Startup, AboutBoxShowsNameAndVersion) {
    EXPECT_TRUE(QRegularExpression(R"(^QVX - Vorlane Version - \d+\.\d+\.\d+$)")
                    .match(CAboutDlg::versionLine())
                    .hasMatch())
        << CAboutDlg::versionLine().toStdString();
    CAboutDlg about;
    EXPECT_TRUE(visibleTexts(about).contains(CAboutDlg::versionLine()));
}

TEST(Notices, ShowTheirTextsInReadingOrder) {
    CMsgStand completion;
    EXPECT_EQ(visibleTexts(completion),
              fromUtf8({texts::kCompletionDone, texts::kCompletionAdvice, texts::kCompletionPoint1,
                        texts::kCompletionPoint2, texts::kCompletionSupport,
                        texts::kCompletionFurther, texts::kContactLink, texts::kOk}));
    EXPECT_EQ(completion.windowTitle(), "QVX - Vorlane");
    // Sectors that could not be read are told right under the first line.
    const QString unreadable = QStringLiteral("3 sectors could not be read.");
    CMsgStand withUnreadable(nullptr, unreadable);
    const QStringList told = visibleTexts(withUnreadable);
    ASSERT_GE(told.size(), 2);
    EXPECT_EQ(told[1], unreadable);
    EXPECT_EQ(told.size(), visibleTexts(completion).size() + 1);

    CDestinationNotice destination;
    EXPECT_EQ(visibleTexts(destination),
              fromUtf8({texts::kDestinationNoticeHeading, texts::kDestinationNoticePoint1,
                        texts::kDestinationNoticePoint2, texts::kDestinationNoticePoint3,
                        texts::kContinue}));
    // Continue is the one way out.
    QTimer::singleShot(0, &destination,
                       [&] { test::click(destination.findChild<QPushButton*>()); });
    EXPECT_EQ(destination.exec(), QDialog::Accepted);
}

}  // namespace
}  // namespace qvx
