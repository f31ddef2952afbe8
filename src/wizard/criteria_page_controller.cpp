/*
 * Drives the criteria page on top of a CriteriaPanel and a PartitionCriterion that it creates. It
 * forwards both objects' status lines and shows or leaves the partition search as the criterion
 * changes. A partition chosen there fills the panel's read-only start and end boxes. Each enter()
 * hands the disk to the partition criterion, resets the panel and loads fresh signature tables.
 * next() then turns the panel's boxes into the ScanRange the search uses, or shows the refusing
 * message instead.
 */
#include "wizard/criteria_page_controller.h"

#include <utility>

#include "partitions/partition_texts.h"
#include "wizard/criteria_panel.h"
#include "wizard/folder_path.h"
#include "wizard/partition_criterion.h"
#include "wizard/user_prompts.h"
#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CriteriaPageController::CriteriaPageController(CriteriaPanel& panel, UserPrompts& prompts,
                                               QWidget* window, std::filesystem::path dataFolder)
    : QObject(window),
      panel_(panel),
      prompts_(prompts),
      window_(window),
      dataFolder_(std::move(dataFolder)),
      partitions_(new PartitionCriterion(*panel.partitionPanel(), prompts, window)) {
    connect(&panel_, &CriteriaPanel::statusText, this, &CriteriaPageController::statusText);
    connect(&panel_, &CriteriaPanel::browseRequested, this, &CriteriaPageController::browse);
    connect(&panel_, &CriteriaPanel::criterionChosen, this,
            [this](CriteriaPanel::Criterion criterion) {
                if (criterion == CriteriaPanel::Criterion::SectorsInPartition) {
                    partitions_->show();
                } else {
                    partitions_->leave();
                }
            });
    connect(partitions_, &PartitionCriterion::statusText, this,
            &CriteriaPageController::statusText);
    connect(partitions_, &PartitionCriterion::rangeChosen, &panel_,
            &CriteriaPanel::setReadOnlyRange);
    connect(partitions_, &PartitionCriterion::searchingChanged, this,
            &CriteriaPageController::partitionSearchChanged);
}

void CriteriaPageController::enter(const DiskDescriptor& disk, std::shared_ptr<SectorSource> source,
                                   bool unreadableTableNotice) {
    // The geometry is passed as cylinders, heads and sectors per track, in that order.
    partitions_->setDisk(std::move(source), disk.Index,
                         {disk.TotalCylinders, disk.TotalHeads, disk.SectorsPerTrack});
    panel_.enter(static_cast<std::int64_t>(disk.TotalSectors));
    loadSignatureTables();
    // choose() emits its guidance line first, so the corrupted-table status emitted last is the
    // one left showing.
    if (unreadableTableNotice) {
        // The notice's search is shown where its partitions can be chosen.
        panel_.choose(CriteriaPanel::Criterion::SectorsInPartition);
        partitions_->startSearch();
        emit statusText(fromUtf8(kCorruptedTableStatus));
    }
}

void CriteriaPageController::loadSignatureTables() {
    // New tables each time: a search that was forgotten may still read the ones it was given.
    auto general = std::make_shared<SignatureTable>();
    auto thorough = std::make_shared<SignatureTable>();
    for (auto [file, table] : {std::pair{kGeneralTableFile, general.get()},
                               std::pair{kThoroughTableFile, thorough.get()}}) {
        // A table that fails to load shows its error message. It still replaces the previous
        // table, holding whatever loadSignatureTable left in it.
        if (auto status = loadSignatureTable(dataFolder_ / file, *table); !status) {
            prompts_.message(window_, QString::fromStdString(status.error().message));
        }
    }
    generalTable_ = std::move(general);
    thoroughTable_ = std::move(thorough);
}

std::shared_ptr<const SignatureTable> CriteriaPageController::thoroughTableIfTicked() const {
    return panel_.thorough() ? thoroughTable_ : nullptr;
}

bool CriteriaPageController::searchingPartitions() const {
    return partitions_->searching();
}

std::optional<ScanRange> CriteriaPageController::next() {
    if (const auto checked = panel_.readRange()) {
        // The verdict holds either a refusal message or a ScanRange.
        if (const auto* refusal = std::get_if<std::string_view>(&*checked)) {
            prompts_.message(window_, fromUtf8(*refusal));
            return std::nullopt;
        }
        scanRange_ = std::get<ScanRange>(*checked);
    }
    // No criterion chosen: the previous range stands, if it is one.
    if (scanRange_.end <= scanRange_.start) {
        prompts_.message(window_, QString::fromUtf8(texts::kEndNotAboveStart));
        return std::nullopt;
    }
    return scanRange_;
}

void CriteriaPageController::showAgain() {
    panel_.showAgain();
}

void CriteriaPageController::leave() {
    partitions_->reset();
}

void CriteriaPageController::browse() {
    prompts_.destinationNotice(window_);
    const QString folder = prompts_.chooseFolder(
        window_, QString::fromUtf8(texts::kDestinationBrowserTitle), panel_.destination());
    panel_.setDestination(folder);
}

QString CriteriaPageController::destination() const {
    // The box's text is made absolute on each call, so the result follows the box's current
    // content.
    return absoluteFolder(panel_.destination());
}

}  // namespace qvx
