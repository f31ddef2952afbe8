// One MFT record ("FILE", update sequence already applied): its header and a bounded walk over
// its attributes. Spans point into the caller's bytes, which must outlive the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.h"

namespace qvx::ntfs {

enum AttributeType : std::uint32_t {
    kStandardInformation = 0x10,
    kAttributeList = 0x20,
    kFileName = 0x30,
    kData = 0x80,
    kIndexRoot = 0x90,
    kIndexAllocation = 0xA0,
    kEndOfAttributes = 0xFFFFFFFF,
};

// The 48-bit record number of a file reference (the top 16 bits are its sequence number).
constexpr std::uint64_t recordNumberOf(std::uint64_t reference) {
    return reference & 0x0000FFFFFFFFFFFFull;
}

struct Attribute {
    std::uint32_t type = 0;
    std::string name;  // UTF-8; empty for the unnamed attribute
    std::uint16_t flags = 0;
    std::uint16_t id = 0;
    bool nonResident = false;
    // Resident: the value.
    ByteSpan value;
    // Non-resident: the extent of the stream and its mapping pairs.
    std::uint64_t lowestVcn = 0;
    std::uint64_t highestVcn = 0;
    std::uint16_t compressionUnit = 0;  // log2 of clusters per compression unit
    std::uint64_t allocatedSize = 0;
    std::uint64_t dataSize = 0;
    std::uint64_t initializedSize = 0;
    ByteSpan mappingPairs;

    bool compressed() const { return (flags & 0x00FF) != 0; }
    bool encrypted() const { return (flags & 0x4000) != 0; }
    bool sparse() const { return (flags & 0x8000) != 0; }
    // Bytes of the stream: the value's length or the stream's data size.
    std::uint64_t size() const { return nonResident ? dataSize : value.size(); }
};

struct MftRecord {
    std::uint16_t sequence = 0;
    std::uint16_t linkCount = 0;
    std::uint16_t flags = 0;
    std::uint64_t baseReference = 0;
    std::optional<std::uint32_t> recordNumber;  // only records written since NTFS 3.1 carry it
    std::vector<Attribute> attributes;
    // An attribute or the walk ran outside the record: what was readable is kept.
    bool damaged = false;

    bool inUse() const { return (flags & 0x0001) != 0; }
    bool isDirectory() const { return (flags & 0x0002) != 0; }
    // Extension records hold attributes of another (base) record; a base record's reference
    // is all zeros (the $MFT's own extensions name record 0 with its sequence number).
    bool isExtension() const { return baseReference != 0; }
    const Attribute* find(std::uint32_t type, std::string_view name = {}) const;
};

// Nothing when the bytes do not start with "FILE".
std::optional<MftRecord> parseMftRecord(ByteSpan record);

}  // namespace qvx::ntfs
