#include "filesystems/fat/dir_entry.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesystems/fat/directory_listing.h"
#include "filesystems/name_text.h"

namespace qvx::fat {
namespace {

using Bytes = std::vector<std::byte>;

void put16(Bytes& b, std::size_t off, std::uint32_t v) {
    b[off] = std::byte(v & 0xFF);
    b[off + 1] = std::byte((v >> 8) & 0xFF);
}

std::array<std::uint8_t, 11> name83(std::string_view text) {
    std::array<std::uint8_t, 11> n{};
    for (std::size_t i = 0; i < 11; ++i) {
        n[i] = static_cast<std::uint8_t>(text[i]);
    }
    return n;
}

// A short entry: 11 name bytes as stored, attribute, first cluster (high half at 20), size.
Bytes shortEntry(std::string_view stored, std::uint8_t attr, std::uint32_t cluster,
                 std::uint32_t size) {
    Bytes b(32);
    for (std::size_t i = 0; i < 11; ++i) {
        b[i] = std::byte(static_cast<unsigned char>(stored[i]));
    }
    b[11] = std::byte{attr};
    put16(b, 20, cluster >> 16);
    put16(b, 22, 0x6000);  // 12:00:00
    put16(b, 24, 0x5A21);  // 2025-01-01
    put16(b, 26, cluster & 0xFFFF);
    put16(b, 28, size & 0xFFFF);
    put16(b, 30, size >> 16);
    return b;
}

// The long-name entries for `name` in on-disk order (last piece first), carrying `checksum`.
Bytes longEntries(std::u16string name, std::uint8_t checksum, bool deleted = false) {
    const std::size_t pieces = (name.size() + 12) / 13;
    if (name.size() % 13 != 0) {
        name += u'\0';
    }
    name.resize(pieces * 13, u'\xFFFF');
    static constexpr std::size_t kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    Bytes out;
    for (std::size_t p = pieces; p >= 1; --p) {
        Bytes e(32);
        e[0] = std::byte(deleted ? 0xE5 : static_cast<unsigned>(p | (p == pieces ? 0x40 : 0)));
        e[11] = std::byte{0x0F};
        e[13] = std::byte{checksum};
        for (std::size_t u = 0; u < 13; ++u) {
            put16(e, kOffsets[u], name[(p - 1) * 13 + u]);
        }
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The name of the last 32-byte entry of `dir`, read as the listing reads it.
std::optional<std::string> nameOfLast(const Bytes& dir,
                                      PartitionFileSystem fs = PartitionFileSystem::Fat32) {
    const ByteSpan all(dir);
    const DirEntry entry = parseDirEntry(all.subspan(all.size() - 32), fs);
    return entryName(all.first(all.size() - 32), entry);
}

TEST(FatDirEntry, KindsAndFields) {
    const Bytes file = shortEntry("PHOTO   JPG", 0x20, 0x0001'2345, 70'000);
    const DirEntry f32 = parseDirEntry(file, PartitionFileSystem::Fat32);
    EXPECT_EQ(f32.kind, EntryKind::Short);
    EXPECT_EQ(f32.firstCluster, 0x0001'2345u);
    EXPECT_EQ(f32.size, 70'000u);
    EXPECT_EQ(f32.date, 0x5A21);
    EXPECT_EQ(f32.time, 0x6000);
    EXPECT_FALSE(f32.deleted);
    // FAT16 has no high half: offset 20 holds other data there.
    EXPECT_EQ(parseDirEntry(file, PartitionFileSystem::Fat16).firstCluster, 0x2345u);

    struct Case {
        Bytes bytes;
        EntryKind kind;
    };
    const std::vector<Case> cases = {
        {Bytes(32), EntryKind::End},
        {shortEntry(".          ", 0x10, 5, 0), EntryKind::Dot},
        {shortEntry("..         ", 0x10, 0, 0), EntryKind::Dot},
        {shortEntry("MYCARD     ", 0x08, 0, 0), EntryKind::VolumeLabel},
        {longEntries(u"x", 0), EntryKind::LongName},
        {shortEntry("DOCS       ", 0x10, 9, 0), EntryKind::Short},
        {Bytes(31, std::byte{'A'}), EntryKind::End},  // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseDirEntry(c.bytes, PartitionFileSystem::Fat32).kind, c.kind);
    }
}

TEST(FatDirEntry, ShortNamesInCodePage437WithTheDeletedMark) {
    struct Case {
        std::string_view stored;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"README  TXT", "README.TXT"},
        {"NOEXT      ", "NOEXT"},
        {"\xE5"
         "ACATIONJPG",
         "_ACATION.JPG"},
        {"M\x84"
         "XI    JPG",
         "M\xC3\xA4XI.JPG"},  // 0x84: a with umlaut
        {"\x05"
         "ABC    TXT",
         "\xCF\x83"
         "ABC.TXT"},  // 0x05 stands for 0xE5: sigma
    };
    for (const Case& c : cases) {
        const Bytes e = shortEntry(c.stored, 0x20, 3, 1);
        const DirEntry entry = parseDirEntry(e, PartitionFileSystem::Fat16);
        EXPECT_EQ(shortNameText(entry), c.name) << c.stored;
        EXPECT_EQ(entry.deleted, c.stored[0] == '\xE5');
    }
    // Lower-case flags at byte 12 for the base name and the extension.
    for (const auto& [flags, name] : std::vector<std::pair<int, std::string>>{
             {0x08, "readme.TXT"}, {0x10, "README.txt"}, {0x18, "readme.txt"}}) {
        Bytes e = shortEntry("README  TXT", 0x20, 3, 1);
        e[12] = std::byte(flags);
        EXPECT_EQ(shortNameText(parseDirEntry(e, PartitionFileSystem::Fat32)), name);
    }
}

TEST(FatDirEntry, LongNamesNeedTheirShortEntrysChecksum) {
    const auto shortName = name83("URLAUB~1JPG");
    const std::uint8_t sum = shortNameChecksum(shortName);
    const Bytes file = shortEntry("URLAUB~1JPG", 0x20, 7, 10);
    const std::u16string umlauts = u"Urlaub-M\u00E4xi.jpg";  // 16 units: two pieces

    EXPECT_EQ(nameOfLast(join({longEntries(umlauts, sum), file})), "Urlaub-M\xC3\xA4xi.jpg");
    // Non-Latin scripts and a character outside the basic plane survive as UTF-8.
    EXPECT_EQ(nameOfLast(join({longEntries(u"\u5199\u771F\U0001F600.png", sum), file})),
              "\xE5\x86\x99\xE7\x9C\x9F\xF0\x9F\x98\x80.png");
    // Exactly 13 units: no zero unit, the piece marked last ends the name.
    EXPECT_EQ(nameOfLast(join({longEntries(u"abcdefghijklm", sum), file})), "abcdefghijklm");
    // A stale long name left before a different short entry is not taken.
    EXPECT_EQ(nameOfLast(join({longEntries(umlauts, static_cast<std::uint8_t>(sum + 1)), file})),
              "URLAUB~1.JPG");
    // Pieces out of order, or a missing last mark, give the short name.
    Bytes swapped = longEntries(umlauts, sum);
    std::swap_ranges(swapped.begin(), swapped.begin() + 32, swapped.begin() + 32);
    EXPECT_EQ(nameOfLast(join({swapped, file})), "URLAUB~1.JPG");
    // A name read from the previous sector: the split lies inside the long name.
    const Bytes dir = join({Bytes(32 * 15, std::byte{0x41}), longEntries(umlauts, sum), file});
    EXPECT_EQ(nameOfLast(dir), "Urlaub-M\xC3\xA4xi.jpg");
    // A long name that fails the validity test falls back to the short name.
    EXPECT_EQ(nameOfLast(join({longEntries(u"a?b", sum), file})), "URLAUB~1.JPG");
    EXPECT_EQ(nameOfLast(join({longEntries(u"..", sum), file})), "URLAUB~1.JPG");
}

TEST(FatDirEntry, DeletedEntriesKeepTheirLongNames) {
    const auto live = name83("HOLIDA~1JPG");
    const std::uint8_t sum = shortNameChecksum(live);
    const Bytes deleted = shortEntry("\xE5OLIDA~1JPG", 0x20, 7, 10);
    EXPECT_EQ(nameOfLast(join({longEntries(u"Holiday photo.jpg", sum, true), deleted})),
              "Holiday photo.jpg");
    // 26 units exactly: no zero unit anywhere.
    EXPECT_EQ(nameOfLast(join({longEntries(u"holiday-abcdefghijklmnopqr", sum, true), deleted})),
              "holiday-abcdefghijklmnopqr");
    // Live pieces before a deleted entry belong to some other file.
    EXPECT_EQ(nameOfLast(join({longEntries(u"Holiday photo.jpg", sum, false), deleted})),
              "_OLIDA~1.JPG");
    // Deleted pieces of another file, before a deleted entry, are not taken.
    const Bytes otherDeleted = shortEntry(
        "\xE5"
        "IRST   JPG",
        0x20, 9, 10);
    EXPECT_EQ(nameOfLast(join({longEntries(u"Holiday photo.jpg", sum, true), otherDeleted})),
              "_IRST.JPG");
}

TEST(FatDirEntry, ValidityKeepsLettersAndRefusesWhatAFileNameCannotHold) {
    for (const char* good : {"a:b", "Urlaub-M\xC3\xA4xi.jpg", "\xE5\x86\x99.png", "x y", "_A"}) {
        EXPECT_TRUE(isValidName(good)) << good;
    }
    for (const char* bad : {"", ".", "..", "a?b", "a*b", "a/b", "a\\b", "a<b", "a>b", "a|b", "a\"b",
                            "a\tb", "\x1f"}) {
        EXPECT_FALSE(isValidName(bad)) << bad;
    }
}

// Two 512-byte sectors of a directory; entries not given are zero (end marks).
Bytes twoSectors(std::initializer_list<std::pair<std::size_t, Bytes>> entries) {
    Bytes dir(1024);
    for (const auto& [index, entry] : entries) {
        std::copy(entry.begin(), entry.end(),
                  dir.begin() + static_cast<std::ptrdiff_t>(index * 32));
    }
    return dir;
}

std::vector<std::string> listedNames(const Bytes& dir, EndMark endMark) {
    std::vector<std::string> names;
    for (const ListedEntry& listed : listDirectory(dir, PartitionFileSystem::Fat16, endMark)) {
        names.push_back(listed.name);
    }
    return names;
}

TEST(FatDirectoryListing, LabelsAreListedAndAnEndMarkEndsTheDirectoryOrItsSector) {
    const Bytes dir = twoSectors({{0, shortEntry("MY CARD 01 ", 0x08, 0, 0)},
                                  {1, shortEntry("ODD LABEL  ", 0x18, 0, 0)},  // not a label
                                  {2, shortEntry("\xE5OLDCARD   ", 0x08, 0, 0)},
                                  {3, shortEntry("A       TXT", 0x20, 3, 1)},
                                  // 4 to 15: end marks
                                  {16, shortEntry("B       TXT", 0x20, 4, 1)}});
    EXPECT_EQ(listedNames(dir, EndMark::EndsDirectory),
              (std::vector<std::string>{"MY CARD 01", "_OLDCARD", "A.TXT"}));
    EXPECT_EQ(listedNames(dir, EndMark::EndsSector),
              (std::vector<std::string>{"MY CARD 01", "_OLDCARD", "A.TXT", "B.TXT"}));
    const auto listed = listDirectory(dir, PartitionFileSystem::Fat16);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0].entry.kind, EntryKind::VolumeLabel);
    EXPECT_TRUE(listed[1].entry.deleted);
}

TEST(FatDirEntry, RandomBytesNeverBreakTheReader) {
    std::minstd_rand random(9);
    for (int round = 0; round < 2000; ++round) {
        Bytes dir(32 * (1 + random() % 24));
        for (std::byte& b : dir) {
            b = std::byte(random() % 4 == 0 ? 0x0F : random() & 0xFF);
        }
        const auto name = nameOfLast(dir);
        if (name) {
            EXPECT_TRUE(isValidName(*name));
        }
    }
}

}  // namespace
}  // namespace qvx::fat
