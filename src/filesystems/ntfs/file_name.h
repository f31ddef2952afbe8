// The $FILE_NAME value (also the key of every directory index entry) and $STANDARD_INFORMATION.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/bytes.h"

namespace qvx::ntfs {

enum class NameSpace : std::uint8_t { Posix = 0, Win32 = 1, Dos = 2, Win32AndDos = 3 };

struct FileName {
    std::uint64_t parentReference = 0;  // 48-bit record number and 16-bit sequence
    std::uint64_t created = 0;          // 100 ns since 1601-01-01 UTC
    std::uint64_t modified = 0;
    std::uint64_t recordChanged = 0;
    std::uint64_t accessed = 0;
    std::uint64_t allocatedSize = 0;
    std::uint64_t realSize = 0;
    std::uint32_t attributes = 0;
    NameSpace nameSpace = NameSpace::Posix;
    std::string name;  // UTF-8

    bool isDirectory() const { return (attributes & 0x10000000) != 0; }
};

// Nothing when the value is too short for its header or its name.
std::optional<FileName> parseFileName(ByteSpan value);

struct StandardInformation {
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    std::uint64_t recordChanged = 0;
    std::uint64_t accessed = 0;
    std::uint32_t attributes = 0;  // read-only 0x1, hidden 0x2, sparse 0x200, compressed 0x800,
                                   // encrypted 0x4000
};

std::optional<StandardInformation> parseStandardInformation(ByteSpan value);

// Seconds since 1970-01-01 UTC of an NTFS time (which counts 100 ns from 1601).
std::int64_t ntfsTimeToUnixSeconds(std::uint64_t ntfsTime);

}  // namespace qvx::ntfs
