/*
 * Reads every record of an NTFS volume's MFT and turns the records into folder and file rows.
 * scanMft finds the MFT, then drives a Scan through three passes that must run in order.
 * readRecords parses each record: base records become NtfsFile entries in files_, with index_
 * mapping record number to position, and extension records are copied as bytes into extensions_.
 * resolveAttributeLists then merges each extension's attributes into its base file; it needs every
 * record read first, because an extension may lie after its base. makeRows last emits the rows and
 * checks each parent through index_.
 */
#include "filesystems/ntfs/mft_scan.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>

#include "filesystems/fat/fat_texts.h"
#include "filesystems/ntfs/mft_layout.h"
#include "filesystems/ntfs/mft_record.h"
#include "filesystems/ntfs/ntfs_file.h"
#include "filesystems/ntfs/stream_reader.h"
#include "filesystems/ntfs/update_sequence.h"

namespace qvx::ntfs {

namespace {

// An attribute list of more than 1 MiB is not believed.
constexpr std::uint64_t kLargestAttributeList = 1u << 20;

// Whole percent of done over total, capped at 100; a zero total counts as finished. For example,
// done 250 of total 1000 gives 25.
int percentOf(std::uint64_t done, std::uint64_t total) {
    return total == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total));
}

std::string sectorsText(std::uint64_t done, std::uint64_t total) {
    return "Sectors  " + std::to_string(done) + " of " + std::to_string(total);
}

class Scan {
  public:
    Scan(SectorSource& source, const VolumeParameters& volume, const MftLayout& layout,
         MftScan& result)
        : source_(source), volume_(volume), layout_(layout), result_(result) {}

    void readRecords(EngineObserver& observer, const std::stop_token& stop) {
        const std::uint32_t recordBytes = volume_.ntfs.mftRecordBytes;
        // Records per read request is the request size divided by the record size, and at least 1
        // so the loop still advances if a record is larger than a request. With 1024-byte records
        // and 1 MiB requests, that is 1024 records.
        const std::uint64_t perRead = std::max<std::uint64_t>(1, kMftReadBytes / recordBytes);
        // The whole MFT in sectors, used as the denominator of the progress shown.
        const std::uint64_t totalSectors = layout_.records * recordBytes / kSectorSize;
        // One buffer is reused for every request, and record() receives subspans of it, so any
        // record bytes kept past one request must be copied (extension records are).
        std::vector<std::byte> window(perRead * recordBytes);
        // Offsets passed to this reader are positions within the MFT stream, mapped through the
        // MFT's runs; the reader is handed the outcome's unreadable collection.
        StreamReader reader(source_, volume_, layout_.runs, result_.outcome.unreadable);
        for (std::uint64_t first = 0; first < layout_.records; first += perRead) {
            // A stop keeps the records already read, and the later passes still run on them.
            if (stop.stop_requested()) {
                result_.outcome.stopped = true;
                break;
            }
            // The last request may be shorter: 2500 records at 1024 per read gives 1024, 1024,
            // then 452.
            const std::uint64_t count = std::min(perRead, layout_.records - first);
            const auto bytes = std::span(window).first(count * recordBytes);
            reader.read(first * recordBytes, bytes);
            for (std::uint64_t i = 0; i < count; ++i) {
                record(first + i, bytes.subspan(i * recordBytes, recordBytes));
            }
            const std::uint64_t done = (first + count) * recordBytes / kSectorSize;
            observer.onText(TextField::ProgressLabel, sectorsText(done, totalSectors));
            // This field shows the number of records processed so far, folders or not.
            observer.onText(TextField::DirectoriesFound, std::to_string(first + count));
            observer.onProgress(percentOf(done, totalSectors), fat::kCompleted);
        }
    }

    // Brings in the attributes that files keep in extension records.
    void resolveAttributeLists() {
        for (NtfsFile& file : files_) {
            // Starts from the resident list; a non-resident list replaces it with the entries read
            // from the volume.
            std::vector<AttributeListEntry> entries = file.listEntries;
            if (file.listRuns) {
                entries = readListEntries(*file.listRuns, file);
            }
            // The list has one entry per attribute, so one extension record can be named many
            // times; this set makes each record merge at most once.
            std::set<std::uint64_t> merged;
            for (const AttributeListEntry& entry : entries) {
                const std::uint64_t number = recordNumberOf(entry.reference);
                // Entries naming the base record itself are skipped, because its attributes were
                // already taken in summarizeRecord.
                if (number == file.recordNumber || !merged.insert(number).second) {
                    continue;
                }
                const auto it = extensions_.find(number);
                if (it == extensions_.end()) {
                    file.damaged = true;  // the extension record is gone or was not read
                    continue;
                }
                // The kept bytes already had their update sequence applied in record(), so only
                // parsing is repeated here.
                const auto record = parseMftRecord(it->second);
                // An extension whose base reference names some other record is not merged.
                if (record && recordNumberOf(record->baseReference) == file.recordNumber) {
                    file.addAttributes(*record, volume_.clusterCount);
                }
            }
        }
    }

