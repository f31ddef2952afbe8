// The update sequence (fix-up) of MFT and index records: the last two bytes of every 512-byte
// stride were replaced on disk by a sequence number and are restored from the array.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace qvx::ntfs {

enum class FixupVerdict {
    Valid,
    NotARecord,  // no signature: some other data
    Damaged,     // the signature is there (or "BAAD"), but the array or a stride does not match
};

inline constexpr std::size_t kFixupStride = 512;

// Restores the record in place. A damaged record is restored as far as it can be (strides
// whose check bytes differ are restored too: the torn part is still the best we have).
FixupVerdict applyUpdateSequence(std::span<std::byte> record, std::string_view signature);

}  // namespace qvx::ntfs
