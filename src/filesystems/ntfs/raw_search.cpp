/*
 * Scans a sector range in chunks for NTFS boot sectors, MFT records and index records.
 * readInChunks hands each chunk to RawScan::chunk, which tests every whole sector in order. For
 * each match, the full structure is taken from the chunk, or read on its own when it crosses the
 * chunk's end. It is repaired with its update sequence, parsed, and appended to the RawNtfsScan.
 * After each chunk, the observer gets the sector position, the counts and a percentage. The
 * outcome records a stop and counts records plus index blocks as found.
 */
#include "filesystems/ntfs/raw_search.h"

#include <string>

#include "filesystems/chunked_read.h"
#include "filesystems/fat/fat_texts.h"
#include "filesystems/ntfs/mft_record.h"
#include "filesystems/ntfs/update_sequence.h"
#include "filesystems/progress_percent.h"

namespace qvx::ntfs {

namespace {

// Byte offsets of the allocated-size fields in the MFT and index record headers. An index record's
// allocated size counts from its index header, which starts 24 bytes in, so 24 is added to get the
// record's full size.
constexpr std::size_t kRecordAllocatedSize = 28;
constexpr std::size_t kIndexAllocatedSize = 32;
constexpr std::size_t kIndexHeader = 24;

class RawScan {
  public:
    RawScan(SectorSource& source, RawNtfsScan& result) : source_(source), result_(result) {}

    void chunk(std::uint64_t firstSector, std::span<const std::byte> bytes) {
        // Only whole sectors are tested; a partial sector at the end of a chunk is ignored.
        for (std::size_t at = 0; at + kSectorSize <= bytes.size(); at += kSectorSize) {
            const ByteSpan sector = ByteSpan(bytes).subspan(at, kSectorSize);
            const std::uint64_t number = firstSector + at / kSectorSize;
            // The tests form an else-if chain, so each sector is classed at most once. A boot
            // sector needs the text at offset 3, the signature, and a Valid parse.
            if (hasText(sector, 3, "NTFS    ") && hasBootSignature(sector)) {
                const BootSectorParse parse = parseBootSector(sector);
                if (parse.verdict == BootSectorVerdict::Valid) {
                    result_.bootSectors.push_back({number, parse.fields});
                }
            } else if (hasText(sector, 0, "FILE")) {
                const std::uint32_t size = le32(sector, kRecordAllocatedSize);
                // Records of any other allocated size are skipped.
                if (size == 1024 || size == 4096) {
                    record(number, structure(bytes, at, number, size), size);
                }
            } else if (hasText(sector, 0, "INDX")) {
                const std::uint64_t size =
                    std::uint64_t{le32(sector, kIndexAllocatedSize)} + kIndexHeader;
                // Example: an allocated size of 4072 plus 24 gives 4096, a whole number of
                // sectors, so the record can be read sector by sector.
                if (size % kSectorSize == 0 && size <= kLargestIndexRecord) {
                    index(number, structure(bytes, at, number, static_cast<std::uint32_t>(size)));
                }
            }
        }
    }

  private:
    // The `size` bytes from `at`: from the chunk, or read on their own when they run past it.
    std::vector<std::byte> structure(std::span<const std::byte> chunk, std::size_t at,
                                     std::uint64_t sector, std::uint32_t size) {
        // When the structure runs past the chunk, its sectors are read again directly. Any
        // unreadable ones are recorded in the scan's outcome.
        if (at + size <= chunk.size()) {
            return {chunk.begin() + static_cast<std::ptrdiff_t>(at),
                    chunk.begin() + static_cast<std::ptrdiff_t>(at + size)};
        }
        std::vector<std::byte> bytes(size);
        readRun(source_, sector, size / kSectorSize, bytes, result_.outcome.unreadable);
        return bytes;
    }

    // Repaired with its update sequence before any field is read.
    void record(std::uint64_t sector, std::vector<std::byte> bytes, std::uint32_t size) {
        // Only NotARecord rejects the record; other verdicts still go on to parsing.
        if (applyUpdateSequence(bytes, "FILE") == FixupVerdict::NotARecord) {
            return;
        }
        const auto parsed = parseMftRecord(bytes);
        // Records that fail to parse, and extension records, are not listed.
        if (!parsed || parsed->isExtension()) {
            return;
        }
        FoundRecord found;
        // An unnumbered record gets number 0 here; `numbered` tells it apart from a real record 0.
        found.file = summarizeRecord(*parsed, parsed->recordNumber.value_or(0), sector, 0);
        found.numbered = parsed->recordNumber.has_value();
        found.recordBytes = size;
        // Records without a name to show are dropped.
        if (found.file.shownName() != nullptr) {
            result_.records.push_back(std::move(found));
        }
    }

    void index(std::uint64_t sector, std::vector<std::byte> bytes) {
        if (applyUpdateSequence(bytes, "INDX") == FixupVerdict::NotARecord) {
            return;
        }
        auto parsed = parseIndexRecord(bytes);
        if (!parsed || parsed->entries.entries.empty()) {
            return;
        }
        // The block's folder is taken from the parent reference of its first entry.
        const std::uint64_t directory =
            recordNumberOf(parsed->entries.entries.front().name.parentReference);
        // The file-system number stays 0 until one is assigned.
        result_.indexBlocks.push_back(
            {sector, directory, parsed->vcn, std::move(parsed->entries.entries), 0});
    }

    SectorSource& source_;
    RawNtfsScan& result_;
};

std::string sectorsText(std::uint64_t sector, std::uint64_t end) {
    return "Sectors  " + std::to_string(sector) + " of " + std::to_string(end);
}

}  // namespace

RawNtfsScan scanForNtfsStructures(SectorSource& source, std::uint64_t first, std::uint64_t end,
                                  EngineObserver& observer, std::stop_token stop) {
    RawNtfsScan result;
    // The counters are shown as zero before the first chunk arrives.
    observer.onText(TextField::DirectoriesFound, "0");
    observer.onText(TextField::BootSectorsFound, "0");
    observer.onText(TextField::ProgressLabel, sectorsText(0, end));
    RawScan scan(source, result);
    const ChunkedReadEnd ended = readInChunks(
        source, first, end, kRawScanChunkSectors, stop, result.outcome.unreadable,
        [&](std::uint64_t firstSector, std::span<const std::byte> bytes) {
            scan.chunk(firstSector, bytes);
            observer.onText(TextField::ProgressLabel, sectorsText(firstSector, end));
            observer.onText(TextField::DirectoriesFound, std::to_string(result.records.size()));
            observer.onText(TextField::BootSectorsFound, std::to_string(result.bootSectors.size()));
            // The percentage counts the sectors before this chunk, relative to the whole range.
            observer.onProgress(progressPercent(firstSector - first, end - first), fat::kCompleted);
            return true;
        });
    result.outcome.stopped = ended == ChunkedReadEnd::Stopped;
    // Boot sectors are not counted as found.
    result.outcome.found = result.records.size() + result.indexBlocks.size();
    return result;
}

}  // namespace qvx::ntfs
