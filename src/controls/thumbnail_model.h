// The found pictures of a search, in the order they were finished: name, thumbnail (fitted
// into 100 x 80, its proportions kept), what became of the picture (decoded, whole, joined),
// and where the picture lies on the searched disk so that it can be opened or saved later.
//
// Thumbnails are kept as 24-bit RGB (24,000 bytes each) and turned into a pixmap only when an
// item is painted, on the GUI thread; a search of 20,000 pictures stays under 30 KB a picture.
// Only the GUI thread touches the model: workers hand their items over by queued signal. A
// thumbnail that already comes as opaque Format_RGB888 (convert it on the worker) is kept as
// it is, sparing the GUI thread the conversion.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

#include "carving/carved_picture.h"

namespace qvx {

struct ThumbnailItem {
    QString name;      // "VOKA00001.jpg"
    QImage thumbnail;  // at most 100 x 80; transparent parts are shown over black
    std::uint64_t firstSector = 0;
    std::uint64_t byteLength = 0;
    QString extension;     // the signature entry's extension
    bool decoded = true;   // false: the thumbnail is the placeholder drawing, not the picture
    bool complete = true;  // false: the picture's end was not found; it is cut
    // Where a picture joined from pieces found apart lies, piece by piece; empty for a picture
    // in one piece from firstSector on.
    std::vector<PicturePiece> pieces{};
};

// What the gallery marks on a thumbnail, so that a placeholder or a cut picture is not taken
// for a good photo. One mark per thumbnail: the gravest that applies.
enum class ThumbnailMark { None, Joined, Incomplete, NotDecoded };

ThumbnailMark markOf(const ThumbnailItem& item);

// The thumbnail's tooltip: the name, then a line for each thing a mark stands for.
QString tooltipOf(const ThumbnailItem& item);

class ThumbnailModel : public QAbstractListModel {
    Q_OBJECT

  public:
    enum Role : int {
        FirstSectorRole = Qt::UserRole + 1,  // qulonglong
        ByteLengthRole,                      // qulonglong
        ExtensionRole,                       // QString
        MarkRole,                            // ThumbnailMark as int
    };

    static constexpr QSize kThumbnailSize{100, 80};

    explicit ThumbnailModel(QObject* parent = nullptr);

    // Appends at the end, as one insertion for the whole batch.
    void append(std::vector<ThumbnailItem> items);
    void append(ThumbnailItem item);
    void clear();

    const ThumbnailItem& item(int row) const;
    int count() const { return static_cast<int>(items_.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    std::vector<ThumbnailItem> items_;
};

}  // namespace qvx
