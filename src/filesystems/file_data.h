// A found file's bytes: a plan of where they lie (made from its FileDataLocator by the file
// system's own planner), and the one copy of a plan's bytes to a writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

#include "core/bytes.h"
#include "core/error.h"
#include "core/output_folder.h"
#include "core/sector_source.h"
#include "core/unreadable_sectors.h"

namespace qvx {

// A run of sectors holding file bytes in order, or a run that reads as zeros (sparse).
struct DataExtent {
    std::uint64_t sector = 0;
    std::uint64_t sectorCount = 0;
    bool zeros = false;
};

struct FileDataPlan {
    std::uint64_t size = 0;              // bytes of the file
    std::vector<DataExtent> extents;     // together at least `size` bytes
    std::vector<std::byte> inlineBytes;  // the bytes themselves (NTFS resident data)
    // Some bytes were gathered over free clusters by guess, not read from a chain: the file
    // is "possibly fragmented" and may hold foreign bytes.
    bool gathered = false;
};

struct FileCopyReport {
    std::uint64_t bytes = 0;  // bytes handed to the writer
    bool stopped = false;
    UnreadableSectors unreadable;  // sectors of the file that read as zeros
};

// Hands the plan's bytes, in order and `size` in all, to `write` in pieces of at most
// `pieceBytes`. A writer failure ends the copy with that error; a stop ends it early (the
// report says so).
using ByteWriter = std::function<Status(ByteSpan)>;
Status copyFileData(SectorSource& source, const FileDataPlan& plan, const ByteWriter& write,
                    const std::stop_token& stop, FileCopyReport& report,
                    std::size_t pieceBytes = 1 << 20);

// As copyFileData, into `file`: its runs of sectors are copied straight into the file
// (copySectorsToFile: in the kernel where the source allows it), the rest written. `progress`
// hears the length of each piece in the file.
Status copyFileDataInto(SectorSource& source, const FileDataPlan& plan, OutputFile& file,
                        const std::function<void(std::uint64_t)>& progress,
                        const std::stop_token& stop, FileCopyReport& report,
                        std::size_t pieceBytes = 1 << 20);

}  // namespace qvx
