// The lost-partition search on a thread of its own, reporting to the window's thread.
//
// Each partition found, the progress and the end arrive as signals on the thread that owns
// the worker, in the order the search made them. The search works on its own copy of the
// disk's partition list, so the window's list is only ever changed on the window's thread,
// one whole partition at a time.
//
// Stop never waits: the search is asked to end at its next candidate and is forgotten at
// once, so a read that hangs on a failing disk cannot freeze the window. Whatever a forgotten
// search still reports is dropped; its thread is joined later (by the next start, or by the
// destructor, which waits for every search thread).
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/sector_source.h"
#include "partitions/disk_partition_table.h"
#include "partitions/lost_partition_search.h"

namespace qvx {

struct PartitionSearchJob {
    std::shared_ptr<SectorSource> source;
    PartitionSearchRequest request;
    // The partitions listed so far: found ones that match are not listed twice, and new ones
    // are numbered on from these.
    DiskPartitionTable listed;
};

class PartitionSearchWorker : public QObject {
    Q_OBJECT

  public:
    explicit PartitionSearchWorker(QObject* parent = nullptr);
    ~PartitionSearchWorker() override;

    // Starts a search; one still running is stopped first.
    void start(PartitionSearchJob job);
    // Asks the running search to end at its next candidate and forgets it: no signal of it
    // follows.
    void stop();
    // From start() until finished() or stop().
    bool isRunning() const { return running_; }

  signals:
    void partitionFound(const qvx::PartitionEntry& entry);
    void progressChanged(int percent, const QString& barText);
    // The search went through the whole disk, or the list is full.
    void finished();

  private:
    struct SearchThread {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    class Reports;

    // Runs `report` on the window's thread, unless its search was stopped meanwhile.
    void post(std::uint64_t search, std::function<void()> report);
    void joinEndedThreads();

    std::vector<SearchThread> threads_;
    std::uint64_t current_ = 0;  // the number of the search whose reports count
    bool running_ = false;
};

}  // namespace qvx
