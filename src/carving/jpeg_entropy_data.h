// Entropy-coded JPEG data as the segment walk and the pass's scan follower read it: where it
// ends, and what it never holds.
#pragma once

#include <cstddef>

#include "core/bytes.h"

namespace qvx::jpeg {

// The position of the marker that ends the entropy-coded data starting at `pos`: the first
// 0xFF that is neither a stuffed zero (FF 00) nor a restart marker (an 0xFF as the last byte
// counts as one: what follows it is not in `bytes`). bytes.size() when the data runs to the
// end.
std::size_t skipEntropyCodedData(ByteSpan bytes, std::size_t pos);

// Whether a 512-byte block could be entropy-coded data. Such data looks random: it is never
// one repeated value (zeros, an erased sector) nor only bytes below 0x80 (text, tables of small
// numbers).
bool couldBeEntropyCoded(ByteSpan block);

}  // namespace qvx::jpeg
