// Saving from the gallery while the search still adds pictures to it. The destination notice
// and the folder chooser are modal: while they are open the window goes on handling events,
// the search hands over more pictures and the gallery's storage moves. What is saved is what
// the user asked for when asking, read again from the disk, whatever the gallery did since.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include "controls/thumbs_list_ctrl.h"
#include "fixtures/temp_dir.h"
#include "gated_card_search.h"
#include "wizard/criteria_panel.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

QString fileOf(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QStringList savedFiles(const std::filesystem::path& folder) {
    return QDir(fileOf(folder)).entryList(QDir::Files, QDir::Name);
}

TEST(WizardGallerySave, SavesWhatWasAskedForWhileTheSearchGoesOnBehindTheDialogs) {
    struct Case {
        const char* what;
        bool all;              // Save All, or Save of the second picture
        QStringList expected;  // as the gallery named them when the user asked
    };
    const Case cases[] = {
        {"Save All", true, {"VOKA00001.jpg", "VOKA00002.png", "VOKA00003.jpg"}},
        {"Save", false, {"VOKA00002.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::GatedCardSearch search;
        CChildDialogExDemoDlg& wizard = *search.wizard;
        search.startEntireDiskSearch();
        search.waitForPictures(3);
        auto* gallery = wizard.searchPanel()->gallery();
        ASSERT_EQ(gallery->thumbnails()->count(), 3);

        // No destination yet: the notice comes first, and while it is open the search goes on
        // to the end of the disk, the Thorough pass included.
        const auto saved = search.dir / "saved";
        search.prompts.folderToChoose = fileOf(saved);
        search.prompts.whileDestinationNoticeIsOpen = [&] {
            search.source->open();
            test::processEventsUntil([&] { return !wizard.searchRunning(); });
        };
        if (c.all) {
            gallery->saveAllAction()->trigger();
        } else {
            gallery->selectionModel()->select(gallery->thumbnails()->index(1),
                                              QItemSelectionModel::ClearAndSelect);
            gallery->saveAction()->trigger();
        }
        EXPECT_EQ(search.prompts.destinationNotices, 1);
        EXPECT_GT(gallery->thumbnails()->count(), 3) << "the gallery grew behind the notice";

        // Saving ends with a summary of what was saved and where.
        test::processEventsUntil([&] {
            return std::any_of(search.prompts.messages.begin(), search.prompts.messages.end(),
                               [](const QString& text) { return text.startsWith("Saved "); });
        });
        EXPECT_EQ(savedFiles(saved), c.expected);
        for (const auto& known : search.card.general) {
            if (c.expected.contains(known.name)) {
                EXPECT_EQ(test::readFileBytes(saved / known.name.toStdString()), known.bytes)
                    << known.name.toStdString();
            }
        }
        const QString summary = search.prompts.messages.back();
        EXPECT_TRUE(summary.contains(fileOf(saved))) << summary.toStdString();
        EXPECT_TRUE(summary.startsWith(QStringLiteral("Saved %1 of %1 ").arg(c.expected.size())))
            << summary.toStdString();
        EXPECT_EQ(search.prompts.informed, QStringList{summary})
            << "everything saved: news, not a warning";
    }
}

// Names restart at VOKA00001 with every search: a second search saved into the folder of the
// first must not replace the first one's pictures. The second set gets numbered names and the
// summary says so.
TEST(WizardGallerySave, TwoSearchesSavedIntoOneFolderKeepBothSets) {
    test::TempDir kept;
    const auto saved = kept / "saved";
    QStringList firstSet;
    QString secondSummary;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        test::GatedCardSearch search;
        CChildDialogExDemoDlg& wizard = *search.wizard;
        search.source->open();
        search.startEntireDiskSearch();
        test::processEventsUntil([&] { return !wizard.searchRunning(); });
        search.prompts.folderToChoose = fileOf(saved);
        wizard.searchPanel()->gallery()->saveAllAction()->trigger();
        test::processEventsUntil([&] {
            return std::any_of(search.prompts.messages.begin(), search.prompts.messages.end(),
                               [](const QString& text) { return text.startsWith("Saved "); });
        });
        const QStringList names = test::galleryNames(wizard);
        ASSERT_FALSE(names.isEmpty());
        if (round == 0) {
            firstSet = names;
            EXPECT_EQ(savedFiles(saved).size(), names.size());
        } else {
            EXPECT_EQ(names, firstSet) << "the same card gives the same names";
            secondSummary = search.prompts.messages.back();
        }
    }
    QStringList expected;
    for (const QString& name : firstSet) {
        const QFileInfo info(name);
        expected << name << QStringLiteral("%1 (2).%2").arg(info.completeBaseName(), info.suffix());
    }
    expected.sort();
    EXPECT_EQ(savedFiles(saved), expected);
    EXPECT_TRUE(secondSummary.startsWith(QStringLiteral("Saved %1 of %1 ").arg(firstSet.size())))
        << secondSummary.toStdString();
    EXPECT_TRUE(secondSummary.contains(
        QStringLiteral("%1 files had a name that was taken").arg(firstSet.size())))
        << secondSummary.toStdString();
    EXPECT_TRUE(secondSummary.contains(
        QStringLiteral("%1 as %2 (2).jpg")
            .arg(firstSet.front(), QFileInfo(firstSet.front()).completeBaseName())))
        << secondSummary.toStdString();
}

}  // namespace
}  // namespace qvx
