/*
 * Tests the INDX record and index root parsers on folder listings built here: three file-name
 * entries and an end entry. They are wrapped in a 4096-byte record that protect encodes and
 * applyUpdateSequence decodes before parsing. Intact records must yield the entries' references,
 * names and folder flag. Truncated or damaged records must keep only whole entries and report
 * damage, and random damage must never produce more entries than the bytes can hold.
 */
#include "filesystems/ntfs/index_record.h"

#include <random>

#include <gtest/gtest.h>

#include "filesystems/ntfs/mft_record.h"
#include "filesystems/ntfs/update_sequence.h"
#include "ntfs_bytes.h"

namespace qvx::ntfs {
namespace {

using namespace qvx::test::ntfs;
using qvx::test::ByteBuilder;

// An 8-byte file reference with sequence 1 in the top 16 bits, then entry length, key length,
// flags 0, padding and the file-name key. The length is rounded up to 8: a.txt's 76-byte key gives
// 16 + 76 = 92, rounded to 96.
Bytes indexEntry(std::uint64_t record, const FileNameFields& name) {
    const Bytes key = fileNameValue(name);
    const std::size_t length = (16 + key.size() + 7) / 8 * 8;
    ByteBuilder b;
    le64(b, record | (std::uint64_t{1} << 48));
    b.le16(n32(length)).le16(n32(key.size())).le16(0).le16(0).bytes(key);
    b.fill(length - b.size(), 0);
    return b.take();
}

// A 16-byte entry with no key and flags 2, which ends the walk; the tests count 3 entries from
// these 4.
Bytes lastEntry() {
    ByteBuilder b;
    le64(b, 0);
    b.le16(16).le16(0).le16(2).le16(0);
    return b.take();
}

// The entries are 96, 96 and 104 bytes plus 16 for the end entry, 312 in all. Bilder carries
// attribute bit 0x10000000, which must come back as a directory, and Ärger.doc must come back as
// UTF-8.
Bytes entries() {
    Bytes out;
    for (const Bytes& e : {indexEntry(64, {.name = u"a.txt"}),
                           indexEntry(70, {.name = u"Bilder", .attributes = 0x10000000}),
                           indexEntry(71, {.name = u"\u00C4rger.doc"}), lastEntry()}) {
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

// An INDX record of `size` bytes as it lies on disk, holding `entries()`.
Bytes indexRecord(std::uint64_t vcn, std::size_t size = 4096) {
    const Bytes e = entries();
    constexpr std::size_t kEntriesFromNode = 40;  // header 24 + node 16 + array, rounded
    ByteBuilder b;
    // Magic, array offset 40, array count, eight zero bytes, then the VCN at offset 16.
    b.text("INDX").le16(40).le16(n32(size / 512 + 1));
    le64(b, 0);
    le64(b, vcn);
    // The node header at offset 24 holds the entries offset and entries end, both counted from
    // offset 24, then the allocated size, size - 24.
    b.le32(kEntriesFromNode).le32(kEntriesFromNode + e.size()).le32(size - 24).le32(0);
    // Entries start at offset 64; for 4096 bytes the update sequence array fills 40 to 57, just
    // before them.
    b.fill(24 + kEntriesFromNode - b.size(), 0)
        .bytes(e)
        .fill(size - 24 - kEntriesFromNode - e.size(), 0);
    Bytes record = b.take();
    protect(record, 40, 0x0011);
    return record;
}

// Decodes the update sequence as a read from disk would. An invalid verdict fails the calling
// test, but the bytes are still returned.
Bytes readBack(Bytes onDisk) {
    EXPECT_EQ(applyUpdateSequence(writableSpanOf(onDisk), "INDX"), FixupVerdict::Valid);
    return onDisk;
}

TEST(NtfsIndexRecord, EntriesNameTheFilesOfTheFolder) {
    const Bytes record = readBack(indexRecord(3));
    const auto parsed = parseIndexRecord(spanOf(record));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->vcn, 3u);
    EXPECT_FALSE(parsed->entries.damaged);
    ASSERT_EQ(parsed->entries.entries.size(), 3u);
    EXPECT_EQ(recordNumberOf(parsed->entries.entries[1].reference), 70u);
    EXPECT_TRUE(parsed->entries.entries[1].name.isDirectory());
    EXPECT_EQ(parsed->entries.entries[2].name.name, "Ärger.doc");
    EXPECT_EQ(recordNumberOf(parsed->entries.entries[0].name.parentReference), 5u);
    // 4096 zero bytes carry no INDX magic and give no record.
    EXPECT_FALSE(parseIndexRecord(spanOf(Bytes(4096, 0))).has_value());
}

// The root puts a 16-byte header before the same node header, so its entries begin 16 bytes into
// the node.
TEST(NtfsIndexRecord, IndexRootHoldsTheSameEntries) {
    const Bytes e = entries();
    ByteBuilder b;
    b.le32(0x30).le32(1).le32(4096).byte(1).fill(3, 0);  // indexed attribute, rule, sizes
    b.le32(16).le32(16 + e.size()).le32(16 + e.size()).le32(0).bytes(e);
    const Bytes root = b.take();
    const auto parsed = parseIndexRoot(spanOf(root));
    EXPECT_FALSE(parsed.damaged);
    EXPECT_EQ(parsed.entries.size(), 3u);
}

TEST(NtfsIndexRecord, ACutRecordKeepsItsWholeEntries) {
    const Bytes record = readBack(indexRecord(0));
    // Lengths run up to, but not including, the end of the last entry. Under 4 bytes no record is
    // returned; from 4 bytes on, a record with damage set must be returned.
    for (std::size_t length = 0; length < 24 + 40 + entries().size(); ++length) {
        const auto parsed = parseIndexRecord(spanOf(record).first(length));
        if (length < 4) {
            EXPECT_FALSE(parsed.has_value());
            continue;
        }
        ASSERT_TRUE(parsed.has_value());
        EXPECT_TRUE(parsed->entries.damaged) << length;
        EXPECT_LE(parsed->entries.entries.size(), 3u);
    }
}

TEST(NtfsIndexRecord, DamagedEntriesEndTheWalk) {
    const Bytes intact = readBack(indexRecord(0));
    constexpr std::size_t kFirstEntry = 24 + 40;
    // second is 64 + 96 = 160, where the Bilder entry starts; its length field is at +8 and its
    // key length at +10.
    const std::size_t second = kFirstEntry + indexEntry(64, {.name = u"a.txt"}).size();
    auto changed = [&](std::size_t at, std::initializer_list<std::uint8_t> values) {
        Bytes bytes = intact;
        std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    struct Case {
        std::string what;
        Bytes bytes;
        std::size_t kept;
    };
    // Traced: 0x4000 is 16384 bytes, past the node; key length 255 exceeds its entry; byte 65 of a
    // key is its name-space byte. Offset 28 is the node's entries end, set to 65536. Offset 24 is
    // the entries offset, set to 8192, so no entry is read.
    const Case cases[] = {
        {"entry of length 0 (would loop)", changed(second + 8, {0, 0}), 1},
        {"entry beyond the node", changed(second + 8, {0, 0x40}), 1},
        {"key longer than its entry", changed(second + 10, {0xFF, 0}), 1},
        {"key that is no file name", changed(second + 16 + 65, {9}), 2},
        {"node longer than the record", changed(28, {0, 0, 1, 0}), 3},
        {"first entry past the node's end", changed(24, {0, 0x20, 0, 0}), 0},
    };
    for (const auto& c : cases) {
        const auto parsed = parseIndexRecord(spanOf(c.bytes));
        ASSERT_TRUE(parsed.has_value()) << c.what;
        EXPECT_TRUE(parsed->entries.damaged) << c.what;
        EXPECT_EQ(parsed->entries.entries.size(), c.kept) << c.what;
    }
}

// The seed is fixed at 13. Each round changes three bytes within the first 400, which hold the
// headers and all 376 bytes up to the end entry. At the minimum entry size, 4096 bytes allow at
// most 49 entries.
TEST(NtfsIndexRecord, RandomDamageNeverGivesMoreEntriesThanFit) {
    const Bytes intact = readBack(indexRecord(0));
    std::mt19937 random(13);
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes = intact;
        for (int i = 0; i < 3; ++i) {
            bytes[random() % 400] = static_cast<std::uint8_t>(random());
        }
        const auto parsed = parseIndexRecord(spanOf(bytes));
        if (parsed) {
            // Each entry takes at least 16 + 66 bytes.
            ASSERT_LE(parsed->entries.entries.size(), bytes.size() / 82);
        }
    }
}

}  // namespace
}  // namespace qvx::ntfs
