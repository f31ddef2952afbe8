/*
 * Gathers each whole little-endian 16-bit unit, dropping an odd last byte, and converts the units
 * with the shared UTF-8 encoder.
 */
#include "filesystems/ntfs/utf16_text.h"

#include "filesystems/name_text.h"

namespace qvx::ntfs {

std::string utf16ToUtf8(ByteSpan bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(le16(bytes, 2 * i));
    }
    return qvx::utf16ToUtf8(units);
}

}  // namespace qvx::ntfs
