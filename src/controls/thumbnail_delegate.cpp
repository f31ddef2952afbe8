#include "controls/thumbnail_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace qvx {
namespace {

constexpr int kMarkDiameter = 20;
constexpr int kMarkInset = 3;

struct MarkLook {
    QColor fill;
    QChar symbol;
};

MarkLook lookOf(ThumbnailMark mark) {
    switch (mark) {
        case ThumbnailMark::NotDecoded:
            return {QColor(200, 30, 30), QLatin1Char('?')};
        case ThumbnailMark::Incomplete:
            return {QColor(230, 140, 0), QLatin1Char('!')};
        case ThumbnailMark::Joined:
            return {QColor(30, 100, 200), QLatin1Char('+')};
        case ThumbnailMark::None:
            break;
    }
    return {};
}

// A filled disc with a white symbol and a white ring, readable over any picture.
void drawMark(QPainter& painter, ThumbnailMark mark, QRect cell) {
    const MarkLook look = lookOf(mark);
    const QRectF disc(cell.right() + 1 - kMarkInset - kMarkDiameter,
                      cell.bottom() + 1 - kMarkInset - kMarkDiameter, kMarkDiameter, kMarkDiameter);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(look.fill);
    painter.drawEllipse(disc);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(kMarkDiameter * 3 / 4);
    painter.setFont(font);
    painter.drawText(disc, Qt::AlignCenter, QString(look.symbol));
}

}  // namespace

QPixmap thumbnailCell(const QImage& thumbnail, ThumbnailMark mark, qreal pixelRatio) {
    const QSize cellSize = ThumbnailModel::kThumbnailSize;
    QPixmap cell(QSize(static_cast<int>(std::ceil(cellSize.width() * pixelRatio)),
                       static_cast<int>(std::ceil(cellSize.height() * pixelRatio))));
    cell.setDevicePixelRatio(pixelRatio);
    cell.fill(Qt::transparent);
    QPainter painter(&cell);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect bounds(QPoint(0, 0), cellSize);
    if (!thumbnail.isNull()) {
        // A thumbnail larger than the cell (made elsewhere) is fitted, never cut.
        const QSize shown = thumbnail.size().boundedTo(cellSize) == thumbnail.size()
                                ? thumbnail.size()
                                : thumbnail.size().scaled(cellSize, Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), shown);
        target.moveCenter(bounds.center());
        painter.drawImage(target, thumbnail);
    }
    if (mark != ThumbnailMark::None) {
        drawMark(painter, mark, bounds);
    }
    return cell;
}

void ThumbnailDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QImage thumbnail = index.data(Qt::DecorationRole).value<QImage>();
    const auto mark = static_cast<ThumbnailMark>(index.data(ThumbnailModel::MarkRole).toInt());
    const qreal pixelRatio = option->widget ? option->widget->devicePixelRatioF() : qreal(1);
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = QIcon(thumbnailCell(thumbnail, mark, pixelRatio));
    option->decorationSize = ThumbnailModel::kThumbnailSize;
}

}  // namespace qvx
