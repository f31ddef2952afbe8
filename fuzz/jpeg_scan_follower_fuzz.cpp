// The scan follower against the segment walk over the same bytes: the JPEG's first sectors are
// its head, the rest is followed in runs of sectors; where the follower is sure of an end, the
// walk over all the bytes finds that end and no doubt. Input: head sectors (1 byte), run sectors
// (1 byte), then the picture (padded with zeros to whole sectors).
#include <algorithm>
#include <vector>

#include "carving/jpeg_scan_follower.h"
#include "carving/picture_end.h"
#include "core/sector_source.h"
#include "fuzz_support.h"

using qvx::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t headSectors = static_cast<std::size_t>(data[0] % 16) + 1;
    const std::size_t runSectors = static_cast<std::size_t>(data[1] % 8) + 1;
    const qvx::ByteSpan input = qvx::fuzz::inputBytes(data + 2, size - 2);
    std::vector<std::byte> bytes(input.begin(), input.end());
    bytes.resize((bytes.size() + qvx::kSectorSize - 1) / qvx::kSectorSize * qvx::kSectorSize);
    const qvx::ByteSpan all(bytes);
    const std::size_t headSize = std::min(all.size(), headSectors * qvx::kSectorSize);
    const qvx::ByteSpan head = all.first(headSize);
    const auto scanData = qvx::jpegOpenScan(head);
    if (!scanData) {
        return 0;
    }
    require(*scanData > 0 && *scanData <= head.size());
    qvx::JpegScanFollower follower(head, *scanData);
    for (std::size_t at = headSize; at < all.size(); at += runSectors * qvx::kSectorSize) {
        follower.follow(all.subspan(at, std::min(runSectors * qvx::kSectorSize, all.size() - at)));
    }
    if (follower.state() == qvx::JpegScanFollower::State::Ended && !follower.doubtful()) {
        const qvx::JpegExtent walked = qvx::jpegExtent(all);
        require(walked.extent.complete && !walked.doubtful);
        require(walked.extent.length == follower.end());
    }
    return 0;
}
