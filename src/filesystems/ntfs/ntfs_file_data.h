// The bytes of a found NTFS stream, in order: resident data from the record, non-resident data
// along its runs (sparse runs and bytes past the initialized size as zeros), LZNT1-compressed
// units decompressed. Encrypted streams are refused: their bytes would be noise.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>

#include "core/bytes.h"
#include "core/error.h"
#include "core/sector_source.h"
#include "core/unreadable_sectors.h"
#include "filesystems/file_data_locator.h"
#include "filesystems/volume_parameters.h"

namespace qvx::ntfs {

// Receives the stream's bytes piece by piece; returns false to end the reading.
using DataConsumer = std::function<bool(ByteSpan)>;

struct NtfsDataRead {
    std::uint64_t bytes = 0;    // handed to the consumer
    bool complete = false;      // every byte of the stream was handed over
    bool damagedUnits = false;  // a compressed unit did not decompress whole
    UnreadableSectors unreadable;
};

// Bytes handed to the consumer per call (1 MiB, or one compression unit).
inline constexpr std::uint64_t kDataPieceBytes = 1u << 20;

Result<NtfsDataRead> readNtfsData(SectorSource& source, const VolumeParameters& volume,
                                  const FileDataLocator& data, const DataConsumer& consume,
                                  std::stop_token stop = {});

}  // namespace qvx::ntfs
