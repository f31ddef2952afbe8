// Where a thumbnail's picture came from (kept free of Qt for the programs that load the decoders
// on demand).
#pragma once

namespace qvx {

enum class PictureOrigin {
    Embedded,     // the thumbnail or preview the picture carries inside itself
    Whole,        // the picture itself, decoded
    Placeholder,  // nothing decoded: the placeholder drawing
};

}  // namespace qvx
