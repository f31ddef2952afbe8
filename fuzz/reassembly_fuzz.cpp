// Joining a broken JPEG's pieces over a disk made of the input: the first sectors are the
// picture's first piece, the rest is searched for its continuations; and the quick looks that
// choose where a piece may start.
#include <algorithm>
#include <vector>

#include "carving/continuation_candidates.h"
#include "carving/reassembly.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan bytes = qvx::fuzz::inputBytes(data, size);
    const qvx::ByteSpan sector = bytes.first(std::min<std::size_t>(size, qvx::kSectorSize));
    (void)qvx::mayContinueJpeg(sector);
    (void)qvx::looksLikeBlockNumbers(sector);

    std::vector<std::byte> disk(bytes.begin(), bytes.end());
    disk.resize((disk.size() + qvx::kSectorSize - 1) / qvx::kSectorSize * qvx::kSectorSize);
    const std::uint64_t sectors = disk.size() / qvx::kSectorSize;
    const qvx::SectorFetch read = [&](std::uint64_t first, std::size_t count,
                                      std::vector<std::byte>& into) {
        if (first >= sectors) {
            return;
        }
        const std::uint64_t end = std::min<std::uint64_t>(sectors, first + count);
        into.insert(into.end(), disk.begin() + static_cast<long>(first * qvx::kSectorSize),
                    disk.begin() + static_cast<long>(end * qvx::kSectorSize));
    };
    qvx::ReassemblyLimits limits;
    limits.searchSectors = 64;
    limits.picturesGapSectors = 64;
    limits.triesPerPicture = 32;
    const std::size_t firstPiece = std::min<std::size_t>(disk.size(), 4 * qvx::kSectorSize);
    const auto joined = qvx::joinAcrossGaps(qvx::ByteSpan(disk).first(firstPiece), 0, read, limits);
    if (joined) {
        qvx::fuzz::require(joined->length <= joined->bytes.size());
        qvx::fuzz::require(!joined->pieces.empty());
    }
    return 0;
}
