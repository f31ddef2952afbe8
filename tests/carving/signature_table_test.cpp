/*
 * Tests the reading of signature tables. Their text holds four-line records of extension, maximum
 * size, hex signature and remark, each value taken after the line's last colon. The signature line
 * becomes bytes, a text of their decimal values run together, and a byte count written as text.
 * readDecimal reads the leading integer of a text and clamps it, maxSizeBytes clamps further to 32
 * bits, and loading a file appends to the table and reports a missing file as an error.
 */
#include "carving/signature_table.h"

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

// The hex is read in pairs: "0A1B2C" gives 0A 1B 2C, so the digits are "10"+"27"+"44". A non-hex
// character counts as 0: "zz1G" reads as 00 and 10, giving "0"+"16". An inner space also counts as
// 0: "89 50" reads as 89, " 5" and "0", giving 137, 5 and 0, that is "13750".
TEST(SignatureTable, HexLineBecomesBytesDigitsAndLength) {
    struct Case {
        std::string_view line3;
        std::string_view digits;
        std::string_view length;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"0A1B2C", "102744", "3", {0x0A, 0x1B, 0x2C}},
        {"0C03", "123", "2", {0x0C, 0x03}},
        {"0c3", "123", "2", {0x0C, 0x03}},  // a single digit left over is a byte of its own
        {"ffD8", "255216", "2", {0xFF, 0xD8}},
        {"zz1G", "016", "2", {0x00, 0x10}},               // characters that are not hex count as 0
        {"  89 50  ", "13750", "3", {0x89, 0x05, 0x00}},  // trimmed; inner spaces are zeros
        {"", "", "0", {}},
        {"label: FFD8FF", "255216255", "3", {0xFF, 0xD8, 0xFF}},
    };
    for (const auto& c : cases) {
        SignatureTable table;
        // The signature is line three of a record whose other lines hold fixed values.
        appendSignatureRecords(fmt::format(".x\n10\n{}\nr\n", c.line3), table);
        ASSERT_EQ(table.size(), 1u) << c.line3;
        EXPECT_EQ(table[0].signatureDigits, c.digits) << c.line3;
        EXPECT_EQ(table[0].signatureLength, c.length) << c.line3;
        EXPECT_EQ(table[0].signature, c.bytes) << c.line3;
    }
}

// Carriage returns are dropped from every line. "Max size:in bytes: 4096 " keeps " 4096 " after
// its last colon, while line three loses its spaces. The blank lines are lines, so the second
// record has an empty maximum size and an empty remark.
TEST(SignatureTable, ValuesFollowTheLastColonAndOnlyLineThreeIsTrimmed) {
    SignatureTable table;
    appendSignatureRecords(
        "Extension: .jpg\r\n"
        "Max size:in bytes: 4096 \r\n"
        "Signature:  FFD8  \r\n"
        "Remark - JPEG picture\r\n"
        "no label\n"
        "\n"
        "AB\n"
        "\n",
        table);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].extension, " .jpg");  // kept as read, with its space
    EXPECT_EQ(table[0].maxSize, " 4096 ");
    EXPECT_EQ(table[0].maxSizeBytes(), 4096);
    EXPECT_EQ(table[0].signatureDigits, "255216");
    EXPECT_EQ(table[0].remark, "Remark - JPEG picture");  // no colon: the whole line
    EXPECT_EQ(table[1].extension, "no label");
    EXPECT_EQ(table[1].maxSize, "");
    EXPECT_EQ(table[1].maxSizeBytes(), 0);
    EXPECT_EQ(table[1].signature, std::vector<std::uint8_t>{0xAB});
    EXPECT_EQ(table[1].remark, "");
}

// Every four lines make one record and any started record counts: the fifth, empty line of the
// last case opens a second entry, and fields missing from it stay empty, with a length of "0".
TEST(SignatureTable, LinesMissingAtTheEndReadAsEmpty) {
    struct Case {
        std::string_view text;
        std::size_t entries;
    };
    const Case cases[] = {
        {"", 0},
        {".a\n1\nAA\nr\n", 1},
        {".a\n1\nAA\nr", 1},  // the last line needs no line feed
        {".a\n1\nAA\nr\n.b", 2},
        {".a\n1\nAA\nr\n\n", 2},  // an empty line is a line: it starts a record
    };
    for (const auto& c : cases) {
        SignatureTable table;
        appendSignatureRecords(c.text, table);
        EXPECT_EQ(table.size(), c.entries) << c.text;
    }
    SignatureTable table;
    appendSignatureRecords(".a\n1\nAA\nr\n.b\n512", table);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].extension, ".b");
    EXPECT_EQ(table[1].maxSize, "512");
    EXPECT_TRUE(table[1].signature.empty());
    EXPECT_EQ(table[1].signatureLength, "0");
    EXPECT_EQ(table[1].remark, "");
}

// Leading blanks and one sign are skipped, and digits are read up to the first other character; no
// digits give 0. A value past the int64 range clamps to its maximum, and maxSizeBytes clamps
// further to the int32 maximum.
TEST(SignatureTable, NumbersReadLeadingDigits) {
    struct Case {
        std::string_view text;
        std::int64_t value;
    };
    const Case cases[] = {
        {"42", 42},
        {"  \t42abc", 42},
        {"+7", 7},
        {"-5", -5},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"4 2", 4},
        {"0x10", 0},
        {"1e6", 1},
        {"99999999999999999999999", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readDecimal(c.text), c.value) << c.text;
    }
    FileType huge;
    huge.maxSize = "99999999999";
    EXPECT_EQ(huge.maxSizeBytes(), std::numeric_limits<std::int32_t>::max());
}

TEST(SignatureTable, FileLoadsAppendAndAMissingFileIsAWarning) {
    test::TempDir dir;
    const auto path = dir / "Tarvic.dll";
    std::ofstream(path) << "Extension:.jpg\nMax:100\nSig:FFD8FF\nRemark:JPEG\n";
    SignatureTable table;
    ASSERT_TRUE(loadSignatureTable(path, table));
    // Loading the same file twice appends a second copy and does not replace the first.
    ASSERT_TRUE(loadSignatureTable(path, table));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].extension, ".jpg");

    // The missing file's error names it, and the table keeps its two entries.
    const auto missing = loadSignatureTable(dir / "TarvicAdv.dll", table);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("TarvicAdv.dll"), std::string::npos);
    EXPECT_EQ(table.size(), 2u);
}

TEST(SignatureTable, DeliveredTablesLoadBesideTheExecutable) {
    // The build copies data/ next to every program, tests included.
    for (const auto name : {kGeneralTableFile, kThoroughTableFile}) {
        SignatureTable table;
        ASSERT_TRUE(loadSignatureTableBesideExecutable(name, table)) << name;
        ASSERT_FALSE(table.empty()) << name;
        // Each delivered entry needs a signature, an extension starting with a dot, a positive
        // size and a remark.
        for (const auto& entry : table) {
            EXPECT_FALSE(entry.signature.empty()) << name << " " << entry.remark;
            EXPECT_EQ(entry.extension.front(), '.') << name << " " << entry.remark;
            EXPECT_GT(entry.maxSizeBytes(), 0) << name << " " << entry.remark;
            EXPECT_FALSE(entry.remark.empty()) << name << " " << entry.extension;
        }
    }
}

}  // namespace
}  // namespace qvx
