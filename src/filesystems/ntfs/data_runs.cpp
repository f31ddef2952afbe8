/*
 * Decodes NTFS mapping pairs. Each run begins with a header byte: its low nibble gives the width
 * of the length field and its high nibble the width of a signed cluster delta from the previous
 * run. A run with no delta is sparse. Virtual cluster numbers advance by each run's length from
 * firstVcn. A 0 header returns the list cleanly; any other end marks it damaged.
 */
#include "filesystems/ntfs/data_runs.h"

namespace qvx::ntfs {

namespace {

// A little-endian field of 1 to 8 bytes, sign-extended from its top bit.
std::int64_t signedField(ByteSpan bytes, std::size_t offset, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= std::uint64_t{u8(bytes, offset + i)} << (8 * i);
    }
    // Example: a 1-byte field 0xFF becomes -1.
    if (width < 8 && (u8(bytes, offset + width - 1) & 0x80) != 0) {
        value |= ~std::uint64_t{0} << (8 * width);
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace

DataRunList decodeDataRuns(ByteSpan pairs, std::uint64_t firstVcn, std::uint64_t volumeClusters) {
    DataRunList list;
    std::uint64_t vcn = firstVcn;
    // The volume cluster number accumulates across runs, and sparse runs leave it unchanged.
    std::int64_t lcn = 0;
    std::size_t offset = 0;
    // Every run takes at least two bytes, so the walk ends with the bytes.
    while (offset < pairs.size()) {
        const std::uint8_t header = u8(pairs, offset);
        if (header == 0) {
            return list;
        }
        const std::size_t lengthWidth = header & 0x0F;
        // Example: header 0x21 has a 1-byte length and a 2-byte delta.
        const std::size_t offsetWidth = header >> 4;
        if (lengthWidth == 0 || lengthWidth > 8 || offsetWidth > 8 ||
            !fits(pairs, offset + 1, lengthWidth + offsetWidth)) {
            break;
        }
        const std::int64_t length = signedField(pairs, offset + 1, lengthWidth);
        // A run must be positive, and the stream's cluster count must not wrap past 2^64.
        if (length <= 0 || vcn > UINT64_MAX - static_cast<std::uint64_t>(length)) {
            break;
        }
        DataRun run{vcn, static_cast<std::uint64_t>(length), std::nullopt};
        if (offsetWidth != 0) {
            const std::int64_t delta = signedField(pairs, offset + 1 + lengthWidth, offsetWidth);
            // A delta that overflows or takes the cluster number below 0 ends the list.
            if (__builtin_add_overflow(lcn, delta, &lcn) || lcn < 0) {
                break;
            }
            const auto start = static_cast<std::uint64_t>(lcn);
            if (volumeClusters != 0 &&
                (start >= volumeClusters || run.clusters > volumeClusters - start)) {
                break;
            }
            run.lcn = start;
        }
        list.runs.push_back(run);
        vcn += run.clusters;
        offset += 1 + lengthWidth + offsetWidth;
    }
    // Reached when the bytes run out without a 0 header, or when a run is refused.
    list.damaged = true;
    return list;
}

}  // namespace qvx::ntfs
