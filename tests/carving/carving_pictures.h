// Pictures built field by field for the carving tests, laid out the way cameras and programs
// write them, with the parts that trouble a carver placed at chosen bytes: an EXIF thumbnail
// at a sector boundary, loose signatures at sector starts inside entropy-coded data, a RAW's
// inner TIFF header or preview JPEG at a sector start.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "byte_builder.h"
#include "carving/crc32.h"

namespace qvx::test {

using Bytes = std::vector<std::uint8_t>;

// Bytes that entropy-coded JPEG data could hold: never 0xFF (no marker, no stuffing needed).
inline Bytes scanBytes(std::size_t count, std::uint32_t seed) {
    Bytes bytes(count);
    std::uint32_t state = seed * 2654435761U + 1;
    for (auto& b : bytes) {
        state = state * 1664525U + 1013904223U;
        b = static_cast<std::uint8_t>((state >> 24) % 0xFF);
    }
    return bytes;
}

inline void jpegSegment(ByteBuilder& b, std::uint8_t marker, const Bytes& payload) {
    b.byte(0xFF).byte(marker).be16(static_cast<std::uint32_t>(payload.size() + 2)).bytes(payload);
}

// Tables, frame and one scan of `scan` bytes, up to the end marker.
inline void jpegImage(ByteBuilder& b, std::size_t scan, std::uint32_t seed) {
    jpegSegment(b, 0xDB, Bytes(65, 0x01));
    jpegSegment(b, 0xC0, {8, 0, 16, 0, 16, 1, 1, 0x11, 0});
    jpegSegment(b, 0xC4, Bytes(20, 0x02));
    jpegSegment(b, 0xDA, {1, 1, 0, 0, 63, 0});
    b.bytes(scanBytes(scan, seed));
    b.bytes({0xFF, 0xD9});
}

// A thumbnail as cameras embed it: no APPn, the quantisation tables first (FF D8 FF DB).
inline Bytes thumbnailJpeg() {
    ByteBuilder b;
    b.bytes({0xFF, 0xD8});
    jpegImage(b, 300, 7);
    return b.take();
}

// A camera JPEG: SOI, an EXIF APP1 whose IFD1 holds a thumbnail that starts at byte
// `thumbnailAt` of the file, then the main image with a scan of `scan` bytes. Each overlay
// replaces bytes of the file at its offset (which must lie inside the scan).
inline Bytes cameraJpeg(std::size_t thumbnailAt, std::size_t scan, std::uint32_t seed,
                        const std::vector<std::pair<std::size_t, Bytes>>& overlays = {}) {
    constexpr std::size_t kTiffStart = 12;  // FF D8, FF E1, length, "Exif\0\0"
    const Bytes thumbnail = thumbnailJpeg();
    ByteBuilder exif;
    exif.text(std::string_view("Exif\0\0", 6)).text("II").le16(42).le32(8);
    exif.le16(1).le16(0x0112).le16(3).le32(1).le16(1).le16(0).le32(26);  // IFD0: orientation
    exif.le16(2);                                                        // IFD1: the thumbnail
    exif.le16(513).le16(4).le32(1).le32(static_cast<std::uint32_t>(thumbnailAt - kTiffStart));
    exif.le16(514).le16(4).le32(1).le32(static_cast<std::uint32_t>(thumbnail.size()));
    exif.le32(0);
    exif.fill(thumbnailAt - 6 - exif.size(), 0x00);
    exif.bytes(thumbnail);
    exif.fill(6, 0x00);
    ByteBuilder b;
    b.bytes({0xFF, 0xD8});
    jpegSegment(b, 0xE1, exif.take());
    jpegImage(b, scan, seed);
    Bytes file = b.take();
    for (const auto& [at, bytes] : overlays) {
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return file;
}

// A web JPEG: JFIF APP0, then the image.
inline Bytes jfifJpeg(std::size_t scan, std::uint32_t seed) {
    ByteBuilder b;
    b.bytes({0xFF, 0xD8});
    jpegSegment(b, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    jpegImage(b, scan, seed);
    return b.take();
}

inline void pngChunk(ByteBuilder& b, std::string_view type, const Bytes& data) {
    ByteBuilder typed;
    typed.text(type).bytes(data);
    const Bytes& crcBytes = typed.get();
    b.be32(static_cast<std::uint32_t>(data.size())).bytes(crcBytes);
    b.be32(crc32(std::as_bytes(std::span(crcBytes))));
}

// A PNG whose one IDAT chunk holds `data`.
inline Bytes pngPicture(const Bytes& data) {
    ByteBuilder b;
    b.text("\x89PNG\r\n\x1A\n");
    pngChunk(b, "IHDR", ByteBuilder().be32(64).be32(64).bytes({8, 2, 0, 0, 0}).take());
    pngChunk(b, "IDAT", data);
    pngChunk(b, "IEND", {});
    return b.take();
}

// A 24-bit BMP of width x height pixels.
inline Bytes bmpPicture(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t row = (width * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + row * height;
    ByteBuilder b;
    b.text("BM").le32(size).le32(0).le32(54);
    b.le32(40).le32(width).le32(height).le16(1).le16(24).le32(0).le32(row * height);
    b.le32(2835).le32(2835).le32(0).le32(0);
    b.bytes(scanBytes(row * height, 99));
    return b.take();
}

// A Windows icon with one 32 x 32, 32-bit image.
inline Bytes icoPicture() {
    const std::uint32_t data = 40 + 32 * 32 * 4 + 32 * 4;
    ByteBuilder b;
    b.le16(0).le16(1).le16(1);
    b.bytes({32, 32, 0, 0}).le16(1).le16(32).le32(data).le32(22);
    b.le32(40).le32(32).le32(64).le16(1).le16(32).le32(0).le32(data - 40).fill(16, 0);
    b.bytes(scanBytes(data - 40, 5));
    return b.take();
}

// The first sectors of the NTFS upcase table: every UTF-16 unit mapped, in order, so its first
// sector begins 00 00 01 00.
inline Bytes upcaseTable(std::size_t sectors) {
    ByteBuilder b;
    for (std::uint32_t unit = 0; unit < sectors * 256; ++unit) {
        b.le16(unit >= 'a' && unit <= 'z' ? unit - 32 : unit);
    }
    return b.take();
}

// A Canon CR3: the ftyp box "crx ", a moov box whose bytes hold a TIFF header (the CMT1
// metadata) starting at byte 512, and an mdat box with a preview JPEG at byte 2048.
inline Bytes cr3Picture() {
    ByteBuilder b;
    b.be32(24).text("ftypcrx ").be32(1).text("crx isom");
    const std::uint32_t moovSize = 2000 - 24;
    b.be32(moovSize).text("moov").fill(512 - b.size() - 8, 0x20);
    b.be32(8 + 8 + 2 + 12 + 4 + 64).text("uuid");  // stands for the CMT1 box
    const std::size_t tiffAt = b.size();
    b.text("II").le16(42).le32(8).le16(1).le16(0x010F).le16(2).le32(6).le32(26).le32(0);
    b.text("Canon").byte(0);
    b.fill(2000 - b.size(), 0x21);
    (void)tiffAt;
    const Bytes preview = jfifJpeg(1500, 3);
    const std::uint32_t mdatSize = 8 + 40 + static_cast<std::uint32_t>(preview.size()) + 3000;
    b.be32(mdatSize).text("mdat").fill(40, 0x22);
    b.bytes(preview);  // starts at 2048
    b.bytes(scanBytes(3000, 4));
    return b.take();
}

// A Panasonic RW2: TIFF-like header "IIU", IFD0 at 0x18 with the preview JPEG (tag 0x2E,
// JpgFromRaw) at byte 1024 and the raw data as one strip at byte 4096.
inline Bytes rw2Picture() {
    const Bytes preview = cameraJpeg(1024, 1200, 11);
    constexpr std::uint32_t kRawAt = 4096;
    constexpr std::uint32_t kRawBytes = 3000;
    ByteBuilder b;
    b.text("IIU").byte(0).le32(0x18).fill(0x18 - 8, 0);
    b.le16(3);
    b.le16(0x002E).le16(7).le32(static_cast<std::uint32_t>(preview.size())).le32(1024);
    b.le16(273).le16(4).le32(1).le32(kRawAt);
    b.le16(279).le16(4).le32(1).le32(kRawBytes);
    b.le32(0);
    b.fill(1024 - b.size(), 0);
    b.bytes(preview);
    b.fill(kRawAt - b.size(), 0x33);
    b.bytes(scanBytes(kRawBytes, 12));
    return b.take();
}

// A Canon CRW: the CIFF header, then the root heap: a preview JPEG, raw data, and the heap's
// table at its end (two entries in the heap, one held in the entry itself).
inline Bytes crwPicture(std::size_t rawBytes) {
    constexpr std::uint32_t kHeap = 26;
    const Bytes preview = jfifJpeg(400, 8);
    ByteBuilder b;
    b.text("II").le32(kHeap).text("HEAPCCDR").le32(0x00010002).fill(kHeap - 18, 0);
    b.bytes(preview);
    b.bytes(scanBytes(rawBytes, 9));
    const auto tableOffset = static_cast<std::uint32_t>(b.size() - kHeap);
    b.le16(3);
    b.le16(0x2007).le32(static_cast<std::uint32_t>(preview.size())).le32(0);
    b.le16(0x2005)
        .le32(static_cast<std::uint32_t>(rawBytes))
        .le32(static_cast<std::uint32_t>(preview.size()));
    b.le16(0x5029).le32(0x00000032).le32(0x00000000);  // focal length, in the entry
    b.le32(tableOffset);
    return b.take();
}

// A Sigma X3F: header, a property section and an image section, the "SECd" directory, and
// the directory's offset as the last four bytes.
inline Bytes x3fPicture(std::size_t imageBytes) {
    ByteBuilder b;
    b.text("FOVb").le32(0x00020002).fill(64 - 8, 0x10);
    const auto propertiesAt = static_cast<std::uint32_t>(b.size());
    b.text("SECp").fill(60, 0x41);
    const auto imageAt = static_cast<std::uint32_t>(b.size());
    b.text("SECi").bytes(scanBytes(imageBytes, 10));
    const auto directoryAt = static_cast<std::uint32_t>(b.size());
    b.text("SECd").le32(0x00020000).le32(2);
    b.le32(propertiesAt).le32(64).text("PROP");
    b.le32(imageAt).le32(static_cast<std::uint32_t>(4 + imageBytes)).text("IMA2");
    b.le32(directoryAt);
    return b.take();
}

// A HEIC as phones write it: ftyp "heic", meta, mdat.
inline Bytes heicPicture(std::size_t dataBytes) {
    ByteBuilder b;
    b.be32(24).text("ftypheic").be32(0).text("mif1heic");
    b.be32(8 + 200).text("meta").fill(200, 0x01);
    b.be32(static_cast<std::uint32_t>(8 + dataBytes)).text("mdat").bytes(scanBytes(dataBytes, 13));
    return b.take();
}

// A lossless WebP.
inline Bytes webpPicture(std::size_t payload) {
    const std::size_t padded = payload + payload % 2;
    ByteBuilder b;
    b.text("RIFF").le32(static_cast<std::uint32_t>(4 + 8 + padded)).text("WEBP").text("VP8L");
    b.le32(static_cast<std::uint32_t>(payload)).bytes(scanBytes(payload, 14));
    b.fill(padded - payload, 0);
    return b.take();
}

}  // namespace qvx::test