    // Folder row 0 is the catch-all folder that parentOf sends orphans to; it is pushed before any
    // file's row.
    void makeRows() {
        result_.folders.push_back(miscellaneousFolderRow(PartitionFileSystem::Ntfs));
        for (const NtfsFile& file : files_) {
            const FileName* name = file.shownName();
            if (name == nullptr) {
                // A file with no name in any namespace gets no row.
                continue;  // nothing to call it: skipped, as the search always did
            }
            FoundEntry row = entryRow(file, *name);
            // Replaces the parent that entryRow copied from the name with the checked one.
            row.parent = parentOf(file, *name);
            (file.directory ? result_.folders : result_.files).push_back(row);
            if (file.recordNumber >= kFirstUserRecord) {
                // Stream rows copy this row, so they inherit its checked parent.
                addNamedStreams(file, row, result_.files);
            }
        }
    }

  private:
    // The update sequence is applied in place inside the shared window. A record without the
    // "FILE" signature is skipped and not counted as damaged. A parse failure after that is
    // counted as damaged. A record whose fixup failed is still kept, but marked damaged.
    void record(std::uint64_t number, std::span<std::byte> bytes) {
        ++result_.recordsRead;
        const FixupVerdict verdict = applyUpdateSequence(bytes, "FILE");
        if (verdict == FixupVerdict::NotARecord) {
            return;
        }
        auto parsed = parseMftRecord(bytes);
        if (!parsed) {
            ++result_.damagedRecords;  // "BAAD"
            return;
        }
        if (verdict == FixupVerdict::Damaged || parsed->damaged) {
            parsed->damaged = true;
            ++result_.damagedRecords;
        }
        // Extension records produce no row of their own. Their bytes wait, keyed by record number,
        // for resolveAttributeLists.
        if (parsed->isExtension()) {
            extensions_.emplace(number, std::vector<std::byte>(bytes.begin(), bytes.end()));
            return;
        }
        const std::uint64_t sector =
            streamSector(layout_.runs, volume_, number * volume_.ntfs.mftRecordBytes).value_or(0);
        NtfsFile file = summarizeRecord(*parsed, number, sector, volume_.clusterCount);
        // A record with no name and no attribute list could never be shown, so it is dropped. One
        // that has a list is kept, because its names may sit in extension records.
        if (file.names.empty() && file.listEntries.empty() && !file.listRuns) {
            return;
        }
        // files_ is only appended to, so the positions stored in index_ stay valid.
        index_.emplace(number, files_.size());
        files_.push_back(std::move(file));
    }

    std::vector<AttributeListEntry> readListEntries(const NtfsRunsData& runs, NtfsFile& file) {
        // At most kLargestAttributeList bytes are read; for example, a 3 MiB list yields 1 MiB,
        // and the file is marked damaged because size < runs.size.
        const std::uint64_t size = std::min(runs.size, kLargestAttributeList);
        std::vector<std::byte> bytes(size);
        StreamReader(source_, volume_, runs.runs, result_.outcome.unreadable).read(0, bytes);
        AttributeList list = parseAttributeList(bytes);
        file.damaged = file.damaged || list.damaged || size < runs.size;
        return std::move(list.entries);
    }

    // The parent's record number when that record is still the folder the name points at;
    // the catch-all folder otherwise. Deleting a record raises its sequence number by one, so
    // a deleted folder that was not reused still matches its children.
    std::uint64_t parentOf(const NtfsFile& file, const FileName& name) const {
        // The low 48 bits of the reference are the parent's record number and the top 16 bits its
        // sequence number.
        const std::uint64_t parent = recordNumberOf(name.parentReference);
        const auto sequence = static_cast<std::uint16_t>(name.parentReference >> 48);
        // The root is accepted as a parent without looking it up.
        if (parent == kNtfsRootRecord) {
            return parent;
        }
        const auto it = index_.find(parent);
        // A file naming itself as parent, or a parent record that was never kept, goes under the
        // catch-all folder.
        if (parent == file.recordNumber || it == index_.end()) {
            return kMiscellaneousFolderSelf;
        }
        const NtfsFile& folder = files_[it->second];
        // A sequence of 0 in the reference matches any folder. For example, a child naming
        // sequence 5 matches a folder now at sequence 6 only if that folder is not in use.
        const bool sameFolder =
            sequence == 0 || folder.sequence == sequence ||
            (!folder.inUse && folder.sequence == static_cast<std::uint16_t>(sequence + 1));
        // A parent record that is not a directory also sends the entry to the catch-all folder.
        return folder.directory && sameFolder ? parent : kMiscellaneousFolderSelf;
    }

    SectorSource& source_;
    const VolumeParameters& volume_;
    const MftLayout& layout_;
    MftScan& result_;
    std::vector<NtfsFile> files_;
    std::unordered_map<std::uint64_t, std::size_t> index_;
    std::unordered_map<std::uint64_t, std::vector<std::byte>> extensions_;
};

}  // namespace

Result<MftScan> scanMft(SectorSource& source, const VolumeParameters& volume,
                        EngineObserver& observer, std::stop_token stop) {
    MftScan result;
    observer.onText(TextField::DirectoriesFound, "0");
    observer.onText(TextField::BootSectorsFound, "0");
    auto layout = locateMft(source, volume, result.outcome.unreadable);
    if (!layout) {
        // Without a located MFT no records are read and only the error is returned.
        return layout.error();
    }
    result.mftFromMirror = layout->fromMirror;
    Scan scan(source, volume, *layout, result);
    scan.readRecords(observer, stop);
    scan.resolveAttributeLists();
    scan.makeRows();
    // The count leaves out catch-all row 0, which makeRows always pushes first, and it includes
    // one row per named stream.
    result.outcome.found = result.folders.size() - 1 + result.files.size();
    return result;
}

}  // namespace qvx::ntfs
