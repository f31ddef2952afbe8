// The preview beside the file list of the results page, on a FAT16 volume made by mkfs.fat and
// filled by mtools: a picture file is read and decoded on a worker and shown fitted into the
// pane, a picture file that does not decode says so, any other row shows no preview, and a
// new selection forgets the reading before it even while that reading waits on the disk.
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "file_system_wizard.h"
#include "fixtures/run_program.h"
#include "gated_source.h"
#include "scripted_prompts.h"
#include "wizard/file_preview.h"
#include "wizard/file_preview_pane.h"
#include "wizard/file_results_page.h"
#include "wizard/file_results_panel.h"
#include "wizard/file_system_texts.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

using Showing = FilePreviewPane::Showing;

std::string pngOf(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

// small.png (green, 120 x 60), bad.jpg (text), notes.txt and, written last and so lying after
// the others, large.png (blue, 400 x 300). The disk is read from a gated copy of the image
// whose gate is the first sector of large.png; it is open during the search.
class PreviewOnResults : public ::testing::Test {
  protected:
    void SetUp() override {
        QVX_SKIP_UNLESS_TOOL("mkfs.fat");
        QVX_SKIP_UNLESS_TOOL("mcopy");
        volume_ = std::make_unique<test::ToolVolume>(dir_, test::kFat16Case);
        ASSERT_TRUE(volume_->put("::/small.png", pngOf({120, 60}, Qt::green)));
        ASSERT_TRUE(volume_->put("::/bad.jpg", "no picture in here, only words\n"));
        ASSERT_TRUE(volume_->put("::/notes.txt", "kept notes\n"));
        const std::string large = pngOf({400, 300}, Qt::blue);
        ASSERT_TRUE(volume_->put("::/large.png", large));
        const std::string image = test::fileText(volume_->image());
        const auto at = image.find(large.substr(0, 64));
        ASSERT_NE(at, std::string::npos);
        gate_ = test::gatedCopy(volume_->image(), at / kSectorSize);
        gate_->open();
        wizard_ = test::wizardOver(volume_->image(), dir_, prompts_, gate_);
        test::searchToResults(*wizard_, "FAT16", (16u << 20) / kSectorSize);
        gate_->close();
    }

    void TearDown() override {
        if (gate_) {
            gate_->open();  // nothing may wait at it when the window goes
        }
    }

    FileResultsPanel& panel() { return *wizard_->fileResultsPanel(); }
    FilePreviewPane& pane() { return *panel().preview(); }

    void select(const std::string& name) {
        const int row = test::rowNamed(*panel().files(), name);
        ASSERT_GE(row, 0) << name;
        panel().fileList()->setCurrentIndex(panel().viewIndexOf(row));
    }

    void waitForPreviewOf(const QString& name) {
        test::processEventsUntil([&] {
            return pane().showing() != Showing::Reading &&
                   pane().captionLabel()->text().startsWith(name);
        });
    }

    test::TempDir dir_;
    test::ScriptedPrompts prompts_;
    std::unique_ptr<test::ToolVolume> volume_;
    std::shared_ptr<test::GatedSource> gate_;
    std::unique_ptr<CChildDialogExDemoDlg> wizard_;
};

TEST_F(PreviewOnResults, ShowsPictureFilesAndSaysWhenOneDoesNotDecode) {
    gate_->open();
    EXPECT_EQ(pane().showing(), Showing::Nothing);

    select("small.png");
    EXPECT_EQ(pane().showing(), Showing::Reading);
    waitForPreviewOf("small.png");
    ASSERT_EQ(pane().showing(), Showing::Picture);
    const QPixmap shown = pane().pictureLabel()->pixmap();
    // Fitted into the pane's square with its proportions.
    EXPECT_EQ(shown.size(), QSize(120, 60).scaled(pane().pictureBox(), Qt::KeepAspectRatio));
    EXPECT_EQ(shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::green));

    select("bad.jpg");
    waitForPreviewOf("bad.jpg");
    EXPECT_EQ(pane().showing(), Showing::Undecoded);
    EXPECT_TRUE(pane().captionLabel()->text().contains(texts::kPreviewUndecoded))
        << pane().captionLabel()->text().toStdString();
    EXPECT_TRUE(pane().pictureLabel()->pixmap().isNull());

    // No picture by its name: nothing is read, at once.
    select("notes.txt");
    EXPECT_EQ(pane().showing(), Showing::Nothing);
    EXPECT_TRUE(pane().pictureLabel()->pixmap().isNull());

    select("large.png");
    waitForPreviewOf("large.png");
    ASSERT_EQ(pane().showing(), Showing::Picture);
    const QPixmap large = pane().pictureLabel()->pixmap();
    EXPECT_EQ(large.size(), QSize(400, 300).scaled(pane().pictureBox(), Qt::KeepAspectRatio));
    EXPECT_EQ(large.toImage().pixelColor(10, 10), QColor(Qt::blue));
}

TEST_F(PreviewOnResults, ANewSelectionForgetsTheReadingBeforeIt) {
    // large.png's first sector waits at the closed gate: the window goes on meanwhile.
    select("large.png");
    test::processEventsUntil([&] { return gate_->waiting() == 1; });
    EXPECT_EQ(pane().showing(), Showing::Reading);

    select("small.png");
    waitForPreviewOf("small.png");
    ASSERT_EQ(pane().showing(), Showing::Picture);

    // The forgotten reading ends now; whatever it hands over is never shown.
    gate_->open();
    wizard_->fileResults()->preview().stopAndWait();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pane().showing(), Showing::Picture);
    EXPECT_TRUE(pane().captionLabel()->text().startsWith("small.png"));
    EXPECT_EQ(pane().pictureLabel()->pixmap().size(),
              QSize(120, 60).scaled(pane().pictureBox(), Qt::KeepAspectRatio));

    // A row that is no file (the list emptied by a new folder) clears the pane.
    panel().fileList()->setCurrentIndex({});
    EXPECT_EQ(pane().showing(), Showing::Nothing);
}

}  // namespace
}  // namespace qvx
