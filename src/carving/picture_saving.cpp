#include "carving/picture_saving.h"

#include <memory>

#include <fmt/format.h>

#include "core/sector_copy.h"

namespace qvx {

namespace {

// Small enough to stay in the processor's cache between the read and the write, where the
// kernel cannot copy.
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
    if (auto copied =
            copySectorsToFile(*source, picture.firstSector, length, *file,
                              {piece.get(), std::size_t{kPieceSectors} * kSectorSize}, again);
        !copied) {
        return copied.error();
    }
    return file->commit();
}

}  // namespace qvx
