// The "Sectors in Partition" criterion on a disk partitioned and formatted by sfdisk and
// mkfs.fat: the partition list from the table or from the search for lost partitions, the
// search's STOP, the unreadable-partition-table notice, and a picture search of one partition.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "controls/thumbs_list_ctrl.h"
#include "fixture_card.h"
#include "fixtures/disk_image.h"
#include "fixtures/mbr_writer.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "gated_source.h"
#include "partitions/listed_partitions.h"
#include "partitions/partition_texts.h"
#include "scripted_prompts.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard/partition_criterion.h"
#include "wizard/partition_panel.h"
#include "wizard/wizard_texts.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

using test::click;
using test::Listed;
using Criterion = CriteriaPanel::Criterion;

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The third partition starts at a track start that is neither near a cylinder's start nor on
// a 1 MiB boundary: once the table is gone only the deep search finds it again.
constexpr std::uint64_t kDiskSectors = 163'840;
const std::vector<Listed> kPartitions = {
    {"Partition - 1 ( FAT16 )", 2048, 18'432},
    {"Partition - 2 ( FAT32 )", 18'432, 120'832},
    {"Partition - 3 ( FAT16 )", 122'913, 139'297},
};

class PartitionCriterionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QVX_SKIP_UNLESS_TOOL("sfdisk")
        QVX_SKIP_UNLESS_TOOL("mkfs.fat")
        ASSERT_TRUE(test::partitionWithSfdisk(image,
                                              "label: dos\n"
                                              "start=2048, size=16384, type=6\n"
                                              "start=18432, size=102400, type=c\n"
                                              "start=122913, size=16384, type=6\n"));
        ASSERT_TRUE(test::formatFat(image, 2048, 16'384, 16));
        ASSERT_TRUE(test::formatFat(image, 18'432, 102'400, 32));
        ASSERT_TRUE(test::formatFat(image, 122'913, 16'384, 16));
        // The same picture in the last sectors of partition 1, in the last sectors of
        // partition 2, and in the first sectors after partition 2.
        const QByteArray jpeg = test::fixturePicture(30, "jpg");
        const auto sectors = static_cast<std::uint64_t>(jpeg.size() + 511) / 512;
        const std::span bytes(reinterpret_cast<const std::byte*>(jpeg.constData()),
                              static_cast<std::size_t>(jpeg.size()));
        insidePartition2 = kPartitions[1].end - sectors;
        for (const std::uint64_t sector :
             {kPartitions[0].end - sectors, insidePartition2, kPartitions[1].end}) {
            test::writeSector(image, sector, bytes);
        }
    }

    void openWizard(std::shared_ptr<SectorSource> source = nullptr) {
        WizardSetup setup;
        setup.images = {image.string()};
        setup.listDisks = test::imagesOnlyDiskList(dir / "sys");
        setup.prompts = &prompts;
        setup.decodeThreads = 2;
        if (source) {
            setup.openSource = [source](const DiskDescriptor&) { return source; };
        }
        wizard = std::make_unique<CChildDialogExDemoDlg>(std::move(setup));
        wizard->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
        ASSERT_TRUE(wizard->diskPanel()->chooseDisk(0));
    }

    CriteriaPanel* criteria() const { return wizard->criteriaPanel(); }
    PartitionPanel* panel() const { return criteria()->partitionPanel(); }
    PartitionCriterion* partitions() const { return wizard->partitionCriterion(); }

    QStringList treeLabels() const {
        QStringList labels;
        const QTreeWidgetItem* root = panel()->tree()->topLevelItem(0);
        for (int i = 0; root != nullptr && i < root->childCount(); ++i) {
            labels << root->child(i)->text(0);
        }
        return labels;
    }
    std::vector<Listed> listed() const { return test::listed(partitions()->partitions()); }
    std::pair<QString, QString> boxes() const {
        return {criteria()->startBox()->text(), criteria()->endBox()->text()};
    }
    static std::pair<QString, QString> rangeOf(const Listed& partition) {
        return {QString::number(partition.start), QString::number(partition.end)};
    }
    void clickPartition(int index) const {
        QCoreApplication::processEvents();
        QTreeWidget* tree = panel()->tree();
        const QRect place = tree->visualItemRect(tree->topLevelItem(0)->child(index));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, place.center());
    }
    // The controls of a search that runs, or of one that does not.
    void expectSearching(bool searching) const {
        EXPECT_EQ(partitions()->searching(), searching);
        EXPECT_EQ(panel()->stopButton()->isVisible(), searching);
        EXPECT_EQ(panel()->searchMoreButton()->isVisible(), !searching);
        EXPECT_EQ(wizard->nextButton()->isEnabled(), !searching);
        EXPECT_EQ(wizard->backButton()->isEnabled(), !searching);
    }

    test::TempDir dir;
    std::filesystem::path image = test::makeImage(dir / "disk.img", kDiskSectors* kSectorSize);
    std::uint64_t insidePartition2 = 0;
    test::ScriptedPrompts prompts;
    std::unique_ptr<CChildDialogExDemoDlg> wizard;
};

