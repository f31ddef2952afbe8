/*
 * Routes engine text fields to a page's labels and progress values to its bar. Pages that lay
 * these out differently share this routing.
 */
#include "wizard/search_text_labels.h"

#include <QLabel>

#include "controls/text_progress_ctrl.h"

namespace qvx {

namespace {

QLabel* labelOf(const SearchTextLabels& labels, TextField field) {
    // StatusLine, and any field whose label pointer is null, yields no label. showSearchText then
    // drops that text.
    switch (field) {
        case TextField::ProgressLabel:
            return labels.progress;
        case TextField::SearchModeLabel:
            return labels.searchMode;
        case TextField::DirectoriesFound:
            return labels.directoriesFound;
        case TextField::BootSectorsFound:
            return labels.bootSectorsFound;
        case TextField::StatusLine:
            break;
    }
    return nullptr;
}

}  // namespace

void showSearchText(const SearchTextLabels& labels, TextField field, const QString& text) {
    if (QLabel* label = labelOf(labels, field)) {
        label->setText(text);
    }
}

void showSearchProgress(CTextProgressCtrl& bar, int percent, const QString& barText) {
    // The bar's text is set before its position, so both change in the same call.
    bar.setText(barText);
    bar.setPos(percent);
}

}  // namespace qvx
