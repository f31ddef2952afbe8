// One 32-byte FAT directory entry, and the name it gives (its long name when the long-name
// entries before it belong to it). Pure: bytes in, verdict out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "partitions/partition_entry.h"

namespace qvx::fat {

inline constexpr std::size_t kDirEntrySize = 32;

namespace attribute {
inline constexpr std::uint8_t kVolumeLabel = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kLongName = 0x0F;
}  // namespace attribute

enum class EntryKind {
    End,          // first byte 0: nothing after it was ever used
    Dot,          // "." or ".."
    LongName,     // a piece of a long name
    VolumeLabel,  // the volume's name, not a file
    Short,        // a file or a folder
};

struct DirEntry {
    EntryKind kind = EntryKind::End;
    std::array<std::uint8_t, 11> shortName{};  // as stored (0xE5 first for deleted entries)
    std::uint8_t attr = 0;
    // Byte 12: bit 3 shows the base name, bit 4 the extension, in lower case (how names like
    // "empty.txt" are kept without a long name).
    std::uint8_t caseFlags = 0;
    bool deleted = false;
    std::uint32_t firstCluster = 0;  // FAT32 combines the high half at 20
    std::uint32_t size = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;

    bool isFolder() const { return (attr & attribute::kDirectory) != 0; }
};

// Reads the entry at the start of `entry` (at least 32 bytes; fewer read as End).
DirEntry parseDirEntry(ByteSpan entry, PartitionFileSystem fileSystem);

// The 8.3 name in code page 437 as UTF-8 ("NAME.EXT"); a deleted entry's lost first letter
// shows as '_'.
std::string shortNameText(const DirEntry& entry);

// A volume label's 11 bytes as one name, blanks kept inside ("MY CARD 01"), in code page 437.
std::string volumeLabelText(const DirEntry& entry);

// The checksum that long-name entries carry of their short entry's 11 name bytes.
std::uint8_t shortNameChecksum(const std::array<std::uint8_t, 11>& name);

// The long name that the entries directly before a short entry give, or nothing.
// `preceding` holds the directory's bytes up to the short entry (the previous sector or
// cluster included, so a long name that starts there is found); entries are read backwards
// from its end. A live entry takes pieces numbered 1, 2, ... up to the one marked last; a
// deleted entry, whose pieces lost their numbers, takes deleted pieces up to a zero unit. Every
// piece must carry the short entry's checksum (for a deleted entry: with some first letter).
std::optional<std::string> longNameBefore(ByteSpan preceding, const DirEntry& shortEntry);

// The name to list an entry under: its long name when one belongs to it, else its short name
// (a volume label: its label text); nothing when that name fails the validity test.
std::optional<std::string> entryName(ByteSpan preceding, const DirEntry& entry);

}  // namespace qvx::fat
