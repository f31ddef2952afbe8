/*
 * Walks the candidate sectors in ascending order and groups nearby ones into runs. It reads each
 * run with one request into a reused buffer and tests every candidate sector in it for a FAT16,
 * FAT32 or NTFS boot sector. A recognised sector that fits the disk, and is neither a listed start
 * nor a listed volume's backup, is appended to the table and passed to the sink. The search ends
 * on stop, a full table, a disk that stopped answering, or no more candidates.
 */
#include "partitions/lost_partition_search.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "partitions/boot_sector_signs.h"
#include "partitions/partition_texts.h"
#include "partitions/search_candidates.h"

namespace qvx {

namespace {

// Candidates that lie close together, read with one request.
struct CandidateRun {
    std::uint64_t firstSector = 0;
    std::uint32_t sectorCount = 0;
    std::vector<SearchCandidate> candidates;
};

// Takes the next candidate and adds the ones after it while each lies at most
// kSearchReadGapSectors past the previous one and the run spans at most kMaxSearchRunSectors. It
// returns false when no candidate is left. With candidates at 63, 64 and 126, the run ends after
// 64, since 126 is 62 past it.
bool nextRun(SearchCandidates& candidates, CandidateRun& run) {
    run.candidates.clear();
    const auto first = candidates.next();
    if (!first) {
        return false;
    }
    run.candidates.push_back(*first);
    // Peeking leaves a candidate that would break the run for the next call.
    while (const auto& following = candidates.peek()) {
        const std::uint64_t gap = following->sector - run.candidates.back().sector;
        const std::uint64_t length = following->sector - first->sector + 1;
        if (gap > kSearchReadGapSectors || length > kMaxSearchRunSectors) {
            break;
        }
        run.candidates.push_back(*candidates.next());
    }
    run.firstSector = first->sector;
    // The span is at most kMaxSearchRunSectors, which the loop above enforces, so it fits 32 bits.
    run.sectorCount = static_cast<std::uint32_t>(run.candidates.back().sector - first->sector + 1);
    return true;
}

class PartitionSearch {
  public:
    PartitionSearch(SectorSource& source, const PartitionSearchRequest& request,
                    DiskPartitionTable& table, FoundSink<PartitionEntry>& sink,
                    EngineObserver& observer)
        : source_(source), table_(table), sink_(sink), observer_(observer) {
        diskSectors_ = source.sectorCount();
        const ChsGeometry geometry = searchGeometry(request.geometry, diskSectors_);
        // With the disk's size unknown (0), the search ends at the geometry's capacity instead.
        endSector_ = diskSectors_ != 0 ? diskSectors_ : geometry.capacity();
        candidates_.emplace(geometry, endSector_, request.deep);
    }

    PartitionSearchOutcome run(const std::stop_token& stop) {
        CandidateRun run;
        reportProgress(0);
        if (const auto gone = source_.stoppedAnsweringAt()) {
            // The table reading already found the disk gone: say so, even when no candidate
            // would have been read.
            outcome_.unreadable.noteStoppedAnswering(*gone);
            return outcome_;
        }
        // The stop token is checked once per run, before that run is read.
        while (!table_.full() && nextRun(*candidates_, run)) {
            if (stop.stop_requested()) {
                outcome_.stopped = true;
                return outcome_;
            }
            readCandidates(run);
            if (outcome_.unreadable.stoppedAnsweringAt()) {
                return outcome_;  // nothing more can be read
            }
            testRun(run);
            // Progress counts the sectors up to the end of the run just tested.
            reportProgress(run.firstSector + run.sectorCount);
        }
        // A full table ends the search early, so 100 percent is reported here only when the
        // candidates ran out.
        outcome_.tableFull = table_.full();
        if (!outcome_.tableFull) {
            reportProgress(endSector_);
        }
        return outcome_;
    }

  private:
    void readCandidates(const CandidateRun& run) {
        // The buffer only grows, so it is reused across runs.
        const std::size_t bytes = std::size_t{run.sectorCount} * kSectorSize;
        if (buffer_.size() < bytes) {
            buffer_.resize(bytes);
        }
        // A sector that cannot be read keeps these zeros and is ignored.
        std::fill_n(buffer_.begin(), bytes, std::byte{0});
        readRun(source_, run.firstSector, run.sectorCount, {buffer_.data(), bytes},
                outcome_.unreadable);
        // One request is counted per run, whatever its length.
        ++outcome_.readRequests;
    }

