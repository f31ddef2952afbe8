// The thumbnail decoders for `qvx`: libqvx-thumbs.so, loaded beside the executable the first
// time a run needs thumbnails, so that every other run starts without Qt, exiv2 and libtiff.
#pragma once

#include "carving/thumbs/thumbnail_module.h"

namespace qvx::cli {

// The loaded module, kept until the process ends. Throws CommandFailed saying what is missing
// and where it was looked for.
const ThumbnailModule& loadThumbnailModule();

}  // namespace qvx::cli
