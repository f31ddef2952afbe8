// The sectors of a search that could not be read: how many, where the first was, and the runs
// they form. Searches read on through bad sectors (they read as zeros), so this tally is how
// the user learns that some of the disk was not seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvx {

struct SectorRun {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::uint64_t end() const { return first + count; }
    bool operator==(const SectorRun&) const = default;
};

class UnreadableSectors {
  public:
    // Runs beyond this many are counted but not kept: a dying disk can fail every other
    // sector, and the tally must not grow with it.
    static constexpr std::size_t kMaxRunsKept = 64;

    // Notes `count` unreadable sectors from `first`. Runs that touch or overlap the last one
    // noted merge with it, so a search that reads in ascending order keeps one run per bad
    // stretch; a sector noted twice is counted once only when it falls in that last run.
    void add(std::uint64_t first, std::uint64_t count = 1);
    void merge(const UnreadableSectors& other);
    // The device stopped answering at `sector`: nothing from there on was read (and the
    // sectors the search did not reach are not counted). The lowest noted is kept.
    void noteStoppedAnswering(std::uint64_t sector);

    // True when every sector was read and the device answered to the end.
    bool empty() const { return count_ == 0 && !stoppedAt_; }
    std::uint64_t count() const { return count_; }
    std::optional<std::uint64_t> first() const;
    const std::vector<SectorRun>& runs() const { return runs_; }
    // Runs noted after kMaxRunsKept were reached (their sectors are in count()).
    std::uint64_t runsNotKept() const { return runsNotKept_; }
    std::optional<std::uint64_t> stoppedAnsweringAt() const { return stoppedAt_; }

  private:
    std::uint64_t count_ = 0;
    std::optional<std::uint64_t> lowest_;
    std::vector<SectorRun> runs_;
    std::uint64_t runsNotKept_ = 0;
    std::optional<std::uint64_t> stoppedAt_;
};

// "3 sectors could not be read (sectors 100 to 102); they were searched as zeros." for a
// summary line, followed by "The search ended early: the disk stopped answering at sector N."
// when it did; empty when every sector was read.
std::string unreadableSummary(const UnreadableSectors& unreadable);

}  // namespace qvx