    void testRun(const CandidateRun& run) {
        for (const SearchCandidate& candidate : run.candidates) {
            // This is checked for each candidate, because an append can fill the table in the
            // middle of a run.
            if (table_.full()) {
                return;
            }
            ++outcome_.candidatesTested;
            // In a run from sector 63, the candidate at 70 begins (70 - 63) x kSectorSize bytes
            // into the buffer.
            const ByteSpan sector(
                buffer_.data() + (candidate.sector - run.firstSector) * kSectorSize, kSectorSize);
            const auto found = recogniseBootSector(sector);
            if (!found || !fitsTheDisk(candidate.sector, found->sectorCount)) {
                continue;
            }
            const std::uint64_t end = saturatingEnd(candidate.sector, found->sectorCount);
            // A sector that starts a listed partition, or lies inside a listed one of the same
            // file system and length (its backup boot sector), is not a new partition.
            if (table_.listsStart(candidate.sector) ||
                table_.holdsBackupAt(found->fileSystem, candidate.sector, found->sectorCount)) {
                continue;
            }
            // The table's fullness was checked at the top of this candidate's test.
            table_.append(found->fileSystem, candidate.sector, end, candidate.rule);
            ++outcome_.found;
            // The sink gets the entry as stored in the table, right after the append.
            sink_.found(table_.entries().back());
        }
    }

    // A boot sector that claims no sectors, or more than the disk holds behind it, is debris
    // (a stray copy, a half-overwritten sector), not a partition to offer. A disk of unknown
    // size bounds nothing.
    bool fitsTheDisk(std::uint64_t start, std::uint64_t sectorCount) const {
        if (sectorCount == 0) {
            return false;
        }
        // On a 1000-sector disk, a boot sector at 900 may claim at most 100 sectors.
        return diskSectors_ == 0 || sectorCount <= diskSectors_ - start;
    }

    void reportProgress(std::uint64_t sectorsDone) {
        // An empty range counts as done, and sectorsDone is clamped so the share stays at most 1.
        const long double share =
            endSector_ == 0 ? 1.0L
                            : static_cast<long double>(std::min(sectorsDone, endSector_)) /
                                  static_cast<long double>(endSector_);
        // Truncates, so 99.9 percent shows as 99 until the end is reported.
        const int percent = static_cast<int>(share * 100.0L);
        // Only changes reach the observer; lastPercent_ starts at -1, so the first 0 is reported.
        if (percent != lastPercent_) {
            lastPercent_ = percent;
            observer_.onProgress(percent, kCompletedBarText);
        }
    }

    SectorSource& source_;
    DiskPartitionTable& table_;
    FoundSink<PartitionEntry>& sink_;
    EngineObserver& observer_;
    std::uint64_t diskSectors_ = 0;
    std::uint64_t endSector_ = 0;
    std::optional<SearchCandidates> candidates_;
    std::vector<std::byte> buffer_;
    PartitionSearchOutcome outcome_;
    int lastPercent_ = -1;
};

}  // namespace

PartitionSearchOutcome searchLostPartitions(SectorSource& source,
                                            const PartitionSearchRequest& request,
                                            DiskPartitionTable& table,
                                            FoundSink<PartitionEntry>& sink,
                                            EngineObserver& observer, std::stop_token stop) {
    // The handle from hold() is kept until the search returns.
    const std::shared_ptr<void> held = source.hold();
    return PartitionSearch(source, request, table, sink, observer).run(stop);
}

PartitionSearchOutcome searchLostPartitions(SectorSource& source,
                                            const PartitionSearchRequest& request,
                                            DiskPartitionTable& table, EngineObserver& observer,
                                            std::stop_token stop,
                                            const FoundPartitionCallback& onFound) {
    // Adapts the optional callback to a sink; with an empty callback, found partitions are still
    // appended but reported to nobody.
    FoundCallback<PartitionEntry> sink([&onFound](const PartitionEntry& entry) {
        if (onFound) {
            onFound(entry);
        }
    });
    return searchLostPartitions(source, request, table, sink, observer, std::move(stop));
}

}  // namespace qvx
