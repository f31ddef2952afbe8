#include "wizard/picture_search_step.h"

#include <QImage>

#include <utility>

#include "carving/picture_buffer_reuse.h"
#include "carving/thumbs/thumbnail_pipeline.h"

namespace qvx {
namespace {

// What the gallery keeps of a found picture: its name, its thumbnail and where it lies, with
// the length a saved copy gets (the picture's real end). The bytes themselves are let go.
ThumbnailItem galleryItem(ThumbnailedPicture found) {
    ThumbnailItem item;
    item.name = QString::fromStdString(found.picture.name);
    item.thumbnail = found.thumbnail.image.convertToFormat(QImage::Format_RGB888);
    item.firstSector = found.picture.firstSector;
    item.byteLength = found.pictureBytes;
    item.extension = QString::fromStdString(found.picture.extension);
    item.decoded = found.thumbnail.origin != PictureOrigin::Placeholder;
    item.complete = found.picture.complete;
    item.pieces = std::move(found.picture.pieces);
    return item;
}

}  // namespace

StepWorker::Step<ThumbnailItem, SearchEnd> pictureSearchStep(SearchRequest request) {
    return
        [request = std::move(request)](StepReports<ThumbnailItem>& reports, std::stop_token stop) {
            const PictureBufferReuse bufferReuse;  // outlives the pipeline, which frees the buffers
            ThumbnailPipeline::Options options;
            options.workers = request.decodeThreads;
            options.findEnds = true;
            // The pass keeps no picture's bytes: the pool reads what it decodes from the source
            // (from the page cache, just read by the pass).
            options.source = request.source.get();
            ThumbnailPipeline pipeline(
                [&](ThumbnailedPicture found) { reports.found(galleryItem(std::move(found))); },
                options);
            const auto result =
                runPictureSearch(*request.source, request.range, *request.general,
                                 request.thorough.get(), pipeline, reports.observer(), stop);
            pipeline.finish();
            SearchEnd end;
            end.stopped = result.stopped();
            end.unreadableSectors = result.unreadable().count();
            end.unreadableText = unreadableSummary(result.unreadable());
            return end;
        };
}

}  // namespace qvx
