// The wizard's step worker: what a step finds arrives in order and before its outcome, a stop
// request lets the step end with what it found, and a forgotten step is dropped at once,
// without waiting for it, while the next one runs.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>
#include <vector>

#include "wizard/step_worker.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

// Wakes the test's event loop, which waits for events while it waits for a step.
void wakeTheTest() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

// Holds a step until the test lets it go.
class Gate {
  public:
    void wait() {
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        wakeTheTest();
        changed_.wait(lock, [this] { return open_; });
    }
    bool reached() {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

// Handles the events posted so far, those of a step that has just ended included.
void handlePostedEvents() {
    bool handled = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { handled = true; }, Qt::QueuedConnection);
    test::processEventsUntil([&] { return handled; });
}

TEST(StepWorker, HandsItemsOverInOrderAndTheOutcomeLast) {
    StepWorker worker;
    std::vector<int> received;
    std::optional<int> outcome;
    bool runningAtTheEnd = true;
    QString progressText;
    QObject::connect(&worker, &StepWorker::progressChanged, [&](int percent, const QString& text) {
        progressText = QString::number(percent) + " " + text;
    });
    worker.start<int, int>(
        [](StepReports<int>& reports, std::stop_token) {
            for (int i = 0; i < 5000; ++i) {
                reports.found(i);
                reports.observer().onProgress(i / 50, "Completed ");
            }
            return 7;
        },
        [&](std::vector<int> batch) {
            EXPECT_FALSE(outcome) << "items after the outcome";
            received.insert(received.end(), batch.begin(), batch.end());
        },
        [&](int end) {
            outcome = end;
            runningAtTheEnd = worker.isRunning();
        });
    EXPECT_TRUE(worker.isRunning());
    test::processEventsUntil([&] { return outcome.has_value(); });

    std::vector<int> expected(5000);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(received, expected);
    EXPECT_EQ(outcome, 7);
    EXPECT_FALSE(runningAtTheEnd);
    EXPECT_EQ(progressText, "99 Completed ");
}

TEST(StepWorker, AStopRequestLetsTheStepEndWithWhatItFound) {
    StepWorker worker;
    Gate gate;
    std::vector<int> received;
    std::optional<bool> stopped;
    worker.start<int, bool>(
        [&gate](StepReports<int>& reports, std::stop_token stop) {
            reports.found(1);
            gate.wait();
            reports.found(2);
            return stop.stop_requested();
        },
        [&](std::vector<int> batch) {
            received.insert(received.end(), batch.begin(), batch.end());
        },
        [&](bool end) { stopped = end; });
    test::processEventsUntil([&] { return gate.reached(); });
    worker.requestStop();
    EXPECT_TRUE(worker.isRunning()) << "a stop request waits for the step to end";
    gate.open();
    test::processEventsUntil([&] { return stopped.has_value(); });
    EXPECT_TRUE(*stopped);
    EXPECT_EQ(received, (std::vector<int>{1, 2}));
}

TEST(StepWorker, AForgottenStepIsDroppedAtOnceWhileTheNextOneRuns) {
    StepWorker worker;
    Gate gate;
    std::atomic<bool> firstEnded{false};
    std::vector<int> received;
    std::vector<int> outcomes;
    const auto keep = [&](std::vector<int> batch) {
        received.insert(received.end(), batch.begin(), batch.end());
    };
    const auto end = [&](int outcome) { outcomes.push_back(outcome); };

    // The first step hangs (a read on a failing disk) until the test lets it go.
    worker.start<int, int>(
        [&](StepReports<int>& reports, std::stop_token) {
            gate.wait();
            reports.found(99);
            firstEnded = true;
            wakeTheTest();
            return 1;
        },
        keep, end);
    test::processEventsUntil([&] { return gate.reached(); });
    worker.forget();
    EXPECT_FALSE(worker.isRunning());

    worker.start<int, int>(
        [](StepReports<int>& reports, std::stop_token) {
            reports.found(20);
            return 2;
        },
        keep, end);
    test::processEventsUntil([&] { return !outcomes.empty(); });
    EXPECT_EQ(received, std::vector<int>{20});
    EXPECT_EQ(outcomes, std::vector<int>{2});

    // What the forgotten step says once it wakes up goes nowhere.
    gate.open();
    test::processEventsUntil([&] { return firstEnded.load(); });
    handlePostedEvents();
    EXPECT_EQ(received, std::vector<int>{20});
    EXPECT_EQ(outcomes, std::vector<int>{2});
}

}  // namespace
}  // namespace qvx
