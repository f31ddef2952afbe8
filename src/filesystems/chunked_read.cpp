/*
 * Walks [firstSector, endSector) in runs of at most chunkSectors, reusing one buffer and handing
 * each run to the visitor after readRun has noted its unreadable sectors in `unreadable`. An empty
 * range returns Done without reading. A stop is seen only between chunks.
 */
#include "filesystems/chunked_read.h"

#include <algorithm>
#include <vector>

#include "core/engine_step.h"

namespace qvx {

ChunkedReadEnd readInChunks(SectorSource& source, std::uint64_t firstSector,
                            std::uint64_t endSector, std::uint32_t chunkSectors,
                            const std::stop_token& stop, UnreadableSectors& unreadable,
                            const ChunkVisitor& visit) {
    std::vector<std::byte> buffer(std::size_t{chunkSectors} * kSectorSize);
    for (std::uint64_t at = firstSector; at < endSector;) {
        if (stop.stop_requested()) {
            return ChunkedReadEnd::Stopped;
        }
        // The last chunk is cut to what remains: 2500 sectors read in chunks of 1024 give runs of
        // 1024, 1024 and 452.
        const auto count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(chunkSectors, endSector - at));
        const std::span<std::byte> bytes(buffer.data(), std::size_t{count} * kSectorSize);
        readRun(source, at, count, bytes, unreadable);
        if (!visit(at, bytes)) {
            return ChunkedReadEnd::EndedByVisitor;
        }
        at += count;
    }
    return ChunkedReadEnd::Done;
}

}  // namespace qvx
