// Paints a gallery item: the thumbnail centred in its 100 x 80 cell with the list's background
// around it (a portrait picture is not squashed), the mark of a picture that is not what it
// seems (placeholder, cut, joined) in the cell's corner, and the name under it. Every item is as
// wide as the longest names a search gives, so that no name is cut.
#pragma once

#include <QStyledItemDelegate>

#include "controls/thumbnail_model.h"

namespace qvx {

class ThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The width of an item: the thumbnail's, or that of the widest name a search gives
// ("MEXU00019.webp") in `font` with the margins `widget`'s style leaves beside a text,
// whichever is wider.
int thumbnailItemWidth(const QFont& font, const QWidget* widget);

// The cell a thumbnail is shown in, at `pixelRatio` device pixels a point: transparent around
// the thumbnail, with the mark drawn over its corner.
QPixmap thumbnailCell(const QImage& thumbnail, ThumbnailMark mark, qreal pixelRatio);

}  // namespace qvx
