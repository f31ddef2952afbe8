/*
 * Reads $FILE_NAME and $STANDARD_INFORMATION attribute values at fixed offsets, and converts NTFS
 * times, counted in 100 ns ticks from 1601, to Unix seconds. parseFileName refuses an empty name,
 * a name running past the value and a name-space byte above 3. parseStandardInformation needs at
 * least 48 bytes.
 */
#include "filesystems/ntfs/file_name.h"

#include "filesystems/ntfs/utf16_text.h"

namespace qvx::ntfs {

namespace {

// Byte offsets inside a $FILE_NAME value.
constexpr std::size_t kParent = 0;
constexpr std::size_t kCreated = 8;
constexpr std::size_t kModified = 16;
constexpr std::size_t kRecordChanged = 24;
constexpr std::size_t kAccessed = 32;
constexpr std::size_t kAllocatedSize = 40;
constexpr std::size_t kRealSize = 48;
constexpr std::size_t kAttributes = 56;
constexpr std::size_t kNameLength = 64;
constexpr std::size_t kNameSpace = 65;
constexpr std::size_t kName = 66;

// $STANDARD_INFORMATION: the four times first, then the file attributes.
constexpr std::size_t kInfoCreated = 0;
constexpr std::size_t kInfoModified = 8;
constexpr std::size_t kInfoRecordChanged = 16;
constexpr std::size_t kInfoAccessed = 24;
constexpr std::size_t kInfoAttributes = 32;
constexpr std::size_t kStandardInformationSize = 48;

// 1601-01-01 to 1970-01-01 in 100 ns units.
constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
constexpr std::uint64_t kTicksPerSecond = 10000000ull;

}  // namespace

std::optional<FileName> parseFileName(ByteSpan value) {
    // The length counts UTF-16 units, so the name takes twice as many bytes from offset 66.
    const std::size_t units = u8(value, kNameLength);
    if (!fits(value, kName, 2 * units) || units == 0) {
        return std::nullopt;
    }
    const std::uint8_t nameSpace = u8(value, kNameSpace);
    // Only name spaces 0 to 3 map to NameSpace values.
    if (nameSpace > 3) {
        return std::nullopt;
    }
    FileName name;
    name.parentReference = le64(value, kParent);
    name.created = le64(value, kCreated);
    name.modified = le64(value, kModified);
    name.recordChanged = le64(value, kRecordChanged);
    name.accessed = le64(value, kAccessed);
    name.allocatedSize = le64(value, kAllocatedSize);
    name.realSize = le64(value, kRealSize);
    name.attributes = le32(value, kAttributes);
    name.nameSpace = static_cast<NameSpace>(nameSpace);
    name.name = utf16ToUtf8(value.subspan(kName, 2 * units));
    return name;
}

std::optional<StandardInformation> parseStandardInformation(ByteSpan value) {
    if (value.size() < kStandardInformationSize) {
        return std::nullopt;
    }
    StandardInformation info;
    info.created = le64(value, kInfoCreated);
    info.modified = le64(value, kInfoModified);
    info.recordChanged = le64(value, kInfoRecordChanged);
    info.accessed = le64(value, kInfoAccessed);
    info.attributes = le32(value, kInfoAttributes);
    return info;
}

std::int64_t ntfsTimeToUnixSeconds(std::uint64_t ntfsTime) {
    if (ntfsTime >= kUnixEpoch) {
        return static_cast<std::int64_t>((ntfsTime - kUnixEpoch) / kTicksPerSecond);
    }
    // Rounding the distance up before negating keeps times before 1970 rounding down like those
    // after.
    return -static_cast<std::int64_t>((kUnixEpoch - ntfsTime + kTicksPerSecond - 1) /
                                      kTicksPerSecond);
}

}  // namespace qvx::ntfs
