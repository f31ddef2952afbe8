// Finds the first entry of a signature table whose signature begins a sector.
//
// A sector matches an entry when its first bytes equal the entry's signature bytes; an entry
// with an empty signature matches every sector; a signature longer than a sector matches
// none. The entries are indexed by their first byte, so a sector costs one lookup when no
// signature starts with its first byte (almost every sector of a disk), and the table order
// (first match wins) is kept inside each bucket.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "carving/signature_table.h"
#include "core/bytes.h"

namespace qvx {

class SignatureMatcher {
  public:
    // The table must outlive the matcher and stay unchanged while it is used.
    explicit SignatureMatcher(const SignatureTable& table);

    // The first matching entry for a sector's bytes, or nullptr.
    const FileType* match(ByteSpan sector) const {
        return matchAccepted(sector, [](const FileType&) { return true; });
    }

    // The first matching entry that `accept` takes (called with the entry), or nullptr.
    template <typename Accept>
    const FileType* matchAccepted(ByteSpan sector, Accept&& accept) const {
        const auto& bucket =
            buckets_[sector.empty() ? 0 : std::to_integer<std::uint8_t>(sector[0])];
        for (const FileType* entry : bucket) {
            if (startsWith(sector, *entry) && accept(*entry)) {
                return entry;
            }
        }
        return nullptr;
    }

  private:
    static bool startsWith(ByteSpan sector, const FileType& entry);

    // Entries that can match a sector starting with byte b, in table order.
    std::array<std::vector<const FileType*>, 256> buckets_;
};

}  // namespace qvx
