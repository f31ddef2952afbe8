#include "carving/signature_matcher.h"

#include <cstring>

#include "core/sector_source.h"

namespace qvx {

SignatureMatcher::SignatureMatcher(const SignatureTable& table) {
    for (const FileType& entry : table) {
        if (entry.signature.size() > kSectorSize) {
            continue;  // compared with one sector only: it can never match
        }
        if (entry.signature.empty()) {
            for (auto& bucket : buckets_) {
                bucket.push_back(&entry);
            }
        } else {
            buckets_[entry.signature.front()].push_back(&entry);
        }
    }
}

bool SignatureMatcher::startsWith(ByteSpan sector, const FileType& entry) {
    if (entry.signature.empty()) {
        return true;
    }
    return entry.signature.size() <= sector.size() &&
           std::memcmp(sector.data(), entry.signature.data(), entry.signature.size()) == 0;
}

}  // namespace qvx
