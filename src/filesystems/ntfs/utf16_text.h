// Names stored as UTF-16LE, shown as UTF-8.
#pragma once

#include <string>

#include "core/bytes.h"

namespace qvx::ntfs {

// Decodes every whole 16-bit unit of `bytes`; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(ByteSpan bytes);

}  // namespace qvx::ntfs
