/*
 * Shows any source model through a sorting proxy that compares cells by the list-cell rules, and
 * paints the row stripes on past the last row. A sort builds one key per source row for the chosen
 * column, sorts, then drops the keys, so lessThan finds keys only while sortByKeys runs. The
 * control keeps the sort column and direction so a header click can flip them, and forgets both
 * when a new model is set.
 */
#include "controls/colored_list_ctrl.h"

#include "controls/list_cell_comparison.h"

#include <QHeaderView>
#include <QPainter>
#include <QSortFilterProxyModel>

#include <vector>

namespace qvx {

// Sorts with the list-cell comparison. The keys of the sort column are made once per sort;
// comparisons outside a sort (none are expected) read the cells directly.
class ListSortProxy : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Keys are indexed by source row, which is what lessThan receives; with no model or a negative
    // column none are made, and comparisons fall back to the cell texts.
    void sortByKeys(int column, Qt::SortOrder order) {
        const QLocale locale = QLocale::system();
        keys_.clear();
        if (QAbstractItemModel* source = sourceModel(); source != nullptr && column >= 0) {
            const int rows = source->rowCount();
            keys_.reserve(static_cast<std::size_t>(rows));
            for (int row = 0; row < rows; ++row) {
                keys_.push_back(
                    makeListCellKey(source->index(row, column).data().toString(), locale));
            }
        }
        sort(column, order);
        keys_.clear();
    }

  protected:
    // Any row outside the key vector, as every row is when keys_ is empty outside sortByKeys,
    // compares its cell text directly.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const auto cached = [this](const QModelIndex& index) {
            return index.row() >= 0 && static_cast<std::size_t>(index.row()) < keys_.size();
        };
        if (cached(left) && cached(right)) {
            return compareListCellKeys(keys_[static_cast<std::size_t>(left.row())],
                                       keys_[static_cast<std::size_t>(right.row())]) < 0;
        }
        return compareListCells(left.data().toString(), right.data().toString()) < 0;
    }

  private:
    std::vector<ListCellKey> keys_;
};

CColoredListCtrl::CColoredListCtrl(QWidget* parent)
    : QTreeView(parent), proxy_(new ListSortProxy(this)) {
    // Sorting happens only when asked for, as a list control does; the proxy's sort is stable,
    // which also keeps it safe when the mixed rules do not form a strict order.
    proxy_->setDynamicSortFilter(false);
    QTreeView::setModel(proxy_);

    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    // Rows alternate between the two colours; paintEvent() continues the stripes below the last
    // row.
    setAlternatingRowColors(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor::fromRgb(kEvenRowColor));
    colours.setColor(QPalette::AlternateBase, QColor::fromRgb(kOddRowColor));
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);

    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &CColoredListCtrl::onHeaderClicked);
}

void CColoredListCtrl::setSourceModel(QAbstractItemModel* model) {
    proxy_->setSourceModel(model);
    // A new model starts unsorted, so the first header click on any column sorts it ascending.
    sortColumn_ = -1;
    sortAscending_ = true;
    header()->setSortIndicatorShown(false);
}

QAbstractItemModel* CColoredListCtrl::sourceModel() const {
    return proxy_->sourceModel();
}

QModelIndex CColoredListCtrl::mapToSource(const QModelIndex& viewIndex) const {
    return proxy_->mapToSource(viewIndex);
}

void CColoredListCtrl::sort(int column, bool ascending) {
    const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    proxy_->sortByKeys(column, order);
    sortColumn_ = column;
    sortAscending_ = ascending;
    header()->setSortIndicator(column, order);
    header()->setSortIndicatorShown(true);
    emit sorted(column, ascending);
}

// After the base painting, fills from just below the last row down to the viewport's foot with
// alternating stripes; with no rows it starts at the top and uses the font height plus 4. With 3
// rows, the fill starts at row index 3 with kOddRowColor, which continues the base pattern of even
// rows in Base and odd rows in AlternateBase.
void CColoredListCtrl::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    const int rows = model()->rowCount();
    int top = 0;
    int rowHeight = 0;
    if (rows > 0) {
        const QRect last = visualRect(model()->index(rows - 1, 0));
        top = last.bottom() + 1;
        rowHeight = last.height();
    }
    if (rowHeight <= 0) {
        rowHeight = fontMetrics().height() + 4;
    }
    QPainter painter(viewport());
    const int width = viewport()->width();
    for (int row = rows; top < viewport()->height(); ++row, top += rowHeight) {
        painter.fillRect(0, top, width, rowHeight,
                         QColor::fromRgb(row % 2 == 0 ? kEvenRowColor : kOddRowColor));
    }
}

void CColoredListCtrl::onHeaderClicked(int column) {
    // Ascending unless this column is already sorted ascending: clicking column 2 three times
    // gives ascending, then descending, then ascending again.
    sort(column, !(column == sortColumn_ && sortAscending_));
}

}  // namespace qvx
