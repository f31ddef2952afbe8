/*
 * These tests cover applyUpdateSequence, which checks a record's signature and update sequence
 * array and puts back the last two bytes of each 512-byte stride. Tests build records with
 * plainRecord and protect them with protect at an array offset and sequence number. They check
 * valid records of three sizes, a wrong signature and an empty buffer, seven kinds of damage,
 * every truncation of a record, and random header damage. For each case they compare the verdict,
 * and where it matters, exactly which bytes changed.
 */
#include "filesystems/ntfs/update_sequence.h"

#include <random>

#include <gtest/gtest.h>

#include "ntfs_bytes.h"

namespace qvx::ntfs {
namespace {

using namespace qvx::test::ntfs;

// A record of `size` bytes whose every byte is known, as it lies on disk.
Bytes plainRecord(std::size_t size, std::string_view signature = "FILE") {
    Bytes record(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Byte i is (i * 7 + 1) mod 256; byte 510, for example, is 3571 mod 256 = 243. Every
        // stride end therefore holds a known value to compare the restored bytes against.
        record[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    std::copy(signature.begin(), signature.end(), record.begin());
    return record;
}

TEST(NtfsUpdateSequence, RestoresEveryStride) {
    for (std::size_t size : {512u, 1024u, 4096u}) {
        const Bytes original = plainRecord(size);
        Bytes onDisk = original;
        protect(onDisk, 48, 0xBEEF);
        Bytes expected = onDisk;  // the array itself stays as written
        for (std::size_t i = 0; i < size / 512; ++i) {
            // Only the last two bytes of each stride return to their original value. A 4096-byte
            // record has 8 strides, so the pairs run from 510/511 to 4094/4095.
            expected[(i + 1) * 512 - 2] = original[(i + 1) * 512 - 2];
            expected[(i + 1) * 512 - 1] = original[(i + 1) * 512 - 1];
        }
        EXPECT_EQ(applyUpdateSequence(writableSpanOf(onDisk), "FILE"), FixupVerdict::Valid) << size;
        EXPECT_EQ(onDisk, expected) << size;
    }
}

TEST(NtfsUpdateSequence, OtherDataIsNotARecord) {
    Bytes record = plainRecord(1024, "INDX");
    protect(record, 40, 2);
    // A signature other than the one asked for, or no bytes at all, means the buffer is not a
    // record, which is a different verdict from a damaged one.
    EXPECT_EQ(applyUpdateSequence(writableSpanOf(record), "FILE"), FixupVerdict::NotARecord);
    Bytes empty;
    EXPECT_EQ(applyUpdateSequence(writableSpanOf(empty), "FILE"), FixupVerdict::NotARecord);
}

TEST(NtfsUpdateSequence, DamagedRecordsAreRecognised) {
    auto protectedRecord = [] {
        Bytes record = plainRecord(1024);
        protect(record, 48, 9);
        return record;
    };
    struct Case {
        std::string what;
        Bytes bytes;
    };
    Bytes torn = protectedRecord();
    torn[1022] = 0x55;  // the second stride was written by another update
    Bytes farArray = protectedRecord();
    farArray[4] = 0xFE;  // array offset 510: past the first stride
    Bytes oddArray = protectedRecord();
    oddArray[4] = 49;
    Bytes shortCount = protectedRecord();
    shortCount[6] = 2;  // covers one stride of two
    Bytes noCount = protectedRecord();
    noCount[6] = 0;
    Bytes hugeCount = protectedRecord();
    // Byte 7 is the high byte of the count, so the count becomes at least 0x7F00, far more than
    // the 3 that a 1024-byte record of two strides uses.
    hugeCount[7] = 0x7F;
    Bytes baad = protectedRecord();
    std::copy_n("BAAD", 4, baad.begin());
    const Case cases[] = {
        {"torn write", torn},           {"array past the first stride", farArray},
        {"odd array offset", oddArray}, {"count short of the strides", shortCount},
        {"count 0", noCount},           {"count beyond the record", hugeCount},
        {"marked BAAD", baad},
    };
    for (auto c : cases) {
        EXPECT_EQ(applyUpdateSequence(writableSpanOf(c.bytes), "FILE"), FixupVerdict::Damaged)
            << c.what;
    }
    // A torn stride is still restored: its bytes are the best there are.
    applyUpdateSequence(writableSpanOf(torn), "FILE");
    EXPECT_EQ(torn[1023], plainRecord(1024)[1023]);
}

TEST(NtfsUpdateSequence, EveryCutAndRandomDamageStaysInside) {
    Bytes record = plainRecord(1024);
    protect(record, 48, 3);
    for (std::size_t length = 0; length <= record.size(); ++length) {
        Bytes cut(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
        const auto verdict = applyUpdateSequence(writableSpanOf(cut), "FILE");
        // Lengths from 4 to 1023 keep the signature but not the whole record the array describes,
        // so they are damaged. Below 4 bytes the signature itself is missing.
        EXPECT_EQ(verdict, length == 1024 ? FixupVerdict::Valid
                           : length < 4   ? FixupVerdict::NotARecord
                                          : FixupVerdict::Damaged)
            << length;
    }
    std::mt19937 random(11);
    for (int round = 0; round < 5000; ++round) {
        Bytes bytes = record;
        for (int i = 0; i < 3; ++i) {
            // Three random bytes within offsets 4 to 63 may hit the array offset, the count or the
            // array entries, while the signature at 0 to 3 stays intact.
            bytes[4 + random() % 60] = static_cast<std::uint8_t>(random());
        }
        const Bytes before = bytes;
        applyUpdateSequence(writableSpanOf(bytes), "FILE");
        // Only the last two bytes of a stride are ever written.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Bytes 510 and 511 of each stride may be restored; whatever the verdict, no other
            // byte may change.
            if (i % 512 < 510) {
                ASSERT_EQ(bytes[i], before[i]) << i;
            }
        }
    }
}

}  // namespace
}  // namespace qvx::ntfs
