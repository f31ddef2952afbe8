// Memory and smoothness of the thumbnail gallery with many pictures.
//
//   thumbnail_view_bench [gallery|pixmaps] [COUNT]
//
// gallery: the search page's view (CThumbsListCtrl over ThumbnailModel).
// pixmaps: the plain way, a QStandardItemModel whose items hold a QPixmap each, in a QListView
//          set up the same way and kept scrolled to its end; run beside the gallery as the
//          baseline.
// Thumbnails arrive in batches of 50, as a search delivers them, with the event loop turning
// between batches. Prints the resident size added per thumbnail and the longest event-loop turn.
#include "controls/thumbs_list_ctrl.h"

#include "resident_memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBatch = 50;

// A picture that differs from every other one, as decoded thumbnails do.
QImage thumbnailNumbered(int number) {
    QImage image(qvx::ThumbnailModel::kThumbnailSize, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            line[x] = qRgb((x + number) & 0xFF, (y * 3 + number / 7) & 0xFF, (x ^ y) & 0xFF);
        }
    }
    return image;
}

QString nameNumbered(int number) {
    return QString::asprintf("VOKA%05d.jpg", number);
}

// Feeds `count` thumbnails to `add` in batches and reports.
template <typename Add>
void run(const char* what, QAbstractItemView& view, int count, Add add) {
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();
    const long before = qvx::bench::residentBytes();

    QElapsedTimer total;
    total.start();
    qint64 longestTurn = 0;
    for (int first = 1; first <= count; first += kBatch) {
        QElapsedTimer turn;
        turn.start();
        add(first, std::min(kBatch, count - first + 1));
        QCoreApplication::processEvents();
        longestTurn = std::max(longestTurn, turn.elapsed());
    }
    const qint64 filling = total.elapsed();

    QElapsedTimer scroll;
    scroll.start();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.viewport()->repaint();
    const qint64 scrolling = scroll.elapsed();

    const long added = qvx::bench::residentBytes() - before;
    std::printf(
        "%-8s %6d thumbnails: %7.1f MiB resident added, %5.1f KB per thumbnail; "
        "filled in %lld ms, longest event-loop turn %lld ms, jump to the middle %lld ms\n",
        what, count, static_cast<double>(added) / (1024.0 * 1024.0),
        static_cast<double>(added) / count / 1000.0, static_cast<long long>(filling),
        static_cast<long long>(longestTurn), static_cast<long long>(scrolling));
}

void runGallery(int count) {
    qvx::CThumbsListCtrl view;
    run("gallery", view, count, [&](int first, int size) {
        std::vector<qvx::ThumbnailItem> batch;
        for (int number = first; number < first + size; ++number) {
            batch.push_back({nameNumbered(number), thumbnailNumbered(number),
                             static_cast<std::uint64_t>(number) * 100, 512 * 40, "jpg"});
        }
        view.addThumbnails(std::move(batch));
    });
}

void runPixmaps(int count) {
    QStandardItemModel model;
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setMovement(QListView::Static);
    view.setUniformItemSizes(true);
    view.setIconSize(qvx::ThumbnailModel::kThumbnailSize);
    view.setModel(&model);
    run("pixmaps", view, count, [&](int first, int size) {
        for (int number = first; number < first + size; ++number) {
            auto* item = new QStandardItem(nameNumbered(number));
            item->setData(QPixmap::fromImage(thumbnailNumbered(number)), Qt::DecorationRole);
            model.appendRow(item);
        }
        view.scrollToBottom();  // keeps up with the newest, as the gallery does
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "gallery";
    const int count = argc > 2 ? std::max(1, std::stoi(argv[2])) : 20'000;
    if (mode == "pixmaps") {
        runPixmaps(count);
    } else {
        runGallery(count);
    }
    return 0;
}
