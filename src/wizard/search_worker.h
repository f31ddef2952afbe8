// The picture search on a thread of its own, reporting to the window thread.
//
// The worker drives the carving engine over the chosen disk and hands its reports over as
// Qt signals on the thread that owns the worker (the window's thread). Reports are gathered
// and handed over at most every kReportInterval: the latest texts and progress, and every
// picture found since the last hand-over as one batch, so a fast search of many small
// pictures never floods the window. Nothing the search does waits for the window.
//
// Stop is a request: the engine checks it between reading windows and ends within one
// window; the pictures already found are still handed over, then finished() comes.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "carving/carving_pass.h"
#include "carving/signature_table.h"
#include "controls/thumbnail_model.h"
#include "core/engine_observer.h"
#include "core/sector_source.h"

class QTimer;

namespace qvx {

struct SearchRequest {
    std::shared_ptr<SectorSource> source;  // the chosen disk, read through the sector reader
    SectorRange range;
    // Both tables are read by the search thread while it runs; the caller leaves them
    // untouched until finished() (the window loads them only before a search starts).
    const SignatureTable* general = nullptr;
    const SignatureTable* thorough = nullptr;  // null: the General pass only
    unsigned decodeThreads = 0;                // 0: one per core
};

class SearchWorker : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kReportInterval{50};

    explicit SearchWorker(QObject* parent = nullptr);
    // Stops a running search and waits for its thread (a fraction of a second).
    ~SearchWorker() override;

    // Starts a search; a search still running is stopped and waited for first.
    void start(SearchRequest request);
    void requestStop();
    // Stops a running search and waits for its thread; finished() is not emitted for it.
    void stopAndWait();
    // From start() until finished() has been emitted.
    bool isRunning() const { return running_; }

  signals:
    void textChanged(qvx::TextField field, const QString& text);
    void progressChanged(int percent, const QString& barText);
    void picturesFound(std::vector<qvx::ThumbnailItem> items);
    // After the last picturesFound() of the search. stopped: the user's Stop ended it early.
    void finished(bool stopped);

  private:
    class Reports;

    static void run(std::stop_token stop, const SearchRequest& request, Reports& reports);
    void scheduleHandOver();
    void handOver();
    void join();

    std::shared_ptr<Reports> reports_;
    QTimer* handOverTimer_;
    std::chrono::steady_clock::time_point lastHandOver_{};
    std::jthread thread_;
    bool running_ = false;
};

}  // namespace qvx

Q_DECLARE_METATYPE(std::vector<qvx::ThumbnailItem>)
