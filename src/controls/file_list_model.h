// The file list of the results page for a QTreeView or QTableView: the rows of one folder
// (subfolders, then files) in the columns "Name", "Type", "Size", "Date" and "Time". What
// opening and saving a row need (the hidden "Debug Info" values, the folder node, the file's
// place) is model data under roles of its own, never invisible columns. Sorting by a column
// compares sizes and dates as numbers. Icons come from the file's name (its MIME type by
// extension), never from the disk.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QSortFilterProxyModel>

#include <vector>

#include "results/folder_listing.h"

namespace qvx {

class FileListModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column : int { NameColumn, TypeColumn, SizeColumn, DateColumn, TimeColumn, ColumnCount };

    enum Role : int {
        IsFolderRole = Qt::UserRole + 1,  // bool
        DeletedRole,                      // bool
        SizeRole,                         // qulonglong
        Hidden1Role,                      // qulonglong, or nothing: "Debug Info 1"
        Hidden2Role,                      // "Debug Info 2"
        Hidden3Role,                      // "Debug Info 3"
        FolderNodeRole,                   // qulonglong: the folder shown or listed
        FileIndexRole,                    // qulonglong: a file row's place in its folder
        SortKeyRole,                      // what the column sorts by
    };

    // The header texts and the widths the view starts with.
    static QString headerText(int column);
    static int headerWidth(int column);

    explicit FileListModel(QObject* parent = nullptr);

    // Replaces every row (a folder was shown); the last sort, if any, is applied again.
    void setRows(std::vector<ListRow> rows);
    void clear() { setRows({}); }
    const ListRow* rowAt(int row) const;
    const std::vector<ListRow>& rows() const { return rows_; }

    // A click on a column header: ascending for a new column or after a descending sort,
    // descending when the same column is clicked again after an ascending one.
    void clickHeader(int column);
    int sortColumn() const { return sortColumn_; }  // -1 until a header is clicked
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  private:
    QIcon iconFor(const ListRow& row) const;
    void sortRows();

    std::vector<ListRow> rows_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QIcon folderIcon_;
    QIcon fileIcon_;
    mutable QHash<QString, QIcon> iconsByType_;
};

// What the file list shows of a FileListModel: the rows whose name holds a text (case set
// aside), whose type is one kind, or that are deleted. Sorting stays the list model's own.
class FileListFilter : public QSortFilterProxyModel {
    Q_OBJECT

  public:
    explicit FileListFilter(QObject* parent = nullptr);

    void setNameText(const QString& text);
    void setTypeText(const QString& type);  // the Type column's text exactly; empty: any
    void setDeletedOnly(bool deletedOnly);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    void refilter();

    QString nameText_;
    QString typeText_;
    bool deletedOnly_ = false;
};

}  // namespace qvx
