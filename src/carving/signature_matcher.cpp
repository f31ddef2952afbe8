/*
 * Builds the buckets that matchAccepted scans and checks the signature bytes past the eighth.
 */
#include "carving/signature_matcher.h"

#include <cstring>

#include "core/sector_source.h"

namespace qvx {

SignatureMatcher::SignatureMatcher(const SignatureTable& table) {
    for (const FileType& entry : table) {
        if (entry.signature.size() > kSectorSize) {
            continue;  // compared with one sector only: it can never match
        }
        Candidate candidate{&entry, 0, 0};
        // Signature 47 49 46 gives head 0x464947 and mask 0xFFFFFF, in headOf's byte order.
        for (std::size_t i = 0; i < entry.signature.size() && i < 8; ++i) {
            candidate.head |= std::uint64_t{entry.signature[i]} << (8 * i);
            candidate.mask |= std::uint64_t{0xFF} << (8 * i);
        }
        if (entry.signature.empty()) {
            // An empty signature joins every bucket with mask 0, so it passes the head test for
            // any sector.
            for (auto& bucket : buckets_) {
                bucket.push_back(candidate);
            }
        } else {
            buckets_[entry.signature.front()].push_back(candidate);
        }
    }
}

bool SignatureMatcher::startsWith(ByteSpan sector, const Candidate& candidate) {
    const std::vector<std::uint8_t>& signature = candidate.entry->signature;
    if (signature.size() > sector.size()) {
        return false;
    }
    // The first eight bytes already matched through the head word, so only the rest is compared.
    return signature.size() <= 8 ||
           std::memcmp(sector.data() + 8, signature.data() + 8, signature.size() - 8) == 0;
}

}  // namespace qvx