TEST_F(PartitionCriterionTest, SearchesOnlyTheSectorsOfTheChosenPartition) {
    openWizard();
    click(wizard->nextButton());
    ASSERT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::CriteriaPage);
    EXPECT_EQ(criteria()->criterion(), Criterion::EntireDisk) << "a sound table: no notice";
    EXPECT_FALSE(panel()->isVisible());

    click(criteria()->sectorsInPartitionButton());
    EXPECT_EQ(wizard->statusLine(), qs(texts::kSectorsInPartitionStatus));
    EXPECT_EQ(panel()->tree()->topLevelItem(0)->text(0), "Disk 0");
    EXPECT_EQ(treeLabels(), (QStringList{"Partition - 1 ( FAT16 )", "Partition - 2 ( FAT32 )",
                                         "Partition - 3 ( FAT16 )"}));
    EXPECT_EQ(listed(), kPartitions);
    EXPECT_TRUE(partitions()->listShown());
    expectSearching(false);
    EXPECT_EQ(boxes(), rangeOf(kPartitions[0])) << "the first partition is chosen";

    clickPartition(1);
    EXPECT_EQ(boxes(), rangeOf(kPartitions[1]));
    criteria()->thoroughBox()->setChecked(false);
    click(wizard->nextButton());
    ASSERT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::SearchPage);
    EXPECT_EQ(wizard->scanRange(), (ScanRange{18'432, 120'832}));
    test::processEventsUntil([&] { return prompts.completionNotices == 1; });
    // Only the copy inside the partition; not the one in partition 1, not the one after it.
    EXPECT_EQ(test::galleryNames(*wizard), QStringList{"VOKA00001.jpg"});
    EXPECT_EQ(wizard->searchPanel()->gallery()->thumbnails()->item(0).firstSector,
              insidePartition2);

    // Back to the criteria: the list and the chosen partition as they were.
    click(wizard->backButton());
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_EQ(wizard->statusLine(), qs(texts::kSectorsInPartitionStatus));
    EXPECT_EQ(treeLabels().size(), 3);
    EXPECT_EQ(boxes(), rangeOf(kPartitions[1]));

    // Back to the disk page: the list is no longer shown and the disk's partitions are gone.
    click(wizard->backButton());
    EXPECT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::DiskPage);
    EXPECT_FALSE(partitions()->listShown());
    EXPECT_TRUE(partitions()->partitions().empty());
}

TEST_F(PartitionCriterionTest, ZeroedTableBringsTheNoticeOncePerVisitOfTheDiskPage) {
    test::zeroSector(image, 0);
    openWizard();

    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        click(wizard->nextButton());
        ASSERT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::CriteriaPage);
        EXPECT_EQ(wizard->statusLine(), qs(kCorruptedTableStatus));
        EXPECT_EQ(criteria()->criterion(), Criterion::SectorsInPartition);
        EXPECT_TRUE(panel()->isVisible());
        expectSearching(true);

        test::waitForPartitionSearch(*wizard);
        expectSearching(false);
        EXPECT_EQ(wizard->statusLine(), qs(texts::kSelectPartitionStatus));
        EXPECT_EQ(treeLabels(),
                  (QStringList{"Partition - 1 ( FAT16 )", "Partition - 2 ( FAT32 )"}));
        EXPECT_EQ(listed(), (std::vector<Listed>{kPartitions[0], kPartitions[1]}));
        EXPECT_EQ(boxes(), rangeOf(kPartitions[0]));

        // Choosing the criterion again lists nothing from the table and searches at once, but
        // the notice does not act again during this visit.
        click(criteria()->entireDiskButton());
        click(criteria()->sectorsInPartitionButton());
        expectSearching(true);
        EXPECT_EQ(wizard->statusLine(), qs(texts::kSectorsInPartitionStatus));
        test::waitForPartitionSearch(*wizard);
        EXPECT_EQ(treeLabels().size(), 2);

        click(wizard->backButton());
        ASSERT_EQ(wizard->wizardPage(), CChildDialogExDemoDlg::DiskPage);
    }
}

