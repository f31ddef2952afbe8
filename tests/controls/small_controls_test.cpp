/*
 * Drives three small widgets through their setters and input events, then checks the results with
 * signal spies and grabbed pixels. The folder control's browse button calls an injected chooser
 * instead of a real dialog. The colour label's setters return the colour they replace, and the
 * label paints its own background. The link emits clicked and shows a pointing-hand cursor.
 */
#include "controls/color_static.h"
#include "controls/get_folder_control.h"

#include "widget_helpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(GetFolderControl, BrowseAsksWithTheOwnersTitleAndKeepsTheFieldOnCancel) {
    CGetFolderControl control;
    control.setDialogTitle("Please specify a folder for Log File...");
    control.setPath("/tmp");
    QString askedTitle;
    QString askedStart;
    QString answer = "/srv/pictures";
    // The chooser stands in for the folder dialog. The test sees the title and start folder passed
    // to it and replies without user input. answer is captured by reference, so clearing it later
    // changes the reply.
    control.setFolderChooser([&](QWidget*, const QString& title, const QString& start) {
        askedTitle = title;
        askedStart = start;
        return answer;
    });
    QSignalSpy changed(&control, &CGetFolderControl::pathChanged);

    QTest::mouseClick(control.browseButton(), Qt::LeftButton);
    EXPECT_EQ(askedTitle, "Please specify a folder for Log File...");
    EXPECT_EQ(askedStart, "/tmp");
    EXPECT_EQ(control.path(), "/srv/pictures");
    EXPECT_EQ(changed.count(), 1);

    answer.clear();  // the user cancels
    QTest::mouseClick(control.browseButton(), Qt::LeftButton);
    // The empty answer leaves the earlier choice in place.
    EXPECT_EQ(control.path(), "/srv/pictures");
}

TEST(ColorStatic, PaintsItsOwnColoursAndReturnsThePreviousOnes) {
    CColorStatic label("Min");
    label.resize(60, 20);
    // Before any colour is set, the background comes from the palette's Button role.
    EXPECT_EQ(label.backgroundColor(), label.palette().color(QPalette::Button));

    const QColor page(241, 244, 250);
    label.setBackgroundColor(page);
    const QColor defaultText = label.textColor();
    // setTextColor returns the colour it replaces, here the default text colour read just before.
    EXPECT_EQ(label.setTextColor(Qt::darkRed), defaultText);
    EXPECT_EQ(label.textColor(), QColor(Qt::darkRed));
    EXPECT_EQ(label.setBackgroundColor(page), page);
    // A pixel near the bottom-right corner of the 60 by 20 label, clear of the text, shows the set
    // background.
    EXPECT_EQ(testing::grabWidget(label).pixelColor(58, 18), page);
}

TEST(LinkCur, AClickReportsItself) {
    CLinkCur link("click here to contact us...");
    link.resize(200, 20);
    QSignalSpy clicked(&link, &CLinkCur::clicked);
    QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
}

}  // namespace
}  // namespace qvx
