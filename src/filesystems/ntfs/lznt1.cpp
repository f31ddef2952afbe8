/*
 * Unpacks LZNT1 data chunk by chunk into one growing byte vector. decompressLznt1 reads each
 * 2-byte chunk header, pads the output to the next 4096-byte boundary, and either copies a plain
 * chunk or passes its bytes to decompressChunk. decompressChunk appends literals and
 * back-references that reach no further back than the chunk's own start. Both stop at maxOutput,
 * and a truncated or impossible chunk ends the run with damaged set.
 */
#include "filesystems/ntfs/lznt1.h"

#include <algorithm>

namespace qvx::ntfs {

namespace {

constexpr std::uint16_t kCompressedChunk = 0x8000;
constexpr std::uint16_t kChunkSizeMask = 0x0FFF;

// Decompresses one chunk's data onto `out`; false when a token is impossible.
bool decompressChunk(ByteSpan data, std::vector<std::byte>& out, std::size_t limit) {
    const std::size_t chunkStart = out.size();
    std::size_t in = 0;
    while (in < data.size()) {
        const std::uint8_t flags = u8(data, in++);
        for (int bit = 0; bit < 8 && in < data.size(); ++bit) {
            const std::size_t written = out.size() - chunkStart;
            // A chunk never yields more than 4096 bytes. The caller's limit cuts it short without
            // that counting as damage.
            if (written >= kLznt1ChunkSize || out.size() >= limit) {
                return true;
            }
            if ((flags & (1u << bit)) == 0) {
                out.push_back(data[in++]);
                continue;
            }
            // A back-reference needs two token bytes and at least one earlier byte of the chunk.
            if (!fits(data, in, 2) || written == 0) {
                return false;
            }
            const std::uint16_t token = le16(data, in);
            in += 2;
            // The further into the chunk, the more bits the back-reference takes.
            unsigned offsetShift = 12;
            std::uint16_t lengthMask = 0x0FFF;
            // Offset and length share the 16-bit token. Up to position 16 the offset has 4 bits
            // and the length 12, and each doubling of the position moves one bit to the offset. At
            // 40 bytes written the shift is 10, so token 0x0C05 means back 4, length 8.
            for (std::size_t p = written - 1; p >= 0x10; p >>= 1) {
                --offsetShift;
                lengthMask >>= 1;
            }
            const std::size_t back = (token >> offsetShift) + 1u;
            const std::size_t length = (token & lengthMask) + 3u;
            if (back > written) {
                return false;
            }
            const std::size_t copy =
                std::min({length, kLznt1ChunkSize - written, limit - out.size()});
            // Bytes are copied one at a time so that a reference overlapping its own output
            // repeats it: back 4 with length 8 writes the last four bytes twice.
            for (std::size_t i = 0; i < copy; ++i) {
                out.push_back(out[out.size() - back]);
            }
        }
    }
    return true;
}

}  // namespace

Lznt1Result decompressLznt1(ByteSpan compressed, std::size_t maxOutput) {
    Lznt1Result result;
    std::size_t in = 0;
    while (fits(compressed, in, 2) && result.bytes.size() < maxOutput) {
        const std::uint16_t header = le16(compressed, in);
        // A zero header ends the compressed data.
        if (header == 0) {
            break;
        }
        // A chunk begins where the previous one's 4096 bytes end.
        if (const std::size_t short_ = result.bytes.size() % kLznt1ChunkSize; short_ != 0) {
            result.bytes.resize(
                std::min(maxOutput, result.bytes.size() + kLznt1ChunkSize - short_));
            if (result.bytes.size() >= maxOutput) {
                break;
            }
        }
        // The low 12 bits hold the stored size less one: header 0xB123 is a compressed chunk of
        // 292 bytes.
        const std::size_t size = (header & kChunkSizeMask) + 1u;
        const std::size_t start = in + 2;
        ByteSpan data = slice(compressed, start, size);
        // A truncated chunk is still used as far as it goes, and then the loop stops.
        if (data.size() < size) {
            result.damaged = true;
        }
        if ((header & kCompressedChunk) == 0) {
            const std::size_t copy = std::min(data.size(), maxOutput - result.bytes.size());
            result.bytes.insert(result.bytes.end(), data.begin(),
                                data.begin() + static_cast<std::ptrdiff_t>(copy));
        } else if (!decompressChunk(data, result.bytes, maxOutput)) {
            result.damaged = true;
            break;
        }
        if (result.damaged) {
            break;
        }
        in = start + size;
    }
    return result;
}

}  // namespace qvx::ntfs
