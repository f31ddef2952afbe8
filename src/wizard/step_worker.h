// Runs one engine step at a time on a thread of its own and hands what it reports over to the
// thread that owns the worker (the window's thread).
//
// Reports are gathered and handed over at most every kReportInterval: the latest texts and
// progress, and every item found since the last hand-over as one typed batch, so a fast step
// that finds thousands of small things never floods the window. Nothing the step does waits
// for the window.
//
// Every start is a new generation. Ending a step comes in two strengths:
// - requestStop(): the step is asked to end at its next check; what it found so far is still
//   handed over, then its outcome.
// - forget(): the step is asked to end and is forgotten at once: nothing of it is handed over
//   any more, and nobody waits for it (a read that hangs on a failing disk cannot freeze the
//   window). Its thread is joined later, by the next start or by the destructor.
//
// The step gets its request by value: a forgotten step may outlive everything the window had.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/engine_observer.h"
#include "core/engine_step.h"
#include "core/error.h"

class QTimer;

namespace qvx {

namespace step_worker_detail {

// What a step has to say and the window has not yet heard. The step's thread adds, the
// window's thread takes; an add that finds nothing waiting asks the window for one hand-over.
class Reports : public EngineObserver {
  public:
    struct Texts {
        std::map<TextField, std::string> texts;
        std::optional<std::pair<int, std::string>> progress;
    };

    explicit Reports(std::function<void()> askForHandOver)
        : askForHandOver_(std::move(askForHandOver)) {}

    void onText(TextField field, std::string_view text) override {
        add([&] { pending_.texts[field] = std::string(text); });
    }
    void onProgress(int percent, std::string_view barText) override {
        add([&] { pending_.progress.emplace(percent, std::string(barText)); });
    }

    // On the window's thread: the texts and progress waiting, and (through the typed side)
    // the items, then the outcome, with `beforeOutcome` called just before it.
    Texts takeTexts();
    virtual void deliverItemsAndOutcome(const std::function<void()>& beforeOutcome) = 0;
    bool ended();

  protected:
    template <typename Change>
    void add(Change change) {
        bool ask = false;
        {
            std::lock_guard lock(mutex_);
            change();
            ask = !std::exchange(handOverAsked_, true);
        }
        if (ask) {
            askForHandOver_();
        }
    }

    std::mutex mutex_;
    bool ended_ = false;  // under mutex_

  private:
    std::function<void()> askForHandOver_;
    Texts pending_;
    bool handOverAsked_ = false;
};

template <typename Item, typename Outcome>
class TypedReports final : public Reports {
  public:
    TypedReports(std::function<void()> askForHandOver,
                 std::function<void(std::vector<Item>)> onItems, std::function<void(Outcome)> onEnd)
        : Reports(std::move(askForHandOver)),
          onItems_(std::move(onItems)),
          onEnd_(std::move(onEnd)) {}

    void found(Item item) {
        add([&] { items_.push_back(std::move(item)); });
    }
    void end(Outcome outcome) {
        add([&] {
            outcome_.emplace(std::move(outcome));
            ended_ = true;
        });
    }

    void deliverItemsAndOutcome(const std::function<void()>& beforeOutcome) override {
        std::vector<Item> items;
        std::optional<Outcome> outcome;
        {
            std::lock_guard lock(mutex_);
            items = std::exchange(items_, {});
            outcome = std::exchange(outcome_, std::nullopt);
        }
        if (!items.empty() && onItems_) {
            onItems_(std::move(items));
        }
        if (outcome) {
            beforeOutcome();
            if (onEnd_) {
                onEnd_(std::move(*outcome));
            }
        }
    }

  private:
    std::function<void(std::vector<Item>)> onItems_;
    std::function<void(Outcome)> onEnd_;
    std::vector<Item> items_;         // under mutex_
    std::optional<Outcome> outcome_;  // under mutex_
};

}  // namespace step_worker_detail

// What a step running on the worker reports through: the sink of the items it finds, in order,
// and the observer of its texts and progress.
template <typename Item>
class StepReports : public FoundSink<Item> {
  public:
    virtual EngineObserver& observer() = 0;
};

class StepWorker : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kReportInterval{50};

    // A step: runs on the worker's thread and returns its outcome; `stop` asks it to end.
    template <typename Item, typename Outcome>
    using Step = std::function<Outcome(StepReports<Item>& reports, std::stop_token stop)>;

    explicit StepWorker(QObject* parent = nullptr);
    // Forgets the running step and waits for every thread the worker started.
    ~StepWorker() override;

    // Runs `step` on a new thread; a step still running is forgotten first. On this object's
    // thread, batches of found items go to `onItems` and, after the last batch, the outcome
    // to `onEnd` (then the step no longer runs).
    template <typename Item, typename Outcome>
    void start(Step<Item, Outcome> step, std::function<void(std::vector<Item>)> onItems,
               std::function<void(Outcome)> onEnd) {
        forget();
        joinEndedThreads();
        using Typed = step_worker_detail::TypedReports<Item, Outcome>;
        const std::uint64_t generation = ++generation_;
        auto reports = std::make_shared<Typed>([this, generation] { askForHandOver(generation); },
                                               std::move(onItems), std::move(onEnd));
        reports_ = reports;
        running_ = true;
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::jthread thread([reports, ended, step = std::move(step)](std::stop_token stop) {
            ThreadReports<Item, Outcome> through(*reports);
            reports->end(runGuarded(step, through, stop));
            ended->store(true);
        });
        threads_.push_back({std::move(thread), std::move(ended)});
    }

    void requestStop();
    void forget();
    // Forgets the running step and waits for its thread (for owners that are going away and
    // lent the step something).
    void stopAndWait();
    // From start() until the outcome was handed over, or until forget().
    bool isRunning() const { return running_; }

  signals:
    void textChanged(qvx::TextField field, const QString& text);
    void progressChanged(int percent, const QString& barText);

  private:
    template <typename Item, typename Outcome>
    class ThreadReports final : public StepReports<Item> {
      public:
        explicit ThreadReports(step_worker_detail::TypedReports<Item, Outcome>& reports)
            : reports_(reports) {}
        EngineObserver& observer() override { return reports_; }
        void found(Item item) override { reports_.found(std::move(item)); }

      private:
        step_worker_detail::TypedReports<Item, Outcome>& reports_;
    };

    // A step that throws (out of memory keeping what it found) ends with what it handed over
    // kept and, for an outcome that can hold an error, the error; else a default outcome.
    template <typename Item, typename Outcome>
    static Outcome runGuarded(const Step<Item, Outcome>& step, StepReports<Item>& reports,
                              std::stop_token stop) {
        try {
            return step(reports, stop);
        } catch (const std::exception& failure) {
            if constexpr (std::is_constructible_v<Outcome, Error>) {
                return Outcome(Error{ErrorCode::Io, failure.what(), {}});
            } else {
                return Outcome{};
            }
        }
    }

    struct StepThread {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    // From any thread.
    void askForHandOver(std::uint64_t generation);
    void scheduleHandOver(std::uint64_t generation);
    void handOver();
    void joinEndedThreads();

    std::vector<StepThread> threads_;
    std::shared_ptr<step_worker_detail::Reports> reports_;  // the current step's
    std::uint64_t generation_ = 0;                          // the current step's number
    QTimer* handOverTimer_;
    std::chrono::steady_clock::time_point lastHandOver_{};
    bool running_ = false;
};

}  // namespace qvx
