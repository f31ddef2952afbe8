#include "wizard/step_worker.h"

#include <QMetaObject>
#include <QTimer>

namespace qvx {

namespace step_worker_detail {

Reports::Texts Reports::takeTexts() {
    std::lock_guard lock(mutex_);
    handOverAsked_ = false;
    return std::exchange(pending_, Texts{});
}

bool Reports::ended() {
    std::lock_guard lock(mutex_);
    return ended_;
}

}  // namespace step_worker_detail

StepWorker::StepWorker(QObject* parent) : QObject(parent), handOverTimer_(new QTimer(this)) {
    qRegisterMetaType<qvx::TextField>("qvx::TextField");
    handOverTimer_->setSingleShot(true);
    connect(handOverTimer_, &QTimer::timeout, this, &StepWorker::handOver);
}

StepWorker::~StepWorker() {
    forget();
    // Each thread is asked to stop and joined; what they post meanwhile goes with the object.
    threads_.clear();
}

void StepWorker::requestStop() {
    if (running_ && !threads_.empty()) {
        threads_.back().thread.request_stop();
    }
}

void StepWorker::forget() {
    for (auto& stepThread : threads_) {
        stepThread.thread.request_stop();
    }
    ++generation_;
    reports_.reset();
    handOverTimer_->stop();
    running_ = false;
}

void StepWorker::stopAndWait() {
    forget();
    threads_.clear();
}

void StepWorker::joinEndedThreads() {
    std::erase_if(threads_, [](const StepThread& stepThread) { return stepThread.ended->load(); });
}

void StepWorker::askForHandOver(std::uint64_t generation) {
    QMetaObject::invokeMethod(
        this, [this, generation] { scheduleHandOver(generation); }, Qt::QueuedConnection);
}

void StepWorker::scheduleHandOver(std::uint64_t generation) {
    if (generation != generation_ || !reports_) {
        return;  // a forgotten step
    }
    const auto sinceLast = std::chrono::steady_clock::now() - lastHandOver_;
    // The step has ended: what is left goes over at once, not after the report interval.
    if (sinceLast >= kReportInterval || reports_->ended()) {
        handOver();
    } else if (!handOverTimer_->isActive()) {
        handOverTimer_->start(
            std::chrono::duration_cast<std::chrono::milliseconds>(kReportInterval - sinceLast));
    }
}

void StepWorker::handOver() {
    handOverTimer_->stop();
    lastHandOver_ = std::chrono::steady_clock::now();
    if (!reports_) {
        return;
    }
    // A receiver may start the next step or forget this one: keep what is handed over alive
    // and stop at a change of generation.
    const auto reports = reports_;
    const std::uint64_t generation = generation_;
    auto taken = reports->takeTexts();
    for (const auto& [field, text] : taken.texts) {
        emit textChanged(field, QString::fromStdString(text));
    }
    if (taken.progress) {
        emit progressChanged(taken.progress->first, QString::fromStdString(taken.progress->second));
    }
    if (generation != generation_) {
        return;
    }
    // The outcome comes last, and the step no longer counts as running when it is received.
    reports->deliverItemsAndOutcome([this, generation] {
        if (generation == generation_) {
            running_ = false;
            reports_.reset();
        }
    });
}

}  // namespace qvx
