/*
 * Reads an NTFS boot sector. parseBootSector first requires 512 bytes, the 55 AA signature and the
 * "NTFS    " name. insanity then fills BootSector and returns the first size that cannot be right;
 * that text becomes the problem and an Insane verdict. Fields are stored before they are checked,
 * so an insane parse still carries the raw values read up to the failing check. clusterBytes and
 * recordBytes decode the size codes.
 */
#include "filesystems/ntfs/boot_sector.h"

#include <bit>
#include <optional>

namespace qvx::ntfs {

namespace {

// Byte offsets of NTFS fields in the boot sector.
constexpr std::size_t kTotalSectors = 40;
constexpr std::size_t kMftCluster = 48;
constexpr std::size_t kMftMirrorCluster = 56;
constexpr std::size_t kClustersPerRecord = 64;
constexpr std::size_t kClustersPerIndexRecord = 68;
constexpr std::size_t kSerialNumber = 72;

bool isPowerOfTwo(std::uint64_t v) {
    return std::has_single_bit(v);
}

// Byte 13: a power of two up to 128, or (for clusters of 64 KiB sectors and more) a negative
// byte, 2^(256 - value) sectors.
std::optional<std::uint64_t> clusterBytes(std::uint8_t code, std::uint32_t bytesPerSector) {
    std::uint64_t sectors = 0;
    // Example: code 8 with 512-byte sectors gives 4096-byte clusters.
    if (code >= 1 && code <= 128 && isPowerOfTwo(code)) {
        sectors = code;
    } else if (code > 128) {
        // Example: code 0xF4 gives a shift of 12, or 4096 sectors. With 512-byte sectors that is 2
        // MiB and passes; with 1024-byte sectors it is 4 MiB and is refused below.
        const unsigned shift = 256u - code;
        if (shift > 12) {
            return std::nullopt;
        }
        sectors = std::uint64_t{1} << shift;
    } else {
        return std::nullopt;
    }
    const std::uint64_t bytes = sectors * bytesPerSector;
    if (bytes > kLargestCluster) {
        return std::nullopt;
    }
    return bytes;
}

// Bytes 64 and 68: a positive byte counts clusters, a negative one is 2^-value bytes.
std::optional<std::uint64_t> recordBytes(std::uint8_t code, std::uint64_t cluster) {
    // Example: 0xF6 reads as -10, giving 1024 bytes, while 0x01 with 4096-byte clusters gives
    // 4096. The limit of -31 keeps the shift well inside 64 bits. Zero is refused.
    const auto value = static_cast<std::int8_t>(code);
    if (value > 0) {
        return static_cast<std::uint64_t>(value) * cluster;
    }
    if (value < 0 && value >= -31) {
        return std::uint64_t{1} << -value;
    }
    return std::nullopt;
}

// Why the sizes of an NTFS boot sector cannot be right, or nothing when they can.
std::string_view insanity(ByteSpan sector, BootSector& boot) {
    boot.bytesPerSector = le16(sector, bpb::kBytesPerSector);
    boot.totalSectors = le64(sector, kTotalSectors);
    boot.mftCluster = le64(sector, kMftCluster);
    boot.mftMirrorCluster = le64(sector, kMftMirrorCluster);
    boot.serialNumber = le64(sector, kSerialNumber);
    if (boot.bytesPerSector < 512 || boot.bytesPerSector > 4096 ||
        !isPowerOfTwo(boot.bytesPerSector)) {
        return "sector size is not a power of two from 512 to 4096";
    }
    const auto cluster = clusterBytes(u8(sector, bpb::kSectorsPerCluster), boot.bytesPerSector);
    if (!cluster) {
        return "cluster size is not a power of two up to 2 MiB";
    }
    boot.clusterBytes = *cluster;
    const auto record = recordBytes(u8(sector, kClustersPerRecord), boot.clusterBytes);
    if (!record || *record < 1024 || *record > 4096 || !isPowerOfTwo(*record)) {
        return "MFT record size is not a power of two from 1024 to 4096";
    }
    const auto index = recordBytes(u8(sector, kClustersPerIndexRecord), boot.clusterBytes);
    if (!index || *index < 512 || *index > kLargestIndexRecord || !isPowerOfTwo(*index)) {
        return "index record size is not a power of two from 512 to 64 KiB";
    }
    boot.recordBytes = static_cast<std::uint32_t>(*record);
    boot.indexRecordBytes = static_cast<std::uint32_t>(*index);
    // A volume of 2^52 bytes (4 PiB) and more is not one we can be given.
    if (boot.totalSectors == 0 || boot.totalSectors > (std::uint64_t{1} << 52) / 4096) {
        return "total sectors out of range";
    }
    const std::uint64_t clusters = boot.clusterCount();
    if (boot.mftCluster >= clusters || boot.mftMirrorCluster >= clusters) {
        return "MFT or its mirror lies beyond the volume";
    }
    return {};
}

}  // namespace

BootSectorParse parseBootSector(ByteSpan sector) {
    BootSectorParse parse;
    // A sector that fails these tests returns the parse left at its defaults.
    if (!fits(sector, 0, 512) || !hasBootSignature(sector) || !hasText(sector, 3, "NTFS    ")) {
        return parse;
    }
    parse.problem = insanity(sector, parse.fields);
    parse.verdict = parse.problem.empty() ? BootSectorVerdict::Valid : BootSectorVerdict::Insane;
    return parse;
}

}  // namespace qvx::ntfs
