// Camera RAW files in the containers their makers use, around a real JPEG preview, with the
// inner parts that a carver must not take for pictures of their own at sector boundaries:
// a CR3's metadata TIFF header, an RW2's preview JPEG. The raw sensor data is random bytes: no
// program here decodes RAWs, and only the files' layout matters to the card.
#pragma once

#include <cstdint>

#include <QByteArray>

namespace qvx::tools {

// Canon CR3: an ISO media file (ftyp "crx "), a moov box whose CMT1 metadata (a TIFF header)
// starts at byte 512, and an mdat box with the preview JPEG from byte 4096 and raw data after.
QByteArray canonCr3(const QByteArray& preview, int rawBytes, std::uint64_t seed);

// Panasonic RW2: the "IIU" TIFF variant, IFD0 at 0x18 with the preview JPEG (JpgFromRaw, tag
// 0x2E) at byte 1024 and the raw data as one strip after it.
QByteArray panasonicRw2(const QByteArray& preview, int rawBytes, std::uint64_t seed);

}  // namespace qvx::tools