// A link of the extended chain that points past the disk's end: the sector reader cannot read
// the record it names, and its failure hook brings the notice though the table is sound.
TEST_F(PartitionCriterionTest, UnreadableRecordOfTheExtendedChainBringsTheNotice) {
    std::array<std::byte, kSectorSize> sector{};
    ASSERT_NE(test::ImageSource(image).readSectors(0, 1, sector), 0);
    test::writeMbrEntry(sector, 3, {.type = 0x05, .firstLba = 121'000, .sectorCount = 1'000});
    test::writeSector(image, 0, sector);
    sector.fill(std::byte{0});
    test::writeMbrEntry(sector, 0, {.type = 0x05, .firstLba = 1'000'000, .sectorCount = 1});
    test::writeSector(image, 121'000, sector);
    openWizard();

    click(wizard->nextButton());
    EXPECT_EQ(wizard->statusLine(), qs(kCorruptedTableStatus));
    EXPECT_EQ(treeLabels().size(), 3) << "what the table lists is shown while the search runs";
    expectSearching(true);
    test::waitForPartitionSearch(*wizard);
    EXPECT_EQ(listed(), kPartitions);
}

TEST_F(PartitionCriterionTest, DeepSearchFromSearchMoreAddsWhatTheFirstSearchMissed) {
    test::zeroSector(image, 0);
    openWizard();
    click(wizard->nextButton());
    test::waitForPartitionSearch(*wizard);
    ASSERT_EQ(listed().size(), 2U);

    panel()->deepSearchBox()->setChecked(true);
    click(panel()->searchMoreButton());
    EXPECT_EQ(wizard->statusLine(), qs(texts::kPartitionSearchRunningStatus));
    expectSearching(true);
    test::waitForPartitionSearch(*wizard);
    EXPECT_EQ(listed(), kPartitions) << "numbered on, and none listed twice";
    EXPECT_EQ(treeLabels().size(), 3);
}

TEST_F(PartitionCriterionTest, StopAsksAndOnlyYesStopsTheSearch) {
    test::zeroSector(image, 0);
    // Reads from the middle of partition 2 on wait at the gate.
    auto source =
        std::make_shared<test::GatedSource>(std::make_unique<test::ImageSource>(image), 100'000);
    const std::unique_ptr<test::GatedSource, void (*)(test::GatedSource*)> openBeforeTheWindowGoes(
        source.get(), [](test::GatedSource* gated) { gated->open(); });
    openWizard(source);
    panel()->deepSearchBox()->setChecked(true);
    click(wizard->nextButton());
    test::processEventsUntil([&] { return source->waiting() == 1; });
    test::processEventsUntil([&] { return treeLabels().size() == 2; });

    // No: the search goes on, and finds the partition behind the gate.
    prompts.answerYes = false;
    click(panel()->stopButton());
    EXPECT_EQ(prompts.questions, QStringList{qs(kStopPartitionSearchQuestion)});
    expectSearching(true);
    source->open();
    test::waitForPartitionSearch(*wizard);
    EXPECT_EQ(listed(), kPartitions);
    EXPECT_EQ(wizard->statusLine(), qs(texts::kSelectPartitionStatus));

    // Yes: the search stops at once, though its read still waits at the gate.
    source->close();
    click(panel()->searchMoreButton());
    test::processEventsUntil([&] { return source->waiting() == 1; });
    clickPartition(2);
    prompts.answerYes = true;
    click(panel()->stopButton());
    EXPECT_EQ(prompts.questions.size(), 2);
    expectSearching(false);
    EXPECT_EQ(wizard->statusLine(), qs(texts::kSectorsInPartitionStatus));
    EXPECT_EQ(listed(), kPartitions);
    EXPECT_EQ(boxes(), rangeOf(kPartitions[0])) << "the first partition is chosen again";

    // Another criterion stops a running search as well, without a question.
    click(panel()->searchMoreButton());
    test::processEventsUntil([&] { return source->waiting() == 2; });
    click(criteria()->sectorRangeButton());
    EXPECT_FALSE(partitions()->searching());
    EXPECT_FALSE(partitions()->listShown());
    EXPECT_TRUE(wizard->nextButton()->isEnabled());
    EXPECT_TRUE(wizard->backButton()->isEnabled());
    EXPECT_EQ(prompts.questions.size(), 2);
}

}  // namespace
}  // namespace qvx
