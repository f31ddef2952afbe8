// The gallery's keys as a Linux desktop has them: the Menu key and Shift+F10 open the context
// menu on the current picture, Enter opens the selected picture.
#include "controls/thumbs_list_ctrl.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

#include "widget_helpers.h"

namespace qvx {
namespace {

// What the test sees of a popup: the texts of its actions and its top-left in global coordinates.
struct OpenedMenu {
    QStringList actions;
    QPoint position;  // global
};

// Presses the key and notes the popup menu it opened (closing it again), if any.
std::optional<OpenedMenu> menuOpenedBy(QWidget& view, Qt::Key key, Qt::KeyboardModifiers mods) {
    std::optional<OpenedMenu> opened;
    // A zero-time timer runs at the next round of event processing: inside any loop the popup
    // runs, or in processEvents after the key. It inspects whatever popup is then active and
    // closes it. If no popup is active, opened stays empty.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            OpenedMenu seen{{}, menu->pos()};
            for (QAction* action : menu->actions()) {
                seen.actions << action->text();
            }
            opened = seen;
            menu->close();
        }
    });
    QTest::keyClick(&view, key, mods);
    QCoreApplication::processEvents();
    return opened;
}

class GalleryKeys : public ::testing::Test {
  protected:
    GalleryKeys() {
        std::vector<ThumbnailItem> items;
        // Twelve pictures named VOKA00001.jpg to VOKA00012.jpg, enough for the view to hold
        // several rows.
        for (int i = 1; i <= 12; ++i) {
            QImage image(100, 80, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            items.push_back({QString::asprintf("VOKA%05d.jpg", i), image,
                             static_cast<std::uint64_t>(i), 512, "jpg"});
        }
        view.resize(400, 300);
        view.addThumbnails(std::move(items));
        view.show();
        // The view is shown, focused and laid out before any test presses keys.
        view.setFocus();
        QCoreApplication::processEvents();
    }
    CThumbsListCtrl view;
};

TEST_F(GalleryKeys, TheMenuKeyAndShiftF10OpenTheContextMenuOnTheCurrentPicture) {
    const QModelIndex fifth = view.thumbnails()->index(4);
    view.setCurrentIndex(fifth);
    // The fifth cell's rectangle in global coordinates, for comparison with the menu's global
    // position.
    const QRect onScreen(view.viewport()->mapToGlobal(view.visualRect(fifth).topLeft()),
                         view.visualRect(fifth).size());
    struct Case {
        const char* label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Only plain Menu and Shift+F10 open the menu. F10 alone and Ctrl+F10 must not.
    const Case opening[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier},
                            {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
    for (const Case& c : opening) {
        const auto menu = menuOpenedBy(view, c.key, c.modifiers);
        ASSERT_TRUE(menu) << c.label;
        EXPECT_EQ(menu->actions, (QStringList{"Save", "Save All"})) << c.label;
        EXPECT_TRUE(onScreen.contains(menu->position)) << c.label << ": opens on the picture";
        // setCurrentIndex also selects the picture, and the enabled Save action bears that out.
        EXPECT_TRUE(view.saveAction()->isEnabled()) << c.label << ": the current one is selected";
    }
    const Case notOpening[] = {{"F10", Qt::Key_F10, Qt::NoModifier},
                               {"Ctrl+F10", Qt::Key_F10, Qt::ControlModifier}};
    for (const Case& c : notOpening) {
        EXPECT_FALSE(menuOpenedBy(view, c.key, c.modifiers)) << c.label;
    }
}

TEST_F(GalleryKeys, EnterOpensTheSelectedPictureAndOnlyASelectedOne) {
    QSignalSpy activated(&view, &CThumbsListCtrl::pictureActivated);
    view.setCurrentIndex(view.thumbnails()->index(2));
    QTest::keyClick(&view, Qt::Key_Return);
    // Both Return and keypad Enter open the picture, each emitting its row, 2.
    QTest::keyClick(&view, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(testing::intArguments(activated), (std::vector<int>{2, 2}));

    // Arrows move the current picture and its selection with it.
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(testing::intArguments(activated), (std::vector<int>{2, 2, 3}));

    // Nothing selected: Enter opens nothing.
    view.clearSelection();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(activated.count(), 3);
}

}  // namespace
}  // namespace qvx
