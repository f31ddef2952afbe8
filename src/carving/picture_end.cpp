/*
 * Sends each picture format to its structure walk and derives from that walk what callers use: a
 * format's end alone, a settled end for stopping collection, and the extent to keep. pictureExtent
 * detects the format from the bytes themselves. It prefers a found end and otherwise falls back to
 * the valid length, both capped at the buffer size.
 */
#include "carving/picture_end.h"

#include <algorithm>

namespace qvx {

StructureWalk walkStructure(PictureFormat format, ByteSpan bytes) {
    switch (format) {
        case PictureFormat::Jpeg:
            return walkJpeg(bytes);
        case PictureFormat::Png:
            return walkPng(bytes);
        case PictureFormat::Gif:
            return walkGif(bytes);
        case PictureFormat::Bmp:
            return walkBmp(bytes);
        case PictureFormat::Ico:
            return walkIco(bytes);
        case PictureFormat::WebP:
            return walkWebp(bytes);
        case PictureFormat::Tiff:
            return walkTiff(bytes);
        case PictureFormat::Crw:
            return walkCrw(bytes);
        case PictureFormat::X3f:
            return walkX3f(bytes);
        case PictureFormat::Box:
            return walkBoxFile(bytes);
        case PictureFormat::Raf:
            return walkRaf(bytes);
        case PictureFormat::Unknown:
            break;
    }
    return {std::nullopt, bytes.size(), 0};
}

std::optional<std::uint64_t> settledEnd(PictureFormat format, ByteSpan bytes) {
    // Checked before walking, so a JPEG costs no walk here.
    if (format == PictureFormat::Jpeg) {
        return std::nullopt;
    }
    const StructureWalk walk = walkStructure(format, bytes);
    // An unsettled walk gives nullopt even when its reach lies past the bytes, while a settled
    // reach may exceed bytes.size().
    return walk.settled ? std::optional(walk.reach) : std::nullopt;
}

std::optional<std::size_t> jpegEnd(ByteSpan bytes) {
    return walkJpeg(bytes).end;
}
std::optional<std::size_t> pngEnd(ByteSpan bytes) {
    return walkPng(bytes).end;
}
std::optional<std::size_t> gifEnd(ByteSpan bytes) {
    return walkGif(bytes).end;
}
std::optional<std::size_t> bmpEnd(ByteSpan bytes) {
    return walkBmp(bytes).end;
}
std::optional<std::size_t> webpEnd(ByteSpan bytes) {
    return walkWebp(bytes).end;
}
std::optional<std::size_t> tiffEnd(ByteSpan bytes) {
    return walkTiff(bytes).end;
}
std::optional<std::size_t> boxFileEnd(ByteSpan bytes) {
    return walkBoxFile(bytes).end;
}
std::optional<std::size_t> icoEnd(ByteSpan bytes) {
    return walkIco(bytes).end;
}
std::optional<std::size_t> rafEnd(ByteSpan bytes) {
    return walkRaf(bytes).end;
}
std::optional<std::size_t> crwEnd(ByteSpan bytes) {
    return walkCrw(bytes).end;
}
std::optional<std::size_t> x3fEnd(ByteSpan bytes) {
    return walkX3f(bytes).end;
}

PictureExtent pictureExtent(ByteSpan bytes) {
    const PictureFormat format = formatOfBytes(bytes);
    if (format == PictureFormat::Unknown) {
        // The length is the whole buffer: for example, 4096 bytes of unrecognised data yield
        // {4096, true}.
        return {bytes.size(), true};
    }
    const StructureWalk walk = walkStructure(format, bytes);
    if (walk.end) {
        // The min keeps the length within the buffer, whatever the walk reports as its end.
        return {std::min(*walk.end, bytes.size()), true};
    }
    // Without an end, a chunk whose CRC is wrong is where the picture's bytes stop being its.
    const std::size_t valid =
        format == PictureFormat::Png ? walkPng(bytes, true).valid : walk.valid;
    return {std::min(valid, bytes.size()), false};
}

std::size_t pictureEnd(ByteSpan bytes) {
    return pictureExtent(bytes).length;
}

}  // namespace qvx
