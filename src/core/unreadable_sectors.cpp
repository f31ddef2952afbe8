#include "core/unreadable_sectors.h"

#include <algorithm>

#include <fmt/format.h>

namespace qvx {

void UnreadableSectors::add(std::uint64_t first, std::uint64_t count) {
    if (count == 0) {
        return;
    }
    lowest_ = lowest_ ? std::min(*lowest_, first) : first;
    if (!runs_.empty()) {
        SectorRun& last = runs_.back();
        if (first <= last.end() && first >= last.first) {
            const std::uint64_t end = std::max(last.end(), first + count);
            count_ += end - last.end();
            last.count = end - last.first;
            return;
        }
    }
    count_ += count;
    if (runs_.size() < kMaxRunsKept) {
        runs_.push_back({first, count});
    } else {
        ++runsNotKept_;
    }
}

void UnreadableSectors::merge(const UnreadableSectors& other) {
    for (const SectorRun& run : other.runs_) {
        add(run.first, run.count);
    }
    // Sectors of runs the other tally did not keep still count.
    std::uint64_t kept = 0;
    for (const SectorRun& run : other.runs_) {
        kept += run.count;
    }
    count_ += other.count_ - kept;
    runsNotKept_ += other.runsNotKept_;
    if (other.lowest_) {
        lowest_ = lowest_ ? std::min(*lowest_, *other.lowest_) : other.lowest_;
    }
    if (other.stoppedAt_) {
        noteStoppedAnswering(*other.stoppedAt_);
    }
}

void UnreadableSectors::noteStoppedAnswering(std::uint64_t sector) {
    stoppedAt_ = stoppedAt_ ? std::min(*stoppedAt_, sector) : sector;
}

std::optional<std::uint64_t> UnreadableSectors::first() const {
    return lowest_;
}

namespace {

std::string badSectorsSentence(const UnreadableSectors& unreadable) {
    const std::uint64_t n = unreadable.count();
    if (n == 0) {
        return {};
    }
    const std::uint64_t first = unreadable.first().value_or(0);
    std::string where;
    if (unreadable.runs().size() == 1 && unreadable.runsNotKept() == 0) {
        const SectorRun& run = unreadable.runs().front();
        where = run.count == 1 ? fmt::format("sector {}", run.first)
                               : fmt::format("sectors {} to {}", run.first, run.end() - 1);
    } else {
        where = fmt::format("the first at sector {}", first);
    }
    return fmt::format("{} {} could not be read ({}); {} searched as zeros.", n,
                       n == 1 ? "sector" : "sectors", where, n == 1 ? "it was" : "they were");
}

}  // namespace

std::string unreadableSummary(const UnreadableSectors& unreadable) {
    std::string summary = badSectorsSentence(unreadable);
    if (const auto stopped = unreadable.stoppedAnsweringAt()) {
        summary += fmt::format("{}The search ended early: the disk stopped answering at sector {}.",
                               summary.empty() ? "" : " ", *stopped);
    }
    return summary;
}

}  // namespace qvx
