// LZNT1, the compression of NTFS compressed files: a compression unit is a series of chunks,
// each standing for 4096 bytes of the file, stored plain or as LZ77 tokens.
#pragma once

#include <cstddef>
#include <vector>

#include "core/bytes.h"

namespace qvx::ntfs {

inline constexpr std::size_t kLznt1ChunkSize = 4096;

struct Lznt1Result {
    std::vector<std::byte> bytes;
    // A chunk ran past the input or a token pointed before its chunk: the output up to that
    // point is kept.
    bool damaged = false;
};

// Decompresses at most `maxOutput` bytes. A chunk that gives fewer than 4096 bytes and is
// followed by another is filled up with zeros, as the file system reads it.
Lznt1Result decompressLznt1(ByteSpan compressed, std::size_t maxOutput);

}  // namespace qvx::ntfs
