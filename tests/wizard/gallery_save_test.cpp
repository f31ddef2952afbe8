// Saving from the gallery while the search still adds pictures to it. The destination notice
// and the folder chooser are modal: while they are open the window goes on handling events,
// the search hands over more pictures and the gallery's storage moves. What is saved is what
// the user asked for when asking, read again from the disk, whatever the gallery did since.
#include <QAction>
#include <QDir>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include "controls/thumbs_list_ctrl.h"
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
    }
}

}  // namespace
}  // namespace qvx
