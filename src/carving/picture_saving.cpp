#include "carving/picture_saving.h"

#include <algorithm>
#include <memory>
#include <span>

#include <fmt/format.h>

#include "core/engine_step.h"

namespace qvx {

namespace {

// Small enough to stay in the processor's cache between the read and the write.
constexpr std::uint32_t kPieceSectors = 512;

}  // namespace

Result<SavedFile> savePicture(const OutputFolder& folder, const FinishedPicture& picture,
                              std::size_t length, SectorSource* source) {
    if (picture.bytes.size() >= length) {
        return folder.writeFile(picture.name, ByteSpan(picture.bytes.data(), length));
    }
    if (source == nullptr || !picture.bytes.empty()) {
        return Error{ErrorCode::ReadFailed,
                     fmt::format("the bytes of {} could not be read", picture.name),
                     {}};
    }
    auto file = folder.create(picture.name);
    if (!file) {
        return file.error();
    }
    // Filled by the reads only; never cleared.
    thread_local const std::unique_ptr<std::byte[]> piece =
        std::make_unique_for_overwrite<std::byte[]>(std::size_t{kPieceSectors} * kSectorSize);
    UnreadableSectors again;  // the pass counted them
    for (std::size_t done = 0; done < length;) {
        const std::size_t bytes = std::min<std::size_t>(length - done, kPieceSectors * kSectorSize);
        const auto sectors = static_cast<std::uint32_t>((bytes + kSectorSize - 1) / kSectorSize);
        const std::span<std::byte> into(piece.get(), std::size_t{sectors} * kSectorSize);
        readRun(*source, picture.firstSector + done / kSectorSize, sectors, into, again);
        if (auto written = file->write(ByteSpan(piece.get(), bytes)); !written) {
            return written.error();
        }
        done += bytes;
    }
    return file->commit();
}

}  // namespace qvx
