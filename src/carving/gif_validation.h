// How far a GIF's bytes are valid as that picture.
//
// The end finder (picture_end.h) walks the blocks by their lengths, so bytes of another file
// after a picture's first piece pass for more sub-blocks until one of them cannot. Decoding
// tells sooner: each image's LZW codes, read across its sub-blocks, must each be one the
// decoder's table holds (or the one it is about to add), and must give exactly the image's
// pixels by its end code; the blocks between the images must be the extensions a GIF has.
#pragma once

#include "carving/picture_validation.h"
#include "core/bytes.h"

namespace qvx {

using GifValidation = PictureValidation;

GifValidation validateGif(ByteSpan bytes);

}  // namespace qvx
