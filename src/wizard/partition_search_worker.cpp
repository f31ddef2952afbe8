/*
 * Runs searchLostPartitions on its own std::jthread for each start() and posts every report back
 * through a queued call on this object. Each search takes a new number from current_. post()
 * delivers a report only while running_ is set and that number is still current, so stop() or a
 * later start() silences older threads without waiting for them. Threads flag ended when done, the
 * next start() joins those, and the destructor joins the rest.
 */
#include "wizard/partition_search_worker.h"

#include <QMetaObject>

#include <exception>
#include <utility>

#include "core/engine_observer.h"

namespace qvx {

// The search's progress, handed over to the window's thread.
class PartitionSearchWorker::Reports final : public EngineObserver {
  public:
    Reports(PartitionSearchWorker& worker, std::uint64_t search)
        : worker_(worker), search_(search) {}

    // The bar text is copied into a QString on the search thread, because the view need not
    // outlive this call.
    void onProgress(int percent, std::string_view barText) override {
        worker_.post(search_, [worker = &worker_, percent,
                               text = QString::fromUtf8(barText.data(),
                                                        static_cast<qsizetype>(barText.size()))] {
            emit worker->progressChanged(percent, text);
        });
    }

  private:
    PartitionSearchWorker& worker_;
    std::uint64_t search_;
};

PartitionSearchWorker::PartitionSearchWorker(QObject* parent) : QObject(parent) {}

PartitionSearchWorker::~PartitionSearchWorker() {
    stop();
    // Each thread is asked to stop and joined; the reports they post meanwhile go with the
    // object.
    threads_.clear();
}

void PartitionSearchWorker::start(PartitionSearchJob job) {
    stop();
    joinEndedThreads();
    // The new number makes every later report of older searches fail the check in post().
    const std::uint64_t search = ++current_;
    running_ = true;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([this, search, ended, job = std::move(job)](std::stop_token stop) mutable {
        Reports reports(*this, search);
        try {
            searchLostPartitions(*job.source, job.request, job.listed, reports, stop,
                                 [&](const PartitionEntry& entry) {
                                     post(search, [this, entry] { emit partitionFound(entry); });
                                 });
        } catch (const std::exception&) {
            // Out of memory for the read buffer: what was found stays; the search ends.
        }
        // Queued calls run in the order they were posted, so the window receives every found
        // partition before finished.
        post(search, [this] {
            running_ = false;
            emit finished();
        });
        // This is set last, so joinEndedThreads() erases, and thereby joins, only a thread that
        // has nothing left to run.
        ended->store(true);
    });
    threads_.push_back({std::move(thread), std::move(ended)});
}

void PartitionSearchWorker::stop() {
    for (auto& searchThread : threads_) {
        searchThread.thread.request_stop();
    }
    running_ = false;
}

void PartitionSearchWorker::post(std::uint64_t search, std::function<void()> report) {
    QMetaObject::invokeMethod(
        this,
        [this, search, report = std::move(report)] {
            // This check runs on the window's thread, where stop() and start() change the same
            // fields, so it needs no lock.
            if (running_ && search == current_) {
                report();
            }
        },
        Qt::QueuedConnection);
}

void PartitionSearchWorker::joinEndedThreads() {
    // Erasing a SearchThread destroys its jthread, which joins the thread; the ended flag ensures
    // that join does not block.
    std::erase_if(threads_,
                  [](const SearchThread& searchThread) { return searchThread.ended->load(); });
}

}  // namespace qvx
