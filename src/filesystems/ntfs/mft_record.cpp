/*
 * Parses an MFT record, after its update sequence has been applied, into its header fields and a
 * list of attributes. parseMftRecord checks the FILE signature, reads the header, then walks the
 * attributes from the first-attribute offset to the end marker. It hands each attribute's bytes to
 * readAttribute, which fills in either the resident value or the non-resident sizes and mapping
 * pairs. find then looks an attribute up by type and name.
 */
#include "filesystems/ntfs/mft_record.h"

#include <algorithm>

#include "filesystems/ntfs/utf16_text.h"

namespace qvx::ntfs {

namespace {

// Record header.
constexpr std::size_t kUpdateSequenceOffset = 4;
constexpr std::size_t kSequence = 16;
constexpr std::size_t kLinkCount = 18;
constexpr std::size_t kFirstAttribute = 20;
constexpr std::size_t kFlags = 22;
constexpr std::size_t kUsedSize = 24;
constexpr std::size_t kBaseReference = 32;
constexpr std::size_t kRecordNumber = 44;
constexpr std::size_t kHeaderWithNumber = 48;

// Attribute header.
constexpr std::size_t kLength = 4;
constexpr std::size_t kNonResident = 8;
constexpr std::size_t kNameLength = 9;
constexpr std::size_t kNameOffset = 10;
constexpr std::size_t kAttributeFlags = 12;
constexpr std::size_t kAttributeId = 14;
constexpr std::size_t kValueLength = 16;
constexpr std::size_t kValueOffset = 20;
constexpr std::size_t kResidentHeader = 24;
constexpr std::size_t kLowestVcn = 16;
constexpr std::size_t kHighestVcn = 24;
constexpr std::size_t kMappingPairsOffset = 32;
constexpr std::size_t kCompressionUnit = 34;
constexpr std::size_t kAllocatedSize = 40;
constexpr std::size_t kDataSize = 48;
constexpr std::size_t kInitializedSize = 56;
constexpr std::size_t kNonResidentHeader = 64;

// Reads one attribute whose bytes are `a`; false when one of its own fields points outside.
bool readAttribute(ByteSpan a, Attribute& out) {
    out.type = le32(a, 0);
    out.nonResident = u8(a, kNonResident) != 0;
    out.flags = le16(a, kAttributeFlags);
    out.id = le16(a, kAttributeId);
    // The name is counted in UTF-16 units of two bytes each and is kept as UTF-8.
    const std::size_t nameUnits = u8(a, kNameLength);
    if (nameUnits != 0) {
        const std::size_t nameOffset = le16(a, kNameOffset);
        if (!fits(a, nameOffset, 2 * nameUnits)) {
            return false;
        }
        out.name = utf16ToUtf8(a.subspan(nameOffset, 2 * nameUnits));
    }
    if (!out.nonResident) {
        const std::size_t length = le32(a, kValueLength);
        const std::size_t offset = le16(a, kValueOffset);
        // A resident value must lie wholly inside the attribute, after a header of at least 24
        // bytes.
        if (a.size() < kResidentHeader || !fits(a, offset, length)) {
            return false;
        }
        out.value = a.subspan(offset, length);
        return true;
    }
    if (a.size() < kNonResidentHeader) {
        return false;
    }
    out.lowestVcn = le64(a, kLowestVcn);
    out.highestVcn = le64(a, kHighestVcn);
    out.compressionUnit = le16(a, kCompressionUnit);
    out.allocatedSize = le64(a, kAllocatedSize);
    out.dataSize = le64(a, kDataSize);
    out.initializedSize = le64(a, kInitializedSize);
    const std::size_t pairs = le16(a, kMappingPairsOffset);
    // The mapping pairs run from their offset to the attribute's end. A VCN range that runs
    // backwards or a compression unit above 16 rejects the attribute.
    if (pairs > a.size() || out.highestVcn < out.lowestVcn || out.compressionUnit > 16) {
        return false;
    }
    out.mappingPairs = a.subspan(pairs);
    return true;
}

}  // namespace

const Attribute* MftRecord::find(std::uint32_t type, std::string_view name) const {
    // The first attribute with this type and exact name wins; an empty name finds the unnamed one.
    const auto it = std::find_if(attributes.begin(), attributes.end(), [&](const Attribute& a) {
        return a.type == type && a.name == name;
    });
    return it == attributes.end() ? nullptr : &*it;
}

std::optional<MftRecord> parseMftRecord(ByteSpan record) {
    if (!hasText(record, 0, "FILE")) {
        return std::nullopt;
    }
    MftRecord parsed;
    parsed.sequence = le16(record, kSequence);
    parsed.linkCount = le16(record, kLinkCount);
    parsed.flags = le16(record, kFlags);
    parsed.baseReference = le64(record, kBaseReference);
    // The record's own number is read only when the update sequence starts at or after byte 48,
    // leaving room for the field at 44. Otherwise recordNumber keeps its default.
    if (le16(record, kUpdateSequenceOffset) >= kHeaderWithNumber &&
        fits(record, kRecordNumber, 4)) {
        parsed.recordNumber = le32(record, kRecordNumber);
    }
    // The walk stays inside the used part of the record, or the whole record when that size is
    // damaged. Every attribute moves it forward by at least 16 bytes, so it ends.
    std::size_t end = le32(record, kUsedSize);
    if (end > record.size()) {
        parsed.damaged = true;
        end = record.size();
    }
    const ByteSpan used = record.first(end);
    std::size_t offset = le16(record, kFirstAttribute);
    while (true) {
        if (!fits(used, offset, 4)) {
            parsed.damaged = true;  // the end marker is missing
            break;
        }
        const std::uint32_t type = le32(used, offset);
        if (type == kEndOfAttributes) {
            break;
        }
        const std::size_t length = le32(used, offset + kLength);
        // An attribute shorter than 16 bytes or running past the used size ends the walk, since
        // nothing after it can be located.
        if (length < 16 || !fits(used, offset, length)) {
            parsed.damaged = true;
            break;
        }
        Attribute attribute;
        if (readAttribute(used.subspan(offset, length), attribute)) {
            parsed.attributes.push_back(std::move(attribute));
        } else {
            parsed.damaged = true;
        }
        offset += length;
    }
    return parsed;
}

}  // namespace qvx::ntfs
