// A report list with striped rows that sorts by a column the way the file-system results
// need: counts and sizes as numbers, dates as dates, names as text (see list_cell_comparison.h).
//
// The owner gives it any table model with setSourceModel(); the list shows it through a sorting
// proxy, so view rows and model rows differ after a sort: mapToSource() translates. A click on a
// column header sorts by that column, ascending unless that column was just sorted ascending.
// Rows added after a sort stay where the model puts them until the next sort.
#pragma once

#include <QRgb>
#include <QTreeView>

class QAbstractItemModel;

namespace qvx {

class ListSortProxy;

class CColoredListCtrl : public QTreeView {
    Q_OBJECT

  public:
    static constexpr QRgb kEvenRowColor = qRgb(249, 249, 249);
    static constexpr QRgb kOddRowColor = qRgb(225, 225, 225);

    explicit CColoredListCtrl(QWidget* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model);
    QAbstractItemModel* sourceModel() const;
    QModelIndex mapToSource(const QModelIndex& viewIndex) const;

    // Sorts every row by the text of column; then emits sorted().
    void sort(int column, bool ascending);
    int sortColumn() const { return sortColumn_; }
    bool sortAscending() const { return sortAscending_; }

  signals:
    void sorted(int column, bool ascending);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void onHeaderClicked(int column);

    ListSortProxy* proxy_;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
};

}  // namespace qvx
