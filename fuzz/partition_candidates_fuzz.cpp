// What the lost-partition search makes of one sector (boot sector recognition, the type byte
// a boot sector overrides) and the candidate sectors it tests for any geometry and disk size.
#include "fuzz_support.h"
#include "partitions/boot_sector_signs.h"
#include "partitions/search_candidates.h"

using qvx::fuzz::require;

namespace {

// Header layout: reported geometry at 0, 8 and 12, disk sector count at 16, flags at 24 (bit 0
// deep search, bit 1 given to listedFileSystem), type byte at 25.
constexpr std::size_t kGeometrySize = 26;
constexpr int kCandidatesWalked = 512;

void walkCandidates(qvx::ByteSpan header) {
    const qvx::ChsGeometry reported{qvx::le64(header, 0), qvx::le32(header, 8),
                                    qvx::le32(header, 12)};
    const std::uint64_t diskSectors = qvx::le64(header, 16);
    const bool deep = (qvx::u8(header, 24) & 1) != 0;
    const qvx::ChsGeometry geometry = qvx::searchGeometry(reported, diskSectors);
    // With no disk size, the geometry's capacity is the end that the candidates must stay below.
    const std::uint64_t end = diskSectors != 0 ? diskSectors : geometry.capacity();

    qvx::SearchCandidates candidates(geometry, end, deep);
    std::optional<std::uint64_t> previous;
    // Up to 512 candidates are checked: each one below the end and strictly above the one before.
    for (int i = 0; i < kCandidatesWalked; ++i) {
        const auto candidate = candidates.next();
        if (!candidate) {
            break;
        }
        require(candidate->sector < end);
        require(!previous || candidate->sector > *previous);
        previous = candidate->sector;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan input = qvx::fuzz::inputBytes(data, size);
    const qvx::ByteSpan header = input.first(std::min(size, kGeometrySize));
    walkCandidates(header);

    // Whatever follows the header is the sector, of any length.
    const qvx::ByteSpan sector = input.subspan(header.size());
    if (const auto boot = qvx::recogniseBootSector(sector)) {
        // A recognised boot sector must carry 0x55 0xAA at bytes 510 and 511.
        require(qvx::u8(sector, 510) == 0x55 && qvx::u8(sector, 511) == 0xAA);
    }
    const std::uint8_t type = qvx::typeFromBootSector(qvx::u8(header, 25), sector);
    (void)qvx::listedFileSystem(type, (qvx::u8(header, 24) & 2) != 0);
    return 0;
}
