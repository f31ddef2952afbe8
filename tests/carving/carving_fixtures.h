// Small helpers for the carving tests: disks made of marked sectors, and a sink and an
// observer that record what a pass hands out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "carving/carved_picture.h"
#include "core/engine_observer.h"
#include "core/sector_source.h"

namespace qvx::test {

// A disk of `sectors` sectors. Every sector holds its own number in its last 8 bytes (so
// collected bytes show where they came from) and starts with 0x11 unless marked: a marked
// sector starts with the given bytes.
inline std::vector<std::byte> markedDisk(
    std::uint64_t sectors, const std::map<std::uint64_t, std::vector<std::uint8_t>>& marks) {
    std::vector<std::byte> disk(sectors * kSectorSize, std::byte{0x11});
    for (std::uint64_t s = 0; s < sectors; ++s) {
        for (std::size_t i = 0; i < 8; ++i) {
            disk[(s + 1) * kSectorSize - 8 + i] = static_cast<std::byte>(s >> (8 * i));
        }
    }
    for (const auto& [sector, bytes] : marks) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            disk[sector * kSectorSize + i] = static_cast<std::byte>(bytes[i]);
        }
    }
    return disk;
}

class RecordingSink final : public PictureSink {
  public:
    void AddThumbnail(FinishedPicture picture) override { pictures.push_back(std::move(picture)); }
    std::vector<FinishedPicture> pictures;
};

class RecordingObserver final : public EngineObserver {
  public:
    void onText(TextField field, std::string_view text) override {
        texts.emplace_back(field, std::string(text));
    }
    void onProgress(int percent, std::string_view barText) override {
        progress.emplace_back(percent, std::string(barText));
    }
    std::vector<std::pair<TextField, std::string>> texts;
    std::vector<std::pair<int, std::string>> progress;
};

}  // namespace qvx::test
