// The disk page's choice of search: "Standard Search" (the file system of a partition),
// "Advance Search" (file-system structures anywhere on the disk) and "Raw Search" (the picture
// search). Offered for every disk; Raw Search is the one chosen until the user picks another.
#pragma once

#include <QGroupBox>

#include <cstdint>

class QRadioButton;

namespace qvx {

class SearchModeButtons : public QGroupBox {
    Q_OBJECT

  public:
    static constexpr std::uint16_t kStandardSearch = 1;
    static constexpr std::uint16_t kAdvanceSearch = 2;
    static constexpr std::uint16_t kRawSearch = 3;

    explicit SearchModeButtons(QWidget* parent = nullptr);

    std::uint16_t mode() const;
    // Checks the button of `mode` without telling anyone (the window resets the mode itself).
    void setMode(std::uint16_t mode);

    QRadioButton* standardButton() const { return standard_; }
    QRadioButton* advanceButton() const { return advance_; }
    QRadioButton* rawButton() const { return raw_; }

  signals:
    void modeChosen(std::uint16_t mode);

  private:
    QRadioButton* standard_;
    QRadioButton* advance_;
    QRadioButton* raw_;
};

}  // namespace qvx
