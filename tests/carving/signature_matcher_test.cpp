#include "carving/signature_matcher.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

FileType entryWith(std::string extension, std::vector<std::uint8_t> signature) {
    FileType entry;
    entry.extension = std::move(extension);
    entry.signature = std::move(signature);
    return entry;
}

// The extension of the entry that a sector starting with `start` matches, or "" for none.
std::string matched(const SignatureMatcher& matcher, std::vector<std::uint8_t> start) {
    std::vector<std::byte> sector(512, std::byte{0x11});
    for (std::size_t i = 0; i < start.size(); ++i) {
        sector[i] = std::byte{start[i]};
    }
    const FileType* entry = matcher.match(sector);
    return entry == nullptr ? "" : entry->extension;
}

TEST(SignatureMatcher, ComparesBytesNotTheirDecimalTexts) {
    // 0C 03 and 01 17 join to the same decimal text "123"; as bytes they differ.
    SignatureTable table;
    appendSignatureRecords(".x\n10\n0C03\nr\n", table);
    ASSERT_EQ(table[0].signatureDigits, "123");
    const SignatureMatcher matcher(table);
    EXPECT_EQ(matched(matcher, {0x01, 0x17}), "");
    EXPECT_EQ(matched(matcher, {0x0C, 0x03}), ".x");
}

TEST(SignatureMatcher, FirstMatchingEntryWins) {
    const SignatureTable table = {
        entryWith(".long", {0xFF, 0xD8, 0xFF, 0xE1}),
        entryWith(".short", {0xFF, 0xD8}),
        entryWith(".other", {0x89, 0x50}),
        entryWith(".any", {}),  // matches every sector no earlier entry matches
        entryWith(".never", {0x11}),
        entryWith(".too-long", std::vector<std::uint8_t>(513, 0x11)),
    };
    const SignatureMatcher matcher(table);
    struct Case {
        std::vector<std::uint8_t> start;
        std::string extension;
    };
    const Case cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE1}, ".long"},
        {{0xFF, 0xD8, 0xFF, 0xE0}, ".short"},
        {{0xFF, 0xD9}, ".any"},
        {{0x89, 0x50, 0x4E}, ".other"},
        {{0x11}, ".any"},
        {{0x00}, ".any"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matched(matcher, c.start), c.extension);
    }

    // An empty signature placed first takes every sector.
    const SignatureTable emptyFirst = {entryWith(".any", {}), entryWith(".jpg", {0xFF})};
    EXPECT_EQ(matched(SignatureMatcher(emptyFirst), {0xFF}), ".any");
    // A signature longer than a sector never matches.
    const SignatureTable tooLong = {entryWith(".x", std::vector<std::uint8_t>(513, 0x11))};
    EXPECT_EQ(matched(SignatureMatcher(tooLong), {0x11}), "");
}

// The first eight bytes are compared as one word, the rest byte by byte: every byte of a
// signature counts, whatever its length, and a short span is matched only by what it holds.
TEST(SignatureMatcher, EveryByteOfASignatureCounts) {
    const SignatureTable table = {
        entryWith(".heic", {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'}),
        entryWith(".mif1", {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'm', 'i', 'f', '1'}),
        entryWith(".eight", {0, 0, 0, 0x18, 'f', 't', 'y', 'p'}),
        entryWith(".ico", {0, 0, 1, 0}),
        entryWith(".ff", {0xFF}),
    };
    const SignatureMatcher matcher(table);
    struct Case {
        std::vector<std::uint8_t> start;
        std::string extension;
    };
    const Case cases[] = {
        {{0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'}, ".heic"},
        {{0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'm', 'i', 'f', '1'}, ".mif1"},
        {{0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'x'}, ".eight"},
        {{0, 0, 0, 0x18, 'f', 't', 'y', 'q'}, ""},
        {{0, 0, 1, 0}, ".ico"},
        {{0, 0, 1, 1}, ""},
        {{0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {{0xFF, 0, 0, 0, 0, 0, 0, 0x01}, ".ff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matched(matcher, c.start), c.extension) << c.extension;
    }
    // Spans shorter than a word.
    const std::vector<std::byte> ico{std::byte{0}, std::byte{0}, std::byte{1}, std::byte{0}};
    EXPECT_EQ(matcher.match(ico), &table[3]);
    EXPECT_EQ(matcher.match(ByteSpan(ico).first(3)), nullptr);
    EXPECT_EQ(matcher.match(ByteSpan(ico).first(0)), nullptr);
}

}  // namespace
}  // namespace qvx
