/*
 * Builds the criteria page's widgets and keeps them consistent with one chosen Criterion. choose()
 * is the single path for radio clicks and for callers alike: it fills that criterion's boxes, lets
 * showAgain() show only its controls and emit its guidance line, then emits criterionChosen().
 * readRange() reads back the boxes the criterion uses and passes their text to checkScanRange. In
 * the sector-range pane, the slider and the editable start and end boxes update each other, and
 * boxesMoveSlider_ breaks the loop between them.
 */
#include "wizard/criteria_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/range_slider.h"
#include "wizard/partition_panel.h"
#include "wizard/wizard_texts.h"

namespace qvx {
namespace {

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

// Read-only boxes are also disabled, so they are greyed out and take no focus; only the range
// start and end boxes can be typed in.
QLineEdit* sectorBox(QWidget* parent, bool readOnly) {
    auto* box = new QLineEdit(parent);
    box->setReadOnly(readOnly);
    box->setEnabled(!readOnly);
    box->setMinimumWidth(120);
    return box;
}

QString number(std::int64_t value) {
    return QString::number(value);
}

}  // namespace

CriteriaPanel::CriteriaPanel(QWidget* parent)
    : QWidget(parent),
      group_(new QGroupBox(qs(texts::kCriteriaGroup), this)),
      buttons_(new QButtonGroup(this)),
      entireDisk_(new QRadioButton(qs(texts::kEntireDisk), group_)),
      sectorRange_(new QRadioButton(qs(texts::kSectorRange), group_)),
      sectorsInPartition_(new QRadioButton(qs(texts::kSectorsInPartition), group_)),
      thorough_(new QCheckBox(qs(texts::kThoroughCheck), this)),
      thoroughText_(new QLabel(qs(texts::kThoroughExplanation), this)),
      readOnlyBoxes_(new QWidget(this)),
      readOnlyStart_(sectorBox(readOnlyBoxes_, true)),
      readOnlyEnd_(sectorBox(readOnlyBoxes_, true)),
      partitions_(new PartitionPanel(this)),
      rangeControls_(new QWidget(this)),
      slider_(new CRangeSlider(rangeControls_)),
      min_(sectorBox(rangeControls_, true)),
      rangeStart_(sectorBox(rangeControls_, false)),
      rangeEnd_(sectorBox(rangeControls_, false)),
      max_(sectorBox(rangeControls_, true)),
      destination_(new QLineEdit(this)),
      browse_(new QPushButton(qs(texts::kBrowse), this)) {
    // One QButtonGroup makes the three radio buttons exclusive, so checking one in choose()
    // unchecks the others.
    buttons_->addButton(entireDisk_);
    buttons_->addButton(sectorRange_);
    buttons_->addButton(sectorsInPartition_);
    auto* groupLayout = new QVBoxLayout(group_);
    groupLayout->addWidget(entireDisk_);
    groupLayout->addWidget(sectorRange_);
    groupLayout->addWidget(sectorsInPartition_);
    // clicked is not emitted by setChecked(), so the calls inside choose() do not re-enter it.
    connect(entireDisk_, &QRadioButton::clicked, this, [this] { choose(Criterion::EntireDisk); });
    connect(sectorRange_, &QRadioButton::clicked, this, [this] { choose(Criterion::SectorRange); });
    connect(sectorsInPartition_, &QRadioButton::clicked, this,
            [this] { choose(Criterion::SectorsInPartition); });

    thoroughText_->setWordWrap(true);

    auto* readOnlyLayout = new QGridLayout(readOnlyBoxes_);
    readOnlyLayout->setContentsMargins(0, 0, 0, 0);
    readOnlyLayout->addWidget(new QLabel(qs(texts::kStartSectorReadOnly), readOnlyBoxes_), 0, 0);
    readOnlyLayout->addWidget(readOnlyStart_, 0, 1);
    readOnlyLayout->addWidget(new QLabel(qs(texts::kEndSectorReadOnly), readOnlyBoxes_), 1, 0);
    readOnlyLayout->addWidget(readOnlyEnd_, 1, 1);
    readOnlyLayout->setColumnStretch(2, 1);

    auto* note = new QLabel(qs(texts::kSliderNote), rangeControls_);
    note->setWordWrap(true);
    slider_->setMinimumHeight(20);
    auto* boxes = new QGridLayout;
    const std::pair<const char*, QLineEdit*> labelled[] = {
        {texts::kMin, min_},
        {texts::kStartSector, rangeStart_},
        {texts::kEndSector, rangeEnd_},
        {texts::kMax, max_},
    };
    int column = 0;
    // Each label sits in row 0 above its box in row 1, one column per pair: Min in column 0
    // through Max in column 3.
    for (const auto& [label, box] : labelled) {
        boxes->addWidget(new QLabel(qs(label), rangeControls_), 0, column);
        boxes->addWidget(box, 1, column);
        ++column;
    }
    auto* rangeLayout = new QVBoxLayout(rangeControls_);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    rangeLayout->addWidget(note);
    rangeLayout->addWidget(slider_);
    rangeLayout->addLayout(boxes);
    connect(slider_, &CRangeSlider::rangeChanged, this, [this] { onSliderMoved(); });
    connect(rangeStart_, &QLineEdit::textEdited, this, [this] { onRangeBoxEdited(); });
    connect(rangeEnd_, &QLineEdit::textEdited, this, [this] { onRangeBoxEdited(); });

    auto* destinationLabel = new QLabel(qs(texts::kDestinationLabel), this);
    destinationLabel->setWordWrap(true);
    auto* destinationRow = new QHBoxLayout;
    destinationRow->addWidget(destination_, 1);
    destinationRow->addWidget(browse_);
    connect(browse_, &QPushButton::clicked, this, &CriteriaPanel::browseRequested);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group_);
    layout->addWidget(thorough_);
    layout->addWidget(thoroughText_);
    layout->addWidget(readOnlyBoxes_);
    layout->addWidget(rangeControls_);
    // The partition panel and the stretch below share the spare height; with the partition panel
    // hidden, the stretch alone pushes the destination rows to the bottom.
    layout->addWidget(partitions_, 1);
    layout->addStretch(1);
    layout->addWidget(destinationLabel);
    layout->addLayout(destinationRow);
    // Before any criterion is chosen only the read-only boxes show; enter() or a click decides
    // what shows next.
    rangeControls_->hide();
    partitions_->hide();
}

