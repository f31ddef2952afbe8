#include "filesystems/fat/dir_entry.h"

#include <algorithm>
#include <vector>

#include "filesystems/name_text.h"

namespace qvx::fat {

namespace {

constexpr std::uint8_t kDeletedMark = 0xE5;
// A first name byte of 0x05 stands for a real 0xE5 (a Japanese lead byte).
constexpr std::uint8_t kEscapedE5 = 0x05;
constexpr std::uint8_t kLastPiece = 0x40;
constexpr std::size_t kMaxPieces = 20;  // 20 x 13 units hold the longest name, 255

// Offsets of the 13 UTF-16 units of a long-name piece.
constexpr std::array<std::size_t, 13> kUnitOffsets = {1,  3,  5,  7,  9,  14, 16,
                                                      18, 20, 22, 24, 28, 30};

}  // namespace

DirEntry parseDirEntry(ByteSpan bytes, PartitionFileSystem fileSystem) {
    DirEntry e;
    if (!fits(bytes, 0, kDirEntrySize) || u8(bytes, 0) == 0) {
        return e;
    }
    for (std::size_t i = 0; i < e.shortName.size(); ++i) {
        e.shortName[i] = u8(bytes, i);
    }
    e.attr = u8(bytes, 11);
    e.caseFlags = u8(bytes, 12);
    e.deleted = e.shortName[0] == kDeletedMark;
    e.time = le16(bytes, 22);
    e.date = le16(bytes, 24);
    e.firstCluster = le16(bytes, 26);
    if (fileSystem == PartitionFileSystem::Fat32) {
        e.firstCluster |= std::uint32_t{le16(bytes, 20)} << 16;
    }
    e.size = le32(bytes, 28);
    if (e.attr == attribute::kLongName) {
        e.kind = EntryKind::LongName;
    } else if (e.shortName[0] == '.' && e.shortName[3] == ' ') {
        e.kind = EntryKind::Dot;
    } else if ((e.attr & attribute::kVolumeLabel) != 0) {
        e.kind = EntryKind::VolumeLabel;
    } else {
        e.kind = EntryKind::Short;
    }
    return e;
}

namespace {

// Name bytes [from, to) without their trailing blanks, in code page 437; a deleted entry's lost
// first letter shows as '_'.
std::string nameBytesText(const DirEntry& entry, std::size_t from, std::size_t to, bool lower) {
    std::string text;
    std::size_t end = to;
    while (end > from && entry.shortName[end - 1] == ' ') {
        --end;
    }
    for (std::size_t i = from; i < end; ++i) {
        std::uint8_t byte = entry.shortName[i];
        if (i == 0 && entry.deleted) {
            text += '_';
            continue;
        }
        if (i == 0 && byte == kEscapedE5) {
            byte = kDeletedMark;
        }
        if (lower && byte >= 'A' && byte <= 'Z') {
            byte = static_cast<std::uint8_t>(byte - 'A' + 'a');
        }
        appendCodePage437(text, byte);
    }
    return text;
}

}  // namespace

std::string shortNameText(const DirEntry& entry) {
    const std::string base = nameBytesText(entry, 0, 8, (entry.caseFlags & 0x08) != 0);
    const std::string extension = nameBytesText(entry, 8, 11, (entry.caseFlags & 0x10) != 0);
    return extension.empty() ? base : base + '.' + extension;
}

std::string volumeLabelText(const DirEntry& entry) {
    return nameBytesText(entry, 0, entry.shortName.size(), false);
}

std::uint8_t shortNameChecksum(const std::array<std::uint8_t, 11>& name) {
    std::uint8_t sum = 0;
    for (const std::uint8_t byte : name) {
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + byte);
    }
    return sum;
}

namespace {

// A deleted entry lost the first byte of its short name, which the checksum covers. The long
// name's first letter tells what it was: that letter in upper case (or '_' where it could not
// be stored); a letter beyond ASCII was stored as some code-page byte from 0x80 up.
bool checksumFits(std::uint8_t checksum, const DirEntry& entry, char16_t firstUnit) {
    if (!entry.deleted) {
        return checksum == shortNameChecksum(entry.shortName);
    }
    auto fitsWith = [&](int first) {
        auto name = entry.shortName;
        name[0] = static_cast<std::uint8_t>(first);
        return checksum == shortNameChecksum(name);
    };
    if (fitsWith('_')) {
        return true;
    }
    if (firstUnit < 0x80) {
        const int upper = firstUnit >= 'a' && firstUnit <= 'z' ? firstUnit - 'a' + 'A' : firstUnit;
        return fitsWith(upper);
    }
    for (int first = 0x80; first < 0x100; ++first) {
        if (first != kDeletedMark && fitsWith(first)) {
            return true;
        }
    }
    return false;
}

// Appends the piece's units up to a zero unit; true when the name ended in it.
bool appendUnits(ByteSpan piece, std::vector<char16_t>& units) {
    for (const std::size_t offset : kUnitOffsets) {
        const std::uint16_t unit = le16(piece, offset);
        if (unit == 0) {
            return true;
        }
        units.push_back(static_cast<char16_t>(unit));
    }
    return false;
}

}  // namespace

std::optional<std::string> longNameBefore(ByteSpan preceding, const DirEntry& shortEntry) {
    std::vector<char16_t> units;
    char16_t firstUnit = 0;
    std::size_t end = preceding.size() - preceding.size() % kDirEntrySize;
    for (std::size_t count = 1; count <= kMaxPieces && end >= kDirEntrySize; ++count) {
        end -= kDirEntrySize;
        const ByteSpan piece = preceding.subspan(end, kDirEntrySize);
        const std::uint8_t sequence = u8(piece, 0);
        const bool pieceDeleted = sequence == kDeletedMark;
        if (count == 1) {
            firstUnit = static_cast<char16_t>(le16(piece, kUnitOffsets[0]));
        }
        if (u8(piece, 11) != attribute::kLongName || pieceDeleted != shortEntry.deleted ||
            !checksumFits(u8(piece, 13), shortEntry, firstUnit)) {
            break;
        }
        if (!pieceDeleted && (sequence & 0x1F) != count) {
            break;
        }
        const bool ended = appendUnits(piece, units);
        const bool last = !pieceDeleted && (sequence & kLastPiece) != 0;
        if (ended || last) {
            if (units.empty()) {
                break;
            }
            return utf16ToUtf8({units.data(), units.size()});
        }
    }
    // A deleted name of an exact multiple of 13 units has no zero unit: take what was read.
    if (shortEntry.deleted && !units.empty() && units.size() % 13 == 0) {
        return utf16ToUtf8({units.data(), units.size()});
    }
    return std::nullopt;
}

std::optional<std::string> entryName(ByteSpan preceding, const DirEntry& entry) {
    if (entry.kind == EntryKind::VolumeLabel) {
        std::string label = volumeLabelText(entry);
        return isValidName(label) ? std::optional(std::move(label)) : std::nullopt;
    }
    if (auto longName = longNameBefore(preceding, entry)) {
        if (isValidName(*longName)) {
            return longName;
        }
    }
    std::string name = shortNameText(entry);
    if (!isValidName(name)) {
        return std::nullopt;
    }
    return name;
}

}  // namespace qvx::fat
