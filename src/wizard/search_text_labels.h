// Where a search's texts show on a page that runs one: the line above the progress bar, the
// procedure's line under it and the counters. The picture search page and the file-system
// pages lay them out differently but route the engine's texts the same way.
#pragma once

#include <QString>

#include "core/engine_observer.h"

class QLabel;

namespace qvx {

class CTextProgressCtrl;

struct SearchTextLabels {
    QLabel* progress = nullptr;
    QLabel* searchMode = nullptr;
    QLabel* directoriesFound = nullptr;
    QLabel* bootSectorsFound = nullptr;  // null on a page without that counter
};

// Shows `text` in the label of `field`; the status line is the window's, not the page's.
void showSearchText(const SearchTextLabels& labels, TextField field, const QString& text);

// The bar at `percent`, with the text it paints before the percentage.
void showSearchProgress(CTextProgressCtrl& bar, int percent, const QString& barText);

}  // namespace qvx
