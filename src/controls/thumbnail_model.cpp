/*
 * Keeps the found pictures of a search in a flat Qt list model and answers the view's questions
 * about them. Items enter only through append(), which first stores each thumbnail as opaque
 * 24-bit RGB and then adds the whole batch as one row insertion at the end. A view therefore sees
 * a single rowsInserted per batch. data() reads an item by row and works out its mark and tooltip
 * on each call from the item's decoded, complete and pieces fields, which are not stored. clear()
 * drops every item inside a model reset.
 */
#include "controls/thumbnail_model.h"

#include <QPainter>

#include <iterator>

namespace qvx {

namespace {

// 24-bit storage, with any transparent parts laid over black.
QImage toStoredThumbnail(const QImage& image) {
    // With no alpha channel there is nothing to lay over black, so a plain conversion keeps every
    // pixel's colour.
    if (image.isNull() || !image.hasAlphaChannel()) {
        return image.convertToFormat(QImage::Format_RGB888);
    }
    // Painting onto a black canvas blends each partly transparent pixel with black before the
    // alpha is gone.
    QImage opaque(image.size(), QImage::Format_RGB888);
    opaque.fill(Qt::black);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    return opaque;
}

}  // namespace

// The checks run from the gravest down, so a picture that is both not decoded and cut gets only
// NotDecoded. A pieces list of one entry, or none, does not count as joined.
ThumbnailMark markOf(const ThumbnailItem& item) {
    if (!item.decoded) {
        return ThumbnailMark::NotDecoded;
    }
    if (!item.complete) {
        return ThumbnailMark::Incomplete;
    }
    return item.pieces.size() > 1 ? ThumbnailMark::Joined : ThumbnailMark::None;
}

// Unlike markOf, every condition that holds adds its own line: a cut picture joined from 3 pieces
// shows both the Incomplete line and "Joined from 3 pieces…".
QString tooltipOf(const ThumbnailItem& item) {
    QString text = item.name;
    if (!item.decoded) {
        text += QStringLiteral(
            "\nNot decoded: the drawing stands in for a picture that is "
            "damaged or not a picture at all");
    }
    if (!item.complete) {
        text += QStringLiteral(
            "\nIncomplete: the end of the picture was not found, so it is "
            "cut where its data stops being valid");
    }
    if (item.pieces.size() > 1) {
        text += QStringLiteral("\nJoined from %1 pieces found apart on the disk")
                    .arg(item.pieces.size());
    }
    return text;
}

ThumbnailModel::ThumbnailModel(QObject* parent) : QAbstractListModel(parent) {}

void ThumbnailModel::append(std::vector<ThumbnailItem> items) {
    // An empty batch would announce rows first..first-1, which is not a valid insertion.
    if (items.empty()) {
        return;
    }
    for (ThumbnailItem& item : items) {
        item.thumbnail = toStoredThumbnail(item.thumbnail);
    }
    // New rows follow the current end: with 10 items and a batch of 3, rows 10 to 12 are
    // announced, and then the items are moved in.
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(items.size()) - 1);
    items_.insert(items_.end(), std::make_move_iterator(items.begin()),
                  std::make_move_iterator(items.end()));
    endInsertRows();
}

// A single item takes the batch path, so its thumbnail is converted the same way and it is
// announced as a one-row insertion.
void ThumbnailModel::append(ThumbnailItem item) {
    std::vector<ThumbnailItem> one;
    one.push_back(std::move(item));
    append(std::move(one));
}

void ThumbnailModel::clear() {
    beginResetModel();
    items_.clear();
    // shrink_to_fit gives back the memory of a large search, which clear() alone leaves reserved.
    items_.shrink_to_fit();
    endResetModel();
}

const ThumbnailItem& ThumbnailModel::item(int row) const {
    return items_.at(static_cast<std::size_t>(row));
}

int ThumbnailModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    // A row past the end yields an empty variant instead of reaching items_.at(), which would
    // throw.
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    const ThumbnailItem& entry = item(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return entry.name;
        case Qt::ToolTipRole:
            return tooltipOf(entry);
        case Qt::DecorationRole:
            // The view's delegate makes the pixmap of a QImage as it paints the item.
            return entry.thumbnail;
        case FirstSectorRole:
            return QVariant::fromValue<qulonglong>(entry.firstSector);
        case ByteLengthRole:
            return QVariant::fromValue<qulonglong>(entry.byteLength);
        case ExtensionRole:
            return entry.extension;
        case MarkRole:
            return static_cast<int>(markOf(entry));
        default:
            return {};
    }
}

Qt::ItemFlags ThumbnailModel::flags(const QModelIndex& index) const {
    // Valid items can be selected but never edited or dragged.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace qvx
