// The thumbnail pipeline with Qt's pictures: what the wizard's gallery shows. Decodes with
// MakeThumbnail and falls back to the placeholder drawing unless told otherwise.
#pragma once

#include <utility>

#include "carving/thumbs/thumbnail.h"
#include "carving/thumbs/thumbnail_pipeline_of.h"

namespace qvx {

using ThumbnailedPicture = ThumbnailedPictureOf<Thumbnail>;

class ThumbnailPipeline final : public ThumbnailPipelineOf<Thumbnail> {
  public:
    explicit ThumbnailPipeline(Delivery deliver) : ThumbnailPipeline(std::move(deliver), {}) {}
    ThumbnailPipeline(Delivery deliver, Options options)
        : ThumbnailPipelineOf(std::move(deliver), withDecoders(std::move(options))) {}

  private:
    static Options withDecoders(Options options) {
        if (!options.decoder) {
            options.decoder = MakeThumbnail;
        }
        if (!options.placeholder) {
            options.placeholder = PlaceholderThumbnail;
        }
        return options;
    }
};

}  // namespace qvx
