// The $ATTRIBUTE_LIST value: which record holds each attribute of a file whose attributes did
// not fit in one record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bytes.h"

namespace qvx::ntfs {

struct AttributeListEntry {
    std::uint32_t type = 0;
    std::string name;  // UTF-8
    std::uint64_t lowestVcn = 0;
    std::uint64_t reference = 0;  // the record that holds the attribute
    std::uint16_t attributeId = 0;
};

struct AttributeList {
    std::vector<AttributeListEntry> entries;
    bool damaged = false;  // an entry ran outside the value; the ones before it are kept
};

AttributeList parseAttributeList(ByteSpan value);

}  // namespace qvx::ntfs
