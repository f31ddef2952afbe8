#include "controls/thumbnail_delegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cmath>

namespace qvx {
namespace {

constexpr int kMarkDiameter = 20;
constexpr int kMarkInset = 3;

// The widest names a search gives, "MEXU00019.webp": either pass's prefix, five digits, the
// longest extensions of the signature tables and the usual long spellings of common types.
constexpr std::array<const char*, 2> kNamePrefixes{"VOKA", "MEXU"};
constexpr int kNameDigits = 5;
constexpr std::array<const char*, 6> kLongExtensions{".webp", ".jpeg", ".tiff",
                                                     ".heic", ".heif", ".avif"};

qreal widestAdvance(const QFontMetricsF& metrics, const auto& texts) {
    qreal widest = 0;
    for (const char* text : texts) {
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1String(text)));
    }
    return widest;
}

// In fractions of a pixel: rounding each part would lose a pixel or two at a large font.
int widestNameWidth(const QFont& font) {
    const QFontMetricsF metrics(font);
    qreal widestDigit = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        widestDigit = std::max(widestDigit, metrics.horizontalAdvance(QLatin1Char(digit)));
    }
    return static_cast<int>(std::ceil(widestAdvance(metrics, kNamePrefixes) +
                                      kNameDigits * widestDigit +
                                      widestAdvance(metrics, kLongExtensions)));
}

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

int thumbnailItemWidth(const QFont& font, const QWidget* widget) {
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return std::max(ThumbnailModel::kThumbnailSize.width(), widestNameWidth(font) + 2 * textMargin);
}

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

// The view sizes every item as its first (the items are uniform): a short first name must not
// cut the longer ones after it.
QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    hint.setWidth(std::max(hint.width(), thumbnailItemWidth(option.font, option.widget)));
    return hint;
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
