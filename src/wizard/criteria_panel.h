// The criteria page: which sectors to search (the whole disk, a range set with the slider or
// the sectors of a partition), whether the Thorough pass follows, and where found pictures are
// saved.
#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <variant>

#include "wizard/range_check.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qvx {

class CRangeSlider;
class PartitionPanel;

class CriteriaPanel : public QWidget {
    Q_OBJECT

  public:
    enum class Criterion { None, EntireDisk, SectorRange, SectorsInPartition };

    explicit CriteriaPanel(QWidget* parent = nullptr);

    // Entering the page for a disk of `totalSectors` sectors: Thorough ticked, "Entire Disk"
    // chosen with 0 and totalSectors in its boxes.
    void enter(std::int64_t totalSectors);
    // Chooses a criterion as its radio button does: fills and shows its controls, emits
    // statusText() with its guidance line, then criterionChosen().
    void choose(Criterion criterion);
    Criterion criterion() const { return criterion_; }
    // Shows the chosen criterion's controls again (back from the search page) and emits its
    // guidance line; the values stay as they were.
    void showAgain();

    // The range the chosen criterion's boxes hold, or the message that refuses it. With no
    // criterion chosen, nullopt: the previous range stands.
    std::optional<RangeVerdict> readRange() const;
    bool thorough() const;
    // The "Start Sector :" and "End Sector  :" boxes, as a chosen partition fills them.
    void setReadOnlyRange(std::uint64_t start, std::uint64_t end);

    QString destination() const;
    void setDestination(const QString& folder);

    QRadioButton* entireDiskButton() const { return entireDisk_; }
    QRadioButton* sectorRangeButton() const { return sectorRange_; }
    QRadioButton* sectorsInPartitionButton() const { return sectorsInPartition_; }
    PartitionPanel* partitionPanel() const { return partitions_; }
    QCheckBox* thoroughBox() const { return thorough_; }
    QLineEdit* startBox() const { return readOnlyStart_; }
    QLineEdit* endBox() const { return readOnlyEnd_; }
    CRangeSlider* slider() const { return slider_; }
    QLineEdit* minBox() const { return min_; }
    QLineEdit* rangeStartBox() const { return rangeStart_; }
    QLineEdit* rangeEndBox() const { return rangeEnd_; }
    QLineEdit* maxBox() const { return max_; }
    QLineEdit* destinationBox() const { return destination_; }
    QPushButton* browseButton() const { return browse_; }

  signals:
    void statusText(const QString& text);
    void criterionChosen(qvx::CriteriaPanel::Criterion criterion);
    void browseRequested();

  private:
    void showCriterionControls();
    void onSliderMoved();
    void onRangeBoxEdited();

    std::int64_t totalSectors_ = 0;
    Criterion criterion_ = Criterion::None;
    // Set while the boxes move the slider, so the slider's corrections (a value pulled inside
    // its limits) do not rewrite what the user is typing.
    bool boxesMoveSlider_ = false;

    QGroupBox* group_;
    QButtonGroup* buttons_;
    QRadioButton* entireDisk_;
    QRadioButton* sectorRange_;
    QRadioButton* sectorsInPartition_;
    QCheckBox* thorough_;
    QLabel* thoroughText_;
    QWidget* readOnlyBoxes_;
    QLineEdit* readOnlyStart_;
    QLineEdit* readOnlyEnd_;
    PartitionPanel* partitions_;
    QWidget* rangeControls_;
    CRangeSlider* slider_;
    QLineEdit* min_;
    QLineEdit* rangeStart_;
    QLineEdit* rangeEnd_;
    QLineEdit* max_;
    QLineEdit* destination_;
    QPushButton* browse_;
};

}  // namespace qvx
