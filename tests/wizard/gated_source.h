// Sectors from another source; reading at or after the gate waits while the gate is closed, so
// a test can act while a search is known to be in the middle of the disk. Tests wait for
// waiting() with test::processEventsUntil.
#pragma once

#include <QCoreApplication>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/sector_source.h"

namespace qvx::test {

class GatedSource final : public SectorSource {
  public:
    GatedSource(std::unique_ptr<SectorSource> inner, std::uint64_t gate)
        : inner_(std::move(inner)), gate_(gate) {}

    std::int32_t readSectors(std::uint64_t lba, std::uint32_t count,
                             std::span<std::byte> buffer) override {
        if (lba + count > gate_) {
            std::unique_lock lock(mutex_);
            ++waiting_;
            // A test waiting for this handles events meanwhile: give it one to wake up for.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
            changed_.wait(lock, [this] { return open_; });
            --waiting_;
        }
        return inner_->readSectors(lba, count, buffer);
    }
    std::uint64_t sectorCount() const override { return inner_->sectorCount(); }

    void open() { setOpen(true); }
    void close() { setOpen(false); }
    // Reads waiting at the gate now.
    int waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

  private:
    void setOpen(bool open) {
        std::lock_guard lock(mutex_);
        open_ = open;
        changed_.notify_all();
    }

    std::unique_ptr<SectorSource> inner_;
    std::uint64_t gate_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

}  // namespace qvx::test
