// The picture search (General pass, then Thorough) over a window sequence: a signature table
// and a disk of up to 8192 sectors from the input (ranges of up to 2100 sectors, three windows),
// any range, stopped after any number of reads. Input: range start (2 bytes), range length (2
// bytes), flags (bit 0: Thorough pass too), reads before a stop (0: none), the table text up to a
// zero byte, then the disk (see FoldedDisk).
#include <algorithm>
#include <string_view>

#include "carving/carving_pass.h"
#include "folded_disk.h"
#include "stop_after_reads.h"

using qvx::fuzz::require;

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::uint64_t kMaxDiskSectors = 8192;
constexpr std::uint64_t kMaxRangeSectors = 2100;
// Every picture reserves its maximum size up front (up to 16 MiB), which the sanitizers make
// cost milliseconds; larger sizes are cut to this so one input runs in well under a second.
// The parsing of sizes is fuzzed whole by the signature_table target.
constexpr std::int64_t kLargestFuzzedPicture = 64 * 1024;

// Checks every picture as it leaves the pass: in ItemIndex order, whole sectors from inside
// the windows read, never longer than its entry allows.
class CheckingSink final : public qvx::PictureSink {
  public:
    CheckingSink(const qvx::SignatureTable& table, qvx::SectorRange range)
        : table_(table), range_(range) {}

    void AddThumbnail(qvx::FinishedPicture picture) override {
        require(!lastIndex_ || picture.itemIndex == *lastIndex_ + 1);
        lastIndex_ = picture.itemIndex;
        require(!picture.bytes.empty() && picture.bytes.size() % qvx::kSectorSize == 0);
        require(picture.firstSector >= range_.start &&
                picture.firstSector < range_.end + qvx::kCarvingWindowSectors);
        require(std::cmp_less_equal(picture.bytes.size(), longestAllowed(picture)));
    }

    std::optional<std::int32_t> lastIndex_;

  private:
    // Collection ends at the first multiple of 512 at or above the entry's maximum size (one
    // sector at least); the entry is told by its texts, so the largest of the alike counts.
    std::int64_t longestAllowed(const qvx::FinishedPicture& picture) const {
        std::int64_t longest = -1;
        for (const auto& entry : table_) {
            if (entry.extension == picture.extension && entry.remark == picture.remark) {
                const std::int64_t sectors =
                    (std::max<std::int64_t>(entry.maxSizeBytes(), 1) + qvx::kSectorSize - 1) /
                    qvx::kSectorSize;
                longest = std::max(longest, sectors * qvx::kSectorSize);
            }
        }
        return longest;
    }

    const qvx::SignatureTable& table_;
    qvx::SectorRange range_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvx::ByteSpan input = qvx::fuzz::inputBytes(data, size);
    const qvx::ByteSpan header = input.first(std::min(size, kHeaderSize));
    const qvx::ByteSpan rest = input.subspan(header.size());
    const std::string_view restText(reinterpret_cast<const char*>(rest.data()), rest.size());
    const std::string_view tableText = restText.substr(0, restText.find('\0'));

    qvx::SignatureTable table;
    qvx::appendSignatureRecords(tableText, table);
    for (auto& entry : table) {
        if (entry.maxSizeBytes() > kLargestFuzzedPicture) {
            entry.maxSize = std::to_string(kLargestFuzzedPicture);
        }
    }
    qvx::fuzz::FoldedDisk disk(rest.subspan(std::min(rest.size(), tableText.size() + 1)),
                               kMaxDiskSectors);
    qvx::fuzz::StopAfterReads source(disk, qvx::u8(header, 5));

    qvx::SectorRange range;
    range.start = qvx::le16(header, 0) % kMaxDiskSectors;
    range.end = range.start + 1 + qvx::le16(header, 2) % kMaxRangeSectors;
    const bool thorough = (qvx::u8(header, 4) & 1) != 0;

    CheckingSink sink(table, range);
    const qvx::SearchResult result =
        qvx::runPictureSearch(source, range, table, thorough ? &table : nullptr, sink,
                              qvx::silentObserver(), source.token());
    const std::uint64_t finished = result.general.found + result.thorough.found;
    require(finished == 0 || std::cmp_equal(*sink.lastIndex_ + 1, finished));
    require(!thorough || result.general.stopped ||
            std::cmp_equal(result.thorough.nextItemIndex - result.general.nextItemIndex,
                           result.thorough.found));
    // A disk that stops answering ends the search at the read that found it gone.
    require(disk.stoppedAnsweringAt() == result.general.unreadable.stoppedAnsweringAt());
    require(disk.requestsAfterGone() == 0);
    return 0;
}