void CriteriaPanel::enter(std::int64_t totalSectors) {
    totalSectors_ = totalSectors;
    // Thorough is ticked again on every entry, whatever was left the last time.
    thorough_->setChecked(true);
    choose(Criterion::EntireDisk);
}

void CriteriaPanel::choose(Criterion criterion) {
    criterion_ = criterion;
    switch (criterion) {
        case Criterion::EntireDisk:
            entireDisk_->setChecked(true);
            readOnlyStart_->setText(number(0));
            // For example, a disk of 1000 sectors shows 0 and 1000.
            readOnlyEnd_->setText(number(totalSectors_));
            break;
        case Criterion::SectorRange: {
            sectorRange_->setChecked(true);
            // Sector numbers stay 64-bit here: the slider holds doubles, exact to 2^53.
            const auto total = static_cast<double>(totalSectors_);
            slider_->setMinMax(0.0, total);
            // The range is reset to the whole disk on every choice, so an earlier range set on
            // this pane is lost when the criterion is chosen again.
            slider_->setRange(0, totalSectors_);
            slider_->setVisualMinMax(0.0, 0.0);
            min_->setText(number(0));
            rangeStart_->setText(number(0));
            rangeEnd_->setText(number(totalSectors_));
            max_->setText(number(totalSectors_));
            break;
        }
        case Criterion::SectorsInPartition:
            // The boxes keep what they hold until a partition is chosen.
            sectorsInPartition_->setChecked(true);
            break;
        case Criterion::None:
            break;
    }
    // showAgain() runs before criterionChosen(), so the guidance line goes out first and anything
    // a listener emits in reaction comes after it.
    showAgain();
    emit criterionChosen(criterion);
}

void CriteriaPanel::showAgain() {
    // With Criterion::None all three panes are hidden and no status line is emitted.
    readOnlyBoxes_->setVisible(criterion_ == Criterion::EntireDisk ||
                               criterion_ == Criterion::SectorsInPartition);
    rangeControls_->setVisible(criterion_ == Criterion::SectorRange);
    partitions_->setVisible(criterion_ == Criterion::SectorsInPartition);
    switch (criterion_) {
        case Criterion::EntireDisk:
            emit statusText(qs(texts::kEntireDiskStatus));
            break;
        case Criterion::SectorRange:
            emit statusText(qs(texts::kSectorRangeStatus));
            break;
        case Criterion::SectorsInPartition:
            emit statusText(qs(texts::kSectorsInPartitionStatus));
            break;
        case Criterion::None:
            break;
    }
}

std::optional<RangeVerdict> CriteriaPanel::readRange() const {
    switch (criterion_) {
        case Criterion::EntireDisk:
        case Criterion::SectorsInPartition: {
            // Both criteria read the same read-only boxes, without limits. So the partition
            // criterion, before any partition is chosen, checks whatever the boxes last held.
            const auto start = readOnlyStart_->text().toStdString();
            const auto end = readOnlyEnd_->text().toStdString();
            return checkScanRange({start, end, std::nullopt, std::nullopt});
        }
        case Criterion::SectorRange: {
            const auto start = rangeStart_->text().toStdString();
            const auto end = rangeEnd_->text().toStdString();
            const auto minimum = min_->text().toStdString();
            const auto maximum = max_->text().toStdString();
            // The read-only min and max boxes go along as the limits for the typed start and end.
            return checkScanRange({start, end, minimum, maximum});
        }
        case Criterion::None:
            break;
    }
    // Criterion::None gives nullopt, which next() on the controller takes as keeping the previous
    // range.
    return std::nullopt;
}

bool CriteriaPanel::thorough() const {
    return thorough_->isChecked();
}

void CriteriaPanel::setReadOnlyRange(std::uint64_t start, std::uint64_t end) {
    readOnlyStart_->setText(QString::number(start));
    readOnlyEnd_->setText(QString::number(end));
}

QString CriteriaPanel::destination() const {
    return destination_->text();
}

void CriteriaPanel::setDestination(const QString& folder) {
    destination_->setText(folder);
}

void CriteriaPanel::onSliderMoved() {
    if (boxesMoveSlider_) {
        return;
    }
    // The handles are read as 64-bit integers, so the boxes always show whole sector numbers.
    rangeStart_->setText(number(slider_->leftInt64()));
    rangeEnd_->setText(number(slider_->rightInt64()));
}

void CriteriaPanel::onRangeBoxEdited() {
    const auto start = readSectorBox(rangeStart_->text().toStdString());
    const auto end = readSectorBox(rangeEnd_->text().toStdString());
    // Unreadable or reversed input leaves the slider where it is. For example, start 100 with end
    // 50 changes nothing until the end reaches 100; equal values are accepted.
    if (!start || !end || *end < *start) {
        return;
    }
    boxesMoveSlider_ = true;
    slider_->setRange(*start, *end);
    boxesMoveSlider_ = false;
}

}  // namespace qvx
