/*
 * Checks the record's signature, then puts each saved pair from the update sequence array back
 * into the last two bytes of its 512-byte stride, comparing those bytes with the check value at
 * the array's start on the way.
 */
#include "filesystems/ntfs/update_sequence.h"

#include <algorithm>

#include "core/bytes.h"

namespace qvx::ntfs {

FixupVerdict applyUpdateSequence(std::span<std::byte> record, std::string_view signature) {
    const ByteSpan bytes(record);
    if (!hasText(bytes, 0, signature)) {
        // chkdsk marks records it found torn with "BAAD": recognisable, and damaged.
        return hasText(bytes, 0, "BAAD") ? FixupVerdict::Damaged : FixupVerdict::NotARecord;
    }
    // A 1024-byte record has 2 strides, so an intact one needs a count of 3: the check value plus
    // one saved pair per stride.
    const std::size_t strides = record.size() / kFixupStride;
    const std::size_t arrayOffset = le16(bytes, 4);
    const std::size_t count = le16(bytes, 6);
    if (strides == 0 || count < 2 || arrayOffset % 2 != 0 ||
        !fits(kFixupStride - 2, arrayOffset, 2 * count)) {
        return FixupVerdict::Damaged;
    }
    // Only strides that both the array and the record hold are restored; a count that disagrees
    // with the stride count still restores them but makes the verdict Damaged.
    const std::size_t covered = std::min(count - 1, strides);
    bool intact = covered == strides && count - 1 == strides;
    const std::byte check0 = record[arrayOffset];
    const std::byte check1 = record[arrayOffset + 1];
    for (std::size_t i = 0; i < covered; ++i) {
        const std::size_t end = (i + 1) * kFixupStride - 2;
        const std::size_t saved = arrayOffset + 2 * (i + 1);
        intact = intact && record[end] == check0 && record[end + 1] == check1;
        record[end] = record[saved];
        record[end + 1] = record[saved + 1];
    }
    return intact ? FixupVerdict::Valid : FixupVerdict::Damaged;
}

}  // namespace qvx::ntfs
