// Reads a range of sectors in chunks, for the scans that look at every sector or cluster of a
// volume. Unreadable sectors come as zeros and are noted; the stop token is checked between
// chunks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>

#include "core/sector_source.h"
#include "core/unreadable_sectors.h"

namespace qvx {

// Called with each chunk's first sector and bytes; returns false to end the reading early.
using ChunkVisitor = std::function<bool(std::uint64_t firstSector, std::span<const std::byte>)>;

enum class ChunkedReadEnd { Done, EndedByVisitor, Stopped };

ChunkedReadEnd readInChunks(SectorSource& source, std::uint64_t firstSector,
                            std::uint64_t endSector, std::uint32_t chunkSectors,
                            const std::stop_token& stop, UnreadableSectors& unreadable,
                            const ChunkVisitor& visit);

}  // namespace qvx
