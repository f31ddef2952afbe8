// What validating a picture's bytes by its format's structure and data tells: how far they are
// that picture's, and whether they reach its end.
#pragma once

#include <cstddef>

namespace qvx {

struct PictureValidation {
    // Bytes from the start that are the picture's: up to and including its end when `ended`;
    // else the start of (or, where the format tells no closer, about) the first byte that is
    // not, or the bytes' size when they ran out while still valid.
    std::size_t valid = 0;
    // The picture's end follows its data, all of it decoded.
    bool ended = false;
    // Decoding reached the picture's coded data. False for a coding the validation does not
    // decode: `valid` then comes from the structure alone; false too when the structure before
    // the data is already damaged.
    bool decoded = false;
};

}  // namespace qvx
