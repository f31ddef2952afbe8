// Finds the first entry of a signature table whose signature begins a sector.
//
// A sector matches an entry when its first bytes equal the entry's signature bytes; an entry
// with an empty signature matches every sector; a signature longer than a sector matches
// none. The entries are indexed by their first byte, so a sector costs one lookup when no
// signature starts with its first byte (almost every sector of a disk), and the table order
// (first match wins) is kept inside each bucket. Inside a bucket the first eight bytes of a
// signature are compared as one word: a sector of zeros (common on any disk) is turned down
// by each of the many box-format entries starting 00 00 00 with one comparison.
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
        if (bucket.empty()) {
            return nullptr;
        }
        const std::uint64_t head = headOf(sector);
        for (const Candidate& candidate : bucket) {
            if ((head & candidate.mask) == candidate.head && startsWith(sector, candidate) &&
                accept(*candidate.entry)) {
                return candidate.entry;
            }
        }
        return nullptr;
    }

  private:
    // An entry with the first (up to) eight bytes of its signature as a word, in the order
    // headOf reads a sector's, and the mask of the bytes the signature has.
    struct Candidate {
        const FileType* entry = nullptr;
        std::uint64_t head = 0;
        std::uint64_t mask = 0;
    };

    // The first eight bytes of a sector as a word (fewer, padded with zeros, for a shorter
    // span): byte i in bits 8i to 8i + 7.
    static std::uint64_t headOf(ByteSpan bytes) {
        if (bytes.size() >= 8) {
            return le64(bytes, 0);
        }
        std::uint64_t head = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            head |= std::uint64_t{std::to_integer<std::uint8_t>(bytes[i])} << (8 * i);
        }
        return head;
    }
    // The bytes of the signature past the first eight, once those matched.
    static bool startsWith(ByteSpan sector, const Candidate& candidate);

    // Entries that can match a sector starting with byte b, in table order.
    std::array<std::vector<Candidate>, 256> buckets_;
};

}  // namespace qvx
