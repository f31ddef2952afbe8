// NTFS structures for parser tests, written field by field as the file system lays them out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "carving/byte_builder.h"
#include "core/bytes.h"

namespace qvx::test::ntfs {

using Bytes = std::vector<std::uint8_t>;

// Views the vector as read-only std::byte without copying, the form the parsers take as input.
inline ByteSpan spanOf(const Bytes& bytes) {
    return std::as_bytes(std::span(bytes));
}
// Writable view, used where an update sequence is undone in place.
inline std::span<std::byte> writableSpanOf(Bytes& bytes) {
    return std::as_writable_bytes(std::span(bytes));
}

// Sizes into the builder's 32-bit fields (fixtures are small).
inline std::uint32_t n32(std::size_t v) {
    return static_cast<std::uint32_t>(v);
}

// Eight little-endian bytes, low 32-bit half first: 0x0000000100000002 becomes 02 00 00 00 01 00
// 00 00.
inline ByteBuilder& le64(ByteBuilder& b, std::uint64_t v) {
    return b.le32(v & 0xFFFFFFFF).le32(v >> 32);
}

// UTF-16LE of an ASCII or UTF-16 text.
inline Bytes utf16(std::u16string_view text) {
    Bytes out;
    for (char16_t c : text) {
        // Low byte before high byte, so U+00C4 becomes C4 00.
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

// Boot parameters whose defaults make a valid volume: 512 × 8 = 4096-byte clusters, 2,000,000
// sectors (250,000 clusters), 0xF6 (-10) for 1024-byte records and one-cluster index records.
struct BootFields {
    std::uint16_t bytesPerSector = 512;
    std::uint8_t sectorsPerCluster = 8;
    std::uint64_t totalSectors = 2'000'000;
    std::uint64_t mftCluster = 4;
    std::uint64_t mftMirrorCluster = 1000;
    std::uint8_t clustersPerRecord = 0xF6;
    std::uint8_t clustersPerIndexRecord = 1;
};

// Builds the 512-byte sector. Jump bytes and the name start at offset 3, bytes per sector is at 11
// and sectors per cluster at 13. Total sectors, MFT cluster and mirror cluster sit at 40, 48 and
// 56, the two record sizes at 64 and 68, a fixed serial number at 72, and 55 AA at 510.
inline Bytes bootSector(const BootFields& f) {
    ByteBuilder b;
    b.bytes({0xEB, 0x52, 0x90}).text("NTFS    ").le16(f.bytesPerSector).byte(f.sectorsPerCluster);
    // Zeros from offset 14 to 40, so the 64-bit fields land at the offsets the parser reads.
    b.fill(40 - b.size(), 0);
    le64(b, f.totalSectors);
    le64(b, f.mftCluster);
    le64(b, f.mftMirrorCluster);
    b.byte(f.clustersPerRecord).fill(3, 0).byte(f.clustersPerIndexRecord).fill(3, 0);
    le64(b, 0x1234567890ABCDEFull);
    b.fill(510 - b.size(), 0).bytes({0x55, 0xAA});
    return b.take();
}

// Writes the update sequence the way the file system does before a record goes to disk: the
// last two bytes of each 512-byte stride are saved in the array and replaced by `check`.
inline void protect(Bytes& record, std::size_t arrayOffset, std::uint16_t check) {
    // A 1024-byte record has 2 strides and an array of 3 words: the check value plus two saved
    // stride ends. Bytes past the last multiple of 512 are not covered.
    const std::size_t strides = record.size() / 512;
    record[4] = static_cast<std::uint8_t>(arrayOffset);
    record[5] = static_cast<std::uint8_t>(arrayOffset >> 8);
    // The count includes the check word. Byte 7 is written as zero, so a record must stay under
    // 255 strides.
    record[6] = static_cast<std::uint8_t>(strides + 1);
    record[7] = 0;
    record[arrayOffset] = static_cast<std::uint8_t>(check);
    record[arrayOffset + 1] = static_cast<std::uint8_t>(check >> 8);
    // Each stride's last two bytes must already hold real content, since they are copied into the
    // array before check overwrites them.
    for (std::size_t i = 0; i < strides; ++i) {
        const std::size_t end = (i + 1) * 512 - 2;
        record[arrayOffset + 2 + 2 * i] = record[end];
        record[arrayOffset + 3 + 2 * i] = record[end + 1];
        record[end] = static_cast<std::uint8_t>(check);
        record[end + 1] = static_cast<std::uint8_t>(check >> 8);
    }
}

// One attribute of a record.
inline Bytes residentAttribute(std::uint32_t type, const Bytes& value,
                               std::u16string_view name = {}, std::uint16_t id = 0) {
    const std::size_t nameBytes = 2 * name.size();
    // The name goes at offset 24 and the value at the next multiple of 8. A 4-character name takes
    // 8 bytes, so the value starts at 32, and a 10-byte value makes the attribute 32 + 10 rounded
    // up, 48 bytes.
    const std::size_t valueOffset = (24 + nameBytes + 7) / 8 * 8;
    const std::size_t length = (valueOffset + value.size() + 7) / 8 * 8;
    ByteBuilder b;
    // Non-resident flag 0, name length in characters, name offset 24, flags 0, then the id.
    b.le32(type).le32(length).byte(0).byte(n32(name.size())).le16(24).le16(0).le16(id);
    // Value length, value offset and two zero bytes complete the 24-byte header.
    b.le32(value.size()).le16(n32(valueOffset)).byte(0).byte(0);
    b.bytes(utf16(name));
    b.fill(valueOffset - b.size(), 0).bytes(value).fill(length - valueOffset - value.size(), 0);
    return b.take();
}

// Fields of the 64-byte non-resident header, written as given; nothing checks them against the
// runs.
struct NonResident {
    std::uint64_t lowestVcn = 0;
    std::uint64_t highestVcn = 0;
    std::uint64_t allocatedSize = 0;
    std::uint64_t dataSize = 0;
    std::uint64_t initializedSize = 0;
    std::uint16_t flags = 0;
    std::uint16_t compressionUnit = 0;
};

inline Bytes nonResidentAttribute(std::uint32_t type, const NonResident& f, const Bytes& runs,
                                  std::u16string_view name = {}) {
    const std::size_t nameBytes = 2 * name.size();
    // Same rounding as the resident form, but after the fixed 64-byte header: with no name the
    // runs begin at 64.
    const std::size_t runsOffset = (64 + nameBytes + 7) / 8 * 8;
    const std::size_t length = (runsOffset + runs.size() + 7) / 8 * 8;
    ByteBuilder b;
    // Flag byte 1 marks the attribute non-resident; its id is always written as 0.
    b.le32(type).le32(length).byte(1).byte(n32(name.size())).le16(64).le16(f.flags).le16(0);
    // The VCNs go at 16 and 24, the runs offset and compression unit at 32 and 34, then the three
    // sizes at 40, 48 and 56.
    le64(b, f.lowestVcn);
    le64(b, f.highestVcn);
    b.le16(n32(runsOffset)).le16(f.compressionUnit).le32(0);
    le64(b, f.allocatedSize);
    le64(b, f.dataSize);
    le64(b, f.initializedSize);
    b.bytes(utf16(name));
    b.fill(runsOffset - b.size(), 0).bytes(runs).fill(length - runsOffset - runs.size(), 0);
    return b.take();
}

// One run for `encodeRuns`: a length and the change of the first cluster, or a sparse run.
struct Run {
    std::uint64_t clusters;
    // nullopt makes a sparse run: no offset field is written, and the next run's delta still
    // counts from the previous real cluster.
    std::optional<std::int64_t> lcnDelta;
};

// Smallest byte count from 1 to 8 whose signed or unsigned range holds v; 8 is returned when no
// smaller width fits. Signed: 127 needs 1 byte, 128 and -4000 need 2, 70000 needs 3.
inline std::size_t widthOf(std::int64_t v, bool isSigned) {
    std::size_t width = 1;
    // The loop stops before width 8, so the 64-bit shift that range would need is never evaluated.
    while (width < 8) {
        const std::int64_t low = isSigned ? -(std::int64_t{1} << (8 * width - 1)) : 0;
        const std::int64_t high = (std::int64_t{1} << (8 * width - (isSigned ? 1 : 0))) - 1;
        if (v >= low && v <= high) {
            break;
        }
        ++width;
    }
    return width;
}

// Mapping pairs with the narrowest fields, ended by a zero byte.
inline Bytes encodeRuns(const std::vector<Run>& runs) {
    // Each pair starts with a header byte holding the length width in its low nibble and the
    // offset width in its high one, then both fields little-endian. {16, 100} gives 11 10 64;
    // {300, 70000} gives 32 2C 01 70 11 01; a sparse {16} gives 01 10.
    Bytes out;
    for (const Run& run : runs) {
        const auto length = static_cast<std::int64_t>(run.clusters);
        // Lengths are sized as signed values, so 128 clusters take two bytes with a zero high byte
        // and cannot read back as negative.
        const std::size_t lengthWidth = widthOf(length, true);
        const std::size_t offsetWidth = run.lcnDelta ? widthOf(*run.lcnDelta, true) : 0;
        out.push_back(static_cast<std::uint8_t>(lengthWidth | (offsetWidth << 4)));
        for (std::size_t i = 0; i < lengthWidth; ++i) {
            out.push_back(static_cast<std::uint8_t>(run.clusters >> (8 * i)));
        }
        for (std::size_t i = 0; i < offsetWidth; ++i) {
            out.push_back(
                static_cast<std::uint8_t>(static_cast<std::uint64_t>(*run.lcnDelta) >> (8 * i)));
        }
    }
    // A zero header byte ends the list.
    out.push_back(0);
    return out;
}

struct FileNameFields {
    // The defaults give a file named "file.txt" whose parent is record 5; a size of 0 gives an
    // allocated size of 0.
    std::uint64_t parent = 5;
    std::u16string name = u"file.txt";
    std::uint8_t nameSpace = 1;
    std::uint64_t created = 130'000'000'000'000'000ull;
    std::uint64_t modified = 131'000'000'000'000'000ull;
    std::uint64_t size = 0;
    std::uint32_t attributes = 0x20;
};

inline Bytes fileNameValue(const FileNameFields& f) {
    ByteBuilder b;
    // Parent reference with sequence number 1 in the top 16 bits, which readers strip to get the
    // record number back.
    le64(b, f.parent | (std::uint64_t{1} << 48));
    le64(b, f.created);
    le64(b, f.modified);
    le64(b, f.modified);
    le64(b, f.modified);
    // The allocated size is size rounded up to 4096, so 5000 becomes 8192.
    le64(b, (f.size + 4095) / 4096 * 4096);
    le64(b, f.size);
    // The value is 66 bytes plus two per name character; the length byte counts characters, not
    // bytes.
    b.le32(f.attributes).le32(0).byte(n32(f.name.size())).byte(f.nameSpace).bytes(utf16(f.name));
    return b.take();
}

inline Bytes standardInformationValue(std::uint64_t created, std::uint64_t modified,
                                      std::uint32_t attributes) {
    // 80 bytes in all: four timestamps with the last three equal to modified, the attribute flags,
    // and 44 zero bytes.
    ByteBuilder b;
    le64(b, created);
    le64(b, modified);
    le64(b, modified);
    le64(b, modified);
    b.le32(attributes).fill(44, 0);
    return b.take();
}

struct RecordFields {
    std::uint16_t flags = 1;
    std::uint16_t sequence = 3;
    std::uint64_t baseReference = 0;
    std::uint32_t recordNumber = 64;
    // Must be a multiple of 512 for protect to cover the whole record.
    std::size_t size = 1024;
};

// A record as it lies on disk (update sequence applied for writing).
inline Bytes mftRecord(const RecordFields& f, const std::vector<Bytes>& attributes) {
    // The array sits right after the 48-byte header. The first attribute starts at the array's end
    // rounded up to 8: for 1024 bytes, 48 + 2 + 4 = 54 becomes 56.
    constexpr std::size_t kArray = 48;
    const std::size_t first = (kArray + 2 + 2 * (f.size / 512) + 7) / 8 * 8;
    ByteBuilder b;
    // Magic, array offset and array count (strides + 1), the same values protect writes again
    // later.
    b.text("FILE").le16(kArray).le16(n32(f.size / 512 + 1));
    // Eight zero bytes precede the sequence number at offset 16.
    le64(b, 0);
    // Sequence number, link count 1, first attribute offset, then flags.
    b.le16(f.sequence).le16(1).le16(n32(first)).le16(f.flags);
    // The used size at offset 24 is unknown until the attributes are laid out, so its position is
    // kept and patched afterwards.
    const std::size_t usedAt = b.size();
    b.le32(0).le32(f.size);
    le64(b, f.baseReference);
    // Next attribute id 10, two bytes of padding, and the record number at offset 44.
    b.le16(10).le16(0).le32(f.recordNumber);
    b.fill(first - b.size(), 0);
    for (const Bytes& a : attributes) {
        b.bytes(a);
    }
    // End marker 0xFFFFFFFF and four padding bytes; the used size counts through them.
    b.le32(0xFFFFFFFF).le32(0);
    const std::size_t used = b.size();
    // Precondition: the attributes plus the 8-byte marker must fit in f.size, or this fill length
    // wraps around.
    b.fill(f.size - b.size(), 0);
    Bytes record = b.take();
    // Writes the used size little-endian at offset 24.
    for (int i = 0; i < 4; ++i) {
        record[usedAt + i] = static_cast<std::uint8_t>(used >> (8 * i));
    }
    // Protection runs last, once all content is final, so the saved stride ends are the record's
    // real bytes.
    protect(record, kArray, 0x0007);
    return record;
}

}  // namespace qvx::test::ntfs
