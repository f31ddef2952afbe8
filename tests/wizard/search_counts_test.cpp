// The search page counts the pictures it found while the search runs, and per type at its end.
#include <QLabel>
#include <QMap>
#include <QPushButton>

#include <gtest/gtest.h>

#include "gated_card_search.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

TEST(WizardSearchCounts, CountsThePicturesAsTheyComeAndPerTypeAtTheEnd) {
    test::GatedCardSearch search;
    CChildDialogExDemoDlg& wizard = *search.wizard;
    const QLabel* count = wizard.searchPanel()->picturesFoundLabel();
    search.startEntireDiskSearch();
    EXPECT_EQ(count->text(), "0");

    // Waiting at the gate, mid-disk: the first copy's General pictures are in.
    search.waitForPictures(3);
    test::processEventsUntil([&] { return search.source->waiting() > 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(count->text(), QString::number(test::galleryNames(wizard).size()));

    search.source->open();
    test::processEventsUntil([&] { return !wizard.searchRunning(); });
    const QStringList names = test::galleryNames(wizard);
    QMap<QString, int> byType;
    for (const QString& name : names) {
        ++byType[name.section('.', -1)];
    }
    QStringList parts;
    for (auto it = byType.cbegin(); it != byType.cend(); ++it) {
        parts << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    }
    ASSERT_GT(byType.size(), 1) << "the card holds pictures of more than one type";
    EXPECT_EQ(count->text(), QStringLiteral("%1 (%2)").arg(names.size()).arg(parts.join(", ")));

    // Back empties the gallery, and the count with it.
    test::click(wizard.backButton());
    EXPECT_EQ(count->text(), "0");
}

}  // namespace
}  // namespace qvx
