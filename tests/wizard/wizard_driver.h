// Drives the wizard as a user does, for the tests: clicks, typing, waiting for a search.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTest>

#include "controls/range_slider.h"
#include "controls/thumbs_list_ctrl.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard/partition_criterion.h"
#include "wizard/search_panel.h"
#include "wizard/wizard_window.h"

#include <ostream>

// Failure messages show QStrings as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace qvx::test {

// A page just shown lays itself out when events are handled: let it, then click near the
// button's left end (a radio button answers only on its circle and its text).
inline void click(QAbstractButton* button) {
    QCoreApplication::processEvents();
    QTest::mouseClick(button, Qt::LeftButton, {},
                      QPoint(std::min(10, button->width() / 2), button->height() / 2));
}

// Replaces the box's text as typing does (textEdited is emitted).
inline void typeInto(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Handles events until `done` holds. No deadline: a search that never ends is a failure the
// test runner reports.
template <typename Done>
void processEventsUntil(Done done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

// Handles events until the lost-partition search of the partition criterion has ended.
inline void waitForPartitionSearch(const CChildDialogExDemoDlg& wizard) {
    processEventsUntil([&] { return !wizard.partitionCriterion()->searching(); });
}

// Presses the slider's right thumb, moves it to `x` and lets it go.
inline void dragRightThumbTo(CRangeSlider& slider, int x) {
    const int height = slider.height();
    const int thumb = height * 3 / 4;
    const double share =
        (slider.right() - slider.minimum()) / (slider.maximum() - slider.minimum());
    const int along = static_cast<int>(share * (slider.width() - 2 * thumb) + 0.5);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(along + thumb + thumb / 2, height / 2));
    QTest::mouseMove(&slider, QPoint(x, height / 2));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(x, height / 2));
}

// From the disk page: the first disk, Next, Entire Disk (with or without the Thorough pass),
// Next: the search starts.
inline void startEntireDiskSearch(CChildDialogExDemoDlg& wizard, bool thorough = true) {
    wizard.diskPanel()->chooseDisk(0);
    click(wizard.nextButton());
    waitForPartitionSearch(wizard);
    click(wizard.criteriaPanel()->entireDiskButton());
    wizard.criteriaPanel()->thoroughBox()->setChecked(thorough);
    click(wizard.nextButton());
}

inline QStringList galleryNames(const CChildDialogExDemoDlg& wizard) {
    const ThumbnailModel* model = wizard.searchPanel()->gallery()->thumbnails();
    QStringList names;
    for (int row = 0; row < model->count(); ++row) {
        names << model->item(row).name;
    }
    return names;
}

}  // namespace qvx::test
