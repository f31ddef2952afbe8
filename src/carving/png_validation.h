// How far a PNG's bytes are valid as that picture.
//
// The chunk walk (picture_end.h) checks lengths and CRCs, and a CRC tells only that a chunk
// holds a wrong byte somewhere, not where. The image data tells more: the IDAT chunks together
// are one zlib stream, inflated here as the bytes go, and every row it gives begins with one
// of the five filter types, for as many rows (of each interlace pass) as the header declares.
// Another file's bytes after a picture's first piece break the stream or a row's filter byte
// within a few hundred bytes.
#pragma once

#include "carving/picture_validation.h"
#include "core/bytes.h"

namespace qvx {

using PngValidation = PictureValidation;

PngValidation validatePng(ByteSpan bytes);

}  // namespace qvx
