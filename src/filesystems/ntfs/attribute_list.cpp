/*
 * Splits an $ATTRIBUTE_LIST value into its variable-length entries. The walk stops cleanly at a
 * type of 0 or all ones, or at the end of the value. It marks the list damaged when an entry's
 * length or name falls outside its bounds, keeping the entries before it.
 */
#include "filesystems/ntfs/attribute_list.h"

#include "filesystems/ntfs/utf16_text.h"

namespace qvx::ntfs {

namespace {

// Byte offsets inside one entry.
constexpr std::size_t kLength = 4;
constexpr std::size_t kNameLength = 6;
constexpr std::size_t kNameOffset = 7;
constexpr std::size_t kLowestVcn = 8;
constexpr std::size_t kReference = 16;
constexpr std::size_t kAttributeId = 24;
constexpr std::size_t kEntryHeader = 26;

}  // namespace

AttributeList parseAttributeList(ByteSpan value) {
    AttributeList list;
    std::size_t offset = 0;
    // Each entry is at least 26 bytes long, so the walk ends with the value.
    while (offset < value.size()) {
        const std::uint32_t type = le32(value, offset);
        if (type == 0 || type == 0xFFFFFFFF) {
            return list;
        }
        const std::size_t length = le16(value, offset + kLength);
        // A length below the 26-byte header would let the fixed fields read past the entry and
        // would stall the walk on a length of 0.
        if (length < kEntryHeader || !fits(value, offset, length)) {
            list.damaged = true;
            return list;
        }
        const ByteSpan entry = value.subspan(offset, length);
        AttributeListEntry parsed;
        parsed.type = type;
        parsed.lowestVcn = le64(entry, kLowestVcn);
        parsed.reference = le64(entry, kReference);
        parsed.attributeId = le16(entry, kAttributeId);
        // The name length counts UTF-16 units of two bytes each. Example: 4 units at offset 26
        // need bytes 26 to 33 of the entry.
        const std::size_t nameUnits = u8(entry, kNameLength);
        const std::size_t nameOffset = u8(entry, kNameOffset);
        if (nameUnits != 0) {
            if (!fits(entry, nameOffset, 2 * nameUnits)) {
                list.damaged = true;
                return list;
            }
            parsed.name = utf16ToUtf8(entry.subspan(nameOffset, 2 * nameUnits));
        }
        list.entries.push_back(std::move(parsed));
        offset += length;
    }
    return list;
}

}  // namespace qvx::ntfs
