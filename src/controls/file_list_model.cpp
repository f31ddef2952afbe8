/*
 * Holds the rows of a folder listing as a table model that sorts itself in place, plus a proxy
 * that hides rows by name text, type and deleted flag. setRows replaces every row and reapplies
 * the last sort; sort reorders rows_ itself and moves persistent indexes so that selections follow
 * their rows. data serves display text and custom roles that carry row fields and sort keys, and
 * file icons are looked up by name and cached per MIME type. The filter reads rows straight from
 * the model through rowAt, so its source must be a FileListModel.
 */
#include "controls/file_list_model.h"

#include <QFileIconProvider>
#include <QMimeDatabase>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace qvx {
namespace {

struct ColumnHeader {
    const char* text;
    int width;
};

// Text and width for each column, indexed by the column enum; headerText and headerWidth return an
// empty string or 0 outside 0..ColumnCount-1.
constexpr std::array<ColumnHeader, FileListModel::ColumnCount> kHeaders{{
    {"Name", 145},
    {"Type", 100},
    {"Size", 70},
    {"Date", 100},
    {"Time", 70},
}};

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An empty optional becomes an invalid QVariant rather than 0.
QVariant hiddenValue(const ListRow& row, std::size_t which) {
    const auto& value = row.hidden[which];
    return value ? QVariant::fromValue(qulonglong{*value}) : QVariant();
}

// Names in byte order with the ASCII letters' case set aside: found names are mostly ASCII,
// and a folder of 20,000 files sorts without making a string per name.
int compareNames(std::string_view a, std::string_view b) {
    // Only A to Z fold to lowercase; bytes of 0x80 and above compare unsigned, so UTF-8 names sort
    // by code point after ASCII. "abc" against "ABD" gives -1 at c before d, and "ab" against
    // "abc" gives -1 by length.
    const auto fold = [](char c) {
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = fold(a[i]);
        const unsigned char y = fold(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The rows' order by `column`: names by compareNames, everything else as the number it is;
// ties keep their order.
std::vector<std::size_t> sortedOrder(const std::vector<ListRow>& rows, int column,
                                     Qt::SortOrder order) {
    // Every case yields a value whose sign alone is used: Type compares bytes, Date orders by date
    // and then time, and an unknown column leaves every row tied.
    const auto compare = [&](std::size_t a, std::size_t b) {
        const ListRow& x = rows[a];
        const ListRow& y = rows[b];
        const auto numbers = [](auto p, auto q) { return p < q ? -1 : (q < p ? 1 : 0); };
        switch (column) {
            case FileListModel::NameColumn:
                return compareNames(x.name, y.name);
            case FileListModel::TypeColumn:
                return x.type.compare(y.type);
            case FileListModel::SizeColumn:
                return numbers(x.size, y.size);
            case FileListModel::DateColumn:
                return numbers(std::pair(x.dateKey, x.timeKey), std::pair(y.dateKey, y.timeKey));
            case FileListModel::TimeColumn:
                return numbers(x.timeKey, y.timeKey);
            default:
                return 0;
        }
    };
    std::vector<std::size_t> sorted(rows.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        sorted[i] = i;
    }
    // Sorting indexes with stable_sort keeps equal rows in their current order in both directions,
    // because descending flips the comparison instead of reversing the result.
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
        const int compared = compare(a, b);
        return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
    });
    return sorted;
}

// Moves the rows into `sorted` order; returns where each old row went.
std::vector<int> applyOrder(std::vector<ListRow>& rows, const std::vector<std::size_t>& sorted) {
    // newRowOf[old] = new. If sorted is {2,0,1}, row 2 moves to 0, row 0 to 1 and row 1 to 2, so
    // newRowOf is {1,2,0}.
    std::vector<ListRow> moved;
    moved.reserve(rows.size());
    std::vector<int> newRowOf(rows.size());
    for (std::size_t at = 0; at < sorted.size(); ++at) {
        newRowOf[sorted[at]] = static_cast<int>(at);
        moved.push_back(std::move(rows[sorted[at]]));
    }
    rows = std::move(moved);
    return newRowOf;
}

}  // namespace

QString FileListModel::headerText(int column) {
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kHeaders[column].text)
                                               : QString();
}

int FileListModel::headerWidth(int column) {
    return column >= 0 && column < ColumnCount ? kHeaders[column].width : 0;
}

FileListModel::FileListModel(QObject* parent)
    : QAbstractTableModel(parent),
      folderIcon_(QFileIconProvider().icon(QAbstractFileIconProvider::Folder)),
      fileIcon_(QFileIconProvider().icon(QAbstractFileIconProvider::File)) {}

// Done inside a reset so views drop every index; the new rows come back in the last chosen sort.
void FileListModel::setRows(std::vector<ListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    sortRows();
    endResetModel();
}

const ListRow* FileListModel::rowAt(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rows_.size()
               ? &rows_[static_cast<std::size_t>(row)]
               : nullptr;
}

