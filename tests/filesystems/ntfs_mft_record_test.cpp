/*
 * Builds NTFS MFT records and attribute values with the shared byte helpers, undoes their update
 * sequence, and parses them with parseMftRecord, parseFileName, parseStandardInformation and
 * parseAttributeList. Each parser is first checked on intact input, then on every prefix and on
 * bytes overwritten at known header offsets. In those cases the parser must keep what lies before
 * the fault and mark the result damaged. A randomized pass checks that every returned value and
 * mapping-pairs span lies inside the record. Further tests cover decoding names from UTF-16 to
 * UTF-8 and converting 1601-based tick counts to Unix seconds.
 */
#include "filesystems/ntfs/mft_record.h"

#include <random>

#include <gtest/gtest.h>

#include "filesystems/ntfs/attribute_list.h"
#include "filesystems/ntfs/file_name.h"
#include "filesystems/ntfs/update_sequence.h"
#include "ntfs_bytes.h"

namespace qvx::ntfs {
namespace {

using namespace qvx::test::ntfs;
using qvx::test::ByteBuilder;

// A file with a long and a short name, a non-resident unnamed stream and a resident named one.
std::vector<Bytes> fileAttributes() {
    FileNameFields dos;
    dos.name = u"REPORT~1.TXT";
    dos.nameSpace = 2;
    // highestVcn 9 covers ten clusters, VCN 0 to 9. The 40000 data bytes sit below the 40960
    // allocated, and size() must report the data size.
    NonResident data;
    data.highestVcn = 9;
    data.allocatedSize = 40960;
    data.dataSize = 40000;
    data.initializedSize = 40000;
    return {
        residentAttribute(kStandardInformation, standardInformationValue(100, 200, 0x20)),
        residentAttribute(kFileName, fileNameValue({.name = u"report for 2024.txt"})),
        residentAttribute(kFileName, fileNameValue(dos)),
        nonResidentAttribute(kData, data, encodeRuns({{10, 5000}})),
        residentAttribute(kData, Bytes{'z', 'o', 'n', 'e'}, u"Zone.Identifier"),
    };
}

// The record as read back: update sequence undone.
Bytes readBack(Bytes onDisk) {
    // EXPECT rather than ASSERT, so a failed fixup check still returns the bytes and the calling
    // test goes on to report its own failures.
    EXPECT_EQ(applyUpdateSequence(writableSpanOf(onDisk), "FILE"), FixupVerdict::Valid);
    return onDisk;
}

TEST(NtfsMftRecord, HeaderAndAttributesAreRead) {
    // Both record sizes must parse alike. The sequence 3 and record number 64 checked below are
    // what mftRecord produces when they are not given.
    for (std::size_t size : {1024u, 4096u}) {
        const Bytes record = readBack(mftRecord({.flags = 1, .size = size}, fileAttributes()));
        const auto parsed = parseMftRecord(spanOf(record));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_FALSE(parsed->damaged);
        EXPECT_TRUE(parsed->inUse());
        EXPECT_FALSE(parsed->isDirectory());
        EXPECT_FALSE(parsed->isExtension());
        EXPECT_EQ(parsed->sequence, 3);
        EXPECT_EQ(parsed->recordNumber, 64u);
        ASSERT_EQ(parsed->attributes.size(), 5u);
        // With no name, find must return the unnamed $DATA, here the non-resident one, not the
        // resident Zone.Identifier stream.
        const Attribute* data = parsed->find(kData);
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->nonResident);
        EXPECT_EQ(data->size(), 40000u);
        EXPECT_EQ(data->highestVcn, 9u);
        // Asks only that at least four mapping-pair bytes were kept, not their exact encoding.
        EXPECT_EQ(data->mappingPairs.size() >= 4, true);
        const Attribute* stream = parsed->find(kData, "Zone.Identifier");
        ASSERT_NE(stream, nullptr);
        EXPECT_FALSE(stream->nonResident);
        EXPECT_EQ(stream->size(), 4u);
        // find(kFileName) must give the first $FILE_NAME, the long name, not REPORT~1.TXT.
        const auto name = parseFileName(parsed->find(kFileName)->value);
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(name->name, "report for 2024.txt");
    }
}

TEST(NtfsMftRecord, FlagsTellFoldersAndDeletedOnes) {
    struct Case {
        std::uint16_t flags;
        bool inUse;
        bool folder;
    };
    // Bit 0 marks the record in use and bit 1 a folder. The two are independent, so flags 2 are a
    // deleted folder.
    for (const Case c :
         {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
        const Bytes record = readBack(mftRecord({.flags = c.flags}, fileAttributes()));
        const auto parsed = parseMftRecord(spanOf(record));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->inUse(), c.inUse) << c.flags;
        EXPECT_EQ(parsed->isDirectory(), c.folder) << c.flags;
    }
    // A nonzero base reference alone makes the record an extension record.
    const Bytes extension = readBack(mftRecord({.baseReference = 70}, fileAttributes()));
    EXPECT_TRUE(parseMftRecord(spanOf(extension))->isExtension());
}

TEST(NtfsMftRecord, ACutRecordKeepsTheAttributesBeforeTheCut) {
    const Bytes record = readBack(mftRecord({}, fileAttributes()));
    const auto whole = parseMftRecord(spanOf(record));
    // Under 4 bytes there is no result at all. Above that, the attributes must match the whole
    // record's attributes by type, in order, as a prefix.
    for (std::size_t length = 0; length < record.size(); ++length) {
        const auto parsed = parseMftRecord(spanOf(record).first(length));
        if (length < 4) {
            EXPECT_FALSE(parsed.has_value()) << length;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << length;
        ASSERT_LE(parsed->attributes.size(), whole->attributes.size()) << length;
        for (std::size_t i = 0; i < parsed->attributes.size(); ++i) {
            EXPECT_EQ(parsed->attributes[i].type, whole->attributes[i].type) << length;
        }
    }
}

TEST(NtfsMftRecord, DamagedRecordsKeepWhatIsReadable) {
    const Bytes intact = readBack(mftRecord({}, fileAttributes()));
    constexpr std::size_t kFirst = 56;  // first attribute: $STANDARD_INFORMATION
    auto changed = [&](std::size_t at, std::initializer_list<std::uint8_t> values) {
        Bytes bytes = intact;
        std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    // The offsets changed below: 20 holds the first attribute's offset and 24 the used size;
    // within an attribute, 4 is its length, 9 its name length and 16 its value length.
    const std::size_t second = kFirst + fileAttributes()[0].size();  // $FILE_NAME
    struct Case {
        std::string what;
        Bytes bytes;
        std::size_t attributes;
    };
    // A broken attribute length ends the walk after the first attribute, since the next start is
    // lost. A bad name or value drops only that attribute, leaving 4 of 5. An offset of 0x0800
    // (2048) lies past the 1024-byte record, so nothing is read. An oversized used size is
    // flagged, but all five attributes still come back.
    const Case cases[] = {
        {"used size beyond the record", changed(24, {0xFF, 0xFF, 0, 0}), 5},
        {"attribute of length 0 (would loop)", changed(second + 4, {0, 0, 0, 0}), 1},
        {"attribute longer than the record", changed(second + 4, {0, 0x10, 0, 0}), 1},
        {"name outside its attribute", changed(second + 9, {200}), 4},
        {"value outside its attribute", changed(second + 16, {0xF0, 0, 0, 0}), 4},
        {"first attribute beyond the record", changed(20, {0x00, 0x08}), 0},
    };
    for (const auto& c : cases) {
        const auto parsed = parseMftRecord(spanOf(c.bytes));
        ASSERT_TRUE(parsed.has_value()) << c.what;
        EXPECT_TRUE(parsed->damaged) << c.what;
        EXPECT_EQ(parsed->attributes.size(), c.attributes) << c.what;
    }
    // Without the end marker the walk stops at the used size.
    Bytes noEnd = intact;
    const std::size_t used = le32(spanOf(noEnd), 24);
    // The eight bytes before the used size are cleared and the used size is lowered, so no end
    // marker remains. The walk must then stop on the used size alone: it still finds all five
    // attributes but flags the record.
    std::fill_n(noEnd.begin() + static_cast<std::ptrdiff_t>(used) - 8, 8, 0x00);
    noEnd[24] = static_cast<std::uint8_t>(used - 8);
    const auto parsed = parseMftRecord(spanOf(noEnd));
    EXPECT_TRUE(parsed->damaged);
    EXPECT_EQ(parsed->attributes.size(), 5u);
}

TEST(NtfsMftRecord, RandomDamageKeepsEverySpanInsideTheRecord) {
    const Bytes intact = readBack(mftRecord({}, fileAttributes()));
    std::mt19937 random(3);
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes = intact;
        for (int i = 0; i < 4; ++i) {
            // Four random bytes among the first 400 change each round; seed 3 keeps the rounds
            // repeatable.
            bytes[random() % 400] = static_cast<std::uint8_t>(random());
        }
        const ByteSpan record = spanOf(bytes);
        // Empty spans pass whatever their pointer; all others must start and end within the first
        // 1024 bytes.
        const auto inside = [&](ByteSpan s) {
            return s.empty() ||
                   (s.data() >= record.data() && s.data() + s.size() <= record.data() + 1024);
        };
        const auto parsed = parseMftRecord(record);
        // A record too mangled to parse at all is allowed; only the spans that come back are
        // checked.
        if (!parsed) {
            continue;
        }
        for (const auto& a : parsed->attributes) {
            ASSERT_TRUE(inside(a.value));
            ASSERT_TRUE(inside(a.mappingPairs));
        }
    }
}

TEST(NtfsFileName, NamesAreDecodedFromUtf16) {
    struct Case {
        std::u16string stored;
        std::string shown;
    };
    const Case cases[] = {
        {u"plain.txt", "plain.txt"},
        {u"Gr\u00FC\u00DFe.doc", "Grüße.doc"},
        {u"\u65E5\u672C.txt", "日本.txt"},
        {u"smile \U0001F600.png", "smile 😀.png"},
        {std::u16string(u"lone \xD800 half"), "lone \xEF\xBF\xBD half"},
        {u"a:b?c", "a:b?c"},  // the save decides what a folder may hold
    };
    for (const auto& c : cases) {
        // Name spaces 0 to 3 must all decode the same name and report the space back unchanged.
        for (std::uint8_t nameSpace = 0; nameSpace < 4; ++nameSpace) {
            const Bytes value = fileNameValue({.name = c.stored, .nameSpace = nameSpace});
            const auto parsed = parseFileName(spanOf(value));
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(parsed->name, c.shown);
            EXPECT_EQ(static_cast<int>(parsed->nameSpace), nameSpace);
        }
    }
}

TEST(NtfsFileName, FieldsAndCuts) {
    // The parent's record number needs 48 bits and the size is above 2^32, so cutting either field
    // to 32 bits would fail the checks. 0x10000000 is the only attribute bit set, and it must make
    // isDirectory true.
    const Bytes value = fileNameValue({.parent = 0x1234'5678'9ABCull,
                                       .name = u"x.bin",
                                       .size = 5'000'000'000ull,
                                       .attributes = 0x10000000});
    const auto parsed = parseFileName(spanOf(value));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(recordNumberOf(parsed->parentReference), 0x1234'5678'9ABCull);
    EXPECT_EQ(parsed->realSize, 5'000'000'000ull);  // sizes are 64-bit
    EXPECT_TRUE(parsed->isDirectory());
    // Every proper prefix is rejected outright, unlike MFT records, which keep a partial result.
    for (std::size_t length = 0; length < value.size(); ++length) {
        EXPECT_FALSE(parseFileName(spanOf(value).first(length)).has_value()) << length;
    }
    Bytes badSpace = value;
    // Name space 4 lies outside the 0 to 3 accepted above, so the value is rejected.
    badSpace[65] = 4;
    EXPECT_FALSE(parseFileName(spanOf(badSpace)).has_value());
    Bytes noName = value;
    // A name length of 0 is rejected as well.
    noName[64] = 0;
    EXPECT_FALSE(parseFileName(spanOf(noName)).has_value());
}

TEST(NtfsFileName, TimesCountFrom1601) {
    // 116444736000000000 is the number of 100-nanosecond ticks from 1601 to 1970, so it maps to 0.
    // Adding 15,000,000 ticks (1.5 s) gives 1, and one tick before the epoch gives -1, so results
    // round down, not toward zero.
    EXPECT_EQ(ntfsTimeToUnixSeconds(116444736000000000ull), 0);
    EXPECT_EQ(ntfsTimeToUnixSeconds(116444736000000000ull + 15'000'000), 1);
    EXPECT_EQ(ntfsTimeToUnixSeconds(116444736000000000ull - 1), -1);
    // (132539328000000000 - 116444736000000000) / 10,000,000 = 1609459200.
    EXPECT_EQ(ntfsTimeToUnixSeconds(132539328000000000ull), 1609459200);  // 2021-01-01
    const Bytes info = standardInformationValue(1, 132539328000000000ull, 0x4000);
    const auto parsed = parseStandardInformation(spanOf(info));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->modified, 132539328000000000ull);
    EXPECT_EQ(parsed->attributes, 0x4000u);
    // 47 bytes are one too few for standard information.
    EXPECT_FALSE(parseStandardInformation(spanOf(info).first(47)).has_value());
}

Bytes attributeListEntry(std::uint32_t type, std::uint64_t record, std::u16string_view name = {},
                         std::uint64_t lowestVcn = 0) {
    // The 26-byte fixed part plus the UTF-16 name, rounded up to a multiple of 8: no name gives
    // 32, and "stream" gives 26 + 12 = 38, rounded up to 40.
    const std::size_t length = (26 + 2 * name.size() + 7) / 8 * 8;
    ByteBuilder b;
    // Type, 16-bit entry length, name length in characters, then name offset 26, right after the
    // fixed part.
    b.le32(type).le16(n32(length)).byte(n32(name.size())).byte(26);
    le64(b, lowestVcn);
    // Bits 48 and up carry a sequence number of 2, which recordNumberOf must strip off.
    le64(b, record | (std::uint64_t{2} << 48));
    // A 16-bit zero completes the 26 fixed bytes; the name and zero padding follow.
    b.le16(0).bytes(utf16(name)).fill(length - 26 - 2 * name.size(), 0);
    return b.take();
}

// Four unnamed 32-byte entries, then the 40-byte "stream" entry, 168 bytes in all. The unnamed
// $DATA is split between records 41 and 42, with the part in 42 starting at VCN 300.
Bytes attributeList() {
    Bytes list;
    for (const Bytes& e :
         {attributeListEntry(kStandardInformation, 40), attributeListEntry(kFileName, 40),
          attributeListEntry(kData, 41, u"", 0), attributeListEntry(kData, 42, u"", 300),
          attributeListEntry(kData, 42, u"stream")}) {
        list.insert(list.end(), e.begin(), e.end());
    }
    return list;
}

TEST(NtfsAttributeList, EntriesNameTheirRecords) {
    const Bytes list = attributeList();
    const auto parsed = parseAttributeList(spanOf(list));
    EXPECT_FALSE(parsed.damaged);
    ASSERT_EQ(parsed.entries.size(), 5u);
    EXPECT_EQ(recordNumberOf(parsed.entries[3].reference), 42u);
    EXPECT_EQ(parsed.entries[3].lowestVcn, 300u);
    EXPECT_EQ(parsed.entries[4].name, "stream");
    // The fifth entry ends at the list's last byte, so no proper prefix holds it and any cut gives
    // at most four entries.
    for (std::size_t length = 0; length < list.size(); ++length) {
        const auto cut = parseAttributeList(spanOf(list).first(length));
        EXPECT_LE(cut.entries.size(), 4u) << length;
    }
    // Offset 36 is the low byte of the second entry's length. Since 32 fits in that byte, writing
    // 0 leaves a zero length, and only the first entry survives.
    Bytes zeroLength = list;
    zeroLength[32 + 4] = 0;  // second entry: would never move on
    EXPECT_TRUE(parseAttributeList(spanOf(zeroLength)).damaged);
    EXPECT_EQ(parseAttributeList(spanOf(zeroLength)).entries.size(), 1u);
    Bytes nameOutside = list;
    // 4 * 32 + 7 is the fifth entry's name offset. 200 points past the 168-byte list, so that
    // entry is dropped and the first four are kept.
    nameOutside[4 * 32 + 7] = 200;
    EXPECT_TRUE(parseAttributeList(spanOf(nameOutside)).damaged);
    EXPECT_EQ(parseAttributeList(spanOf(nameOutside)).entries.size(), 4u);
}

}  // namespace
}  // namespace qvx::ntfs
