// What the search keeps of one file or folder of the MFT: its names, dates and data streams,
// gathered from its base record and from the extension records its attribute list names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "filesystems/file_data_locator.h"
#include "filesystems/found_entry.h"
#include "filesystems/ntfs/attribute_list.h"
#include "filesystems/ntfs/data_runs.h"
#include "filesystems/ntfs/file_name.h"
#include "filesystems/ntfs/mft_record.h"

namespace qvx::ntfs {

// One $DATA stream, possibly spread over several records (one piece per record, each holding
// the runs from its lowest cluster of the stream).
class DataStream {
  public:
    explicit DataStream(std::string name) : name_(std::move(name)) {}

    void add(const Attribute& attribute, std::uint64_t volumeClusters);

    const std::string& name() const { return name_; }
    std::uint64_t size() const { return size_; }
    // A piece is missing, overlaps another, or its runs were damaged.
    bool damaged() const;
    // The stream's bytes on the volume: its resident value or its runs in order, a missing
    // piece standing as a sparse run.
    FileDataLocator locator() const;

  private:
    struct Piece {
        std::uint64_t lowestVcn = 0;
        DataRunList runs;
    };

    std::string name_;
    std::uint64_t size_ = 0;
    std::uint64_t initializedSize_ = 0;
    std::uint32_t compressionUnitClusters_ = 0;
    bool encrypted_ = false;
    bool sawFirstPiece_ = false;
    std::optional<std::vector<std::byte>> resident_;
    std::vector<Piece> pieces_;
    bool damaged_ = false;
};

struct NtfsFile {
    std::uint64_t recordNumber = 0;
    std::uint64_t sector = 0;  // of its base record
    std::uint16_t sequence = 0;
    bool inUse = false;
    bool directory = false;
    bool damaged = false;
    std::vector<FileName> names;
    std::optional<StandardInformation> info;
    std::vector<DataStream> streams;  // $DATA streams in the order met; "" is the file's data
    // The $ATTRIBUTE_LIST, when the file has one: resident entries, or the list's own runs.
    std::vector<AttributeListEntry> listEntries;
    std::optional<NtfsRunsData> listRuns;
    // Folders: the first cluster of the $I30 index allocation, when the index has one.
    std::optional<std::uint64_t> indexFirstCluster;

    // Takes names, dates and data streams from `record` (the base or one of its extensions).
    void addAttributes(const MftRecord& record, std::uint64_t volumeClusters);
    // The name to show: Win32, then Win32 and DOS, then POSIX, then DOS.
    const FileName* shownName() const;
    const DataStream* stream(std::string_view name) const;
    // Last-write time: $STANDARD_INFORMATION's, else the shown name's.
    std::uint64_t modified() const;
};

// The folder or file row of `file` under `name` (its parent left for the caller to check): a
// file's row carries its unnamed data stream.
FoundEntry entryRow(const NtfsFile& file, const FileName& name);

// MFT records below this number are the file system's own; their named streams ($BadClus's
// volume-sized $Bad, $Secure's $SDS) are not listed as files.
inline constexpr std::uint64_t kFirstUserRecord = 16;

// Alternate data streams are listed beside their file as "name:stream" rows, appended to
// `rows`.
void addNamedStreams(const NtfsFile& file, const FoundEntry& base, std::vector<FoundEntry>& rows);

NtfsFile summarizeRecord(const MftRecord& record, std::uint64_t recordNumber, std::uint64_t sector,
                         std::uint64_t volumeClusters);

}  // namespace qvx::ntfs
