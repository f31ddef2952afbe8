/*
 * A group box of three exclusive radio buttons that reports the chosen search mode as one of the
 * class's three constants. A click by the user emits modeChosen; setMode checks a button without
 * emitting it.
 */
#include "wizard/search_mode_buttons.h"

#include <QHBoxLayout>
#include <QRadioButton>
#include <QSignalBlocker>

#include "wizard/file_system_texts.h"

namespace qvx {

SearchModeButtons::SearchModeButtons(QWidget* parent)
    : QGroupBox(parent),
      standard_(new QRadioButton(QString::fromUtf8(texts::kStandardSearch), this)),
      advance_(new QRadioButton(QString::fromUtf8(texts::kAdvanceSearch), this)),
      raw_(new QRadioButton(QString::fromUtf8(texts::kRawSearch), this)) {
    auto* layout = new QHBoxLayout(this);
    for (auto* button : {standard_, advance_, raw_}) {
        layout->addWidget(button);
        // toggled fires for the button losing the check and for the one gaining it. Only the
        // gaining one emits, so one click gives one modeChosen.
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) {
                emit modeChosen(mode());
            }
        });
    }
    layout->addStretch(1);
    // This emits modeChosen(kRawSearch) during construction, before anything can have connected to
    // it.
    raw_->setChecked(true);
}

std::uint16_t SearchModeButtons::mode() const {
    if (standard_->isChecked()) {
        return kStandardSearch;
    }
    return advance_->isChecked() ? kAdvanceSearch : kRawSearch;
}

void SearchModeButtons::setMode(std::uint16_t mode) {
    // Any value but 1 or 2, such as 0 or 7, checks Raw Search.
    QRadioButton* button =
        mode == kStandardSearch ? standard_ : (mode == kAdvanceSearch ? advance_ : raw_);
    // Only the button being checked is blocked. The button it unchecks still emits toggled(false),
    // which the handler above ignores.
    const QSignalBlocker quiet(button);
    button->setChecked(true);
}

}  // namespace qvx