void FileListModel::clickHeader(int column) {
    // Descending only when this same column is already sorted ascending; any other click sorts
    // ascending.
    const bool again = column == sortColumn_ && sortOrder_ == Qt::AscendingOrder;
    sort(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Out-of-range columns, -1 included, are ignored and leave the order and the sort state unchanged.
void FileListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    // The layout signals bracket the reorder so that attached views and proxies re-read the rows;
    // persistent indexes are moved through newRowOf before layoutChanged is sent.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sortColumn_ = column;
    sortOrder_ = order;
    const std::vector<int> newRowOf = applyOrder(rows_, sortedOrder(rows_, column, order));
    // Selections and the current row follow their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        after.push_back(
            this->index(newRowOf[static_cast<std::size_t>(index.row())], index.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::sortRows() {
    // While no sort has been chosen (-1), the rows keep the order they were given in.
    if (sortColumn_ >= 0) {
        applyOrder(rows_, sortedOrder(rows_, sortColumn_, sortOrder_));
    }
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    // Capped at INT_MAX because Qt counts rows in int; rows past that cannot be reached.
    return static_cast<int>(std::min<std::size_t>(rows_.size(), std::numeric_limits<int>::max()));
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Invalid indexes, rows out of range and columns past the last return an empty QVariant for every
// role.
QVariant FileListModel::data(const QModelIndex& index, int role) const {
    const ListRow* row = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!row || index.column() >= ColumnCount) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case NameColumn:
                    return fromUtf8(row->name);
                case TypeColumn:
                    return QString::fromLatin1(row->type.data(),
                                               static_cast<qsizetype>(row->type.size()));
                case SizeColumn:
                    return QString::number(row->size);
                case DateColumn:
                    return fromUtf8(row->date);
                case TimeColumn:
                    return fromUtf8(row->time);
                default:
                    return {};
            }
        case Qt::DecorationRole:
            return index.column() == NameColumn ? QVariant(iconFor(*row)) : QVariant();
        case IsFolderRole:
            return row->isFolder();
        case DeletedRole:
            return row->deleted;
        case SizeRole:
            return QVariant::fromValue(qulonglong{row->size});
        case Hidden1Role:
            return hiddenValue(*row, 0);
        case Hidden2Role:
            return hiddenValue(*row, 1);
        case Hidden3Role:
            return hiddenValue(*row, 2);
        case FolderNodeRole:
            return QVariant::fromValue(qulonglong{row->folder});
        case FileIndexRole:
            return QVariant::fromValue(qulonglong{row->fileIndex});
        // Gives numeric keys for size, date and time so a sort on this role compares numbers; Name
        // and Type fall back to their display text.
        case SortKeyRole:
            switch (index.column()) {
                case SizeColumn:
                    return QVariant::fromValue(qulonglong{row->size});
                case DateColumn:
                    return QVariant::fromValue(qlonglong{row->dateKey});
                case TimeColumn:
                    return QVariant::fromValue(qlonglong{row->timeKey});
                default:
                    return data(index, Qt::DisplayRole);
            }
        default:
            return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return headerText(section);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

// Folders get the folder icon. A file's MIME type comes from its name, its themed icon or generic
// themed icon is cached under the type name, and the plain file icon stands in when no type or
// theme icon is found.
QIcon FileListModel::iconFor(const ListRow& row) const {
    if (row.isFolder()) {
        return folderIcon_;
    }
    // By name only: the file exists on the searched disk, not here.
    static const QMimeDatabase kMimeTypes;
    const auto types = kMimeTypes.mimeTypesForFileName(fromUtf8(row.name));
    if (types.isEmpty()) {
        return fileIcon_;
    }
    const QMimeType& type = types.front();
    auto cached = iconsByType_.constFind(type.name());
    if (cached != iconsByType_.constEnd()) {
        return *cached;
    }
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull()) {
        icon = fileIcon_;
    }
    iconsByType_.insert(type.name(), icon);
    return icon;
}

// Filters only on request: each setter stores its value and reruns the row filter at once.
FileListFilter::FileListFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(false);
}

void FileListFilter::setNameText(const QString& text) {
    nameText_ = text;
    refilter();
}

void FileListFilter::setTypeText(const QString& type) {
    typeText_ = type;
    refilter();
}

void FileListFilter::setDeletedOnly(bool deletedOnly) {
    deletedOnly_ = deletedOnly;
    refilter();
}

void FileListFilter::refilter() {
    invalidateRowsFilter();
}

// Every active condition must pass: deleted-only, an exact case-sensitive type match, and the name
// containing the text in any case; an empty text matches every row. Child rows, and a source that
// is not a FileListModel, are rejected.
bool FileListFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const auto* list = qobject_cast<const FileListModel*>(sourceModel());
    const ListRow* row = list && !sourceParent.isValid() ? list->rowAt(sourceRow) : nullptr;
    if (!row) {
        return false;
    }
    if (deletedOnly_ && !row->deleted) {
        return false;
    }
    if (!typeText_.isEmpty() &&
        typeText_ != QLatin1String(row->type.data(), static_cast<qsizetype>(row->type.size()))) {
        return false;
    }
    return nameText_.isEmpty() || fromUtf8(row->name).contains(nameText_, Qt::CaseInsensitive);
}

}  // namespace qvx
