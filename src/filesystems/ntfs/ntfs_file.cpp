/*
 * Builds NtfsFile summaries from MFT records and turns them into rows. summarizeRecord copies the
 * header fields and then calls addAttributes, which the scan calls again for each extension
 * record. Data attributes are grouped by name into DataStream objects; each collects either one
 * resident value or non-resident pieces, and locator later sorts and joins the pieces into one run
 * list. entryRow and addNamedStreams read the names, dates and streams to make the rows.
 */
#include "filesystems/ntfs/ntfs_file.h"

#include <algorithm>

namespace qvx::ntfs {

namespace {

// Clusters past this many in one stream are not believed (2^48 bytes of 4 KiB clusters).
constexpr std::uint64_t kMostStreamClusters = std::uint64_t{1} << 36;

}  // namespace

// A stream is either one resident value or a set of non-resident pieces. A second resident value,
// or a mix of the two kinds, marks it damaged and the attribute is ignored. Only the first piece
// starting at VCN 0 sets the sizes, encryption and compression; every piece adds its runs.
void DataStream::add(const Attribute& attribute, std::uint64_t volumeClusters) {
    if (!attribute.nonResident) {
        if (resident_ || !pieces_.empty()) {
            damaged_ = true;
            return;
        }
        resident_.emplace(attribute.value.begin(), attribute.value.end());
        size_ = attribute.value.size();
        encrypted_ = attribute.encrypted();
        return;
    }
    if (resident_) {
        damaged_ = true;
        return;
    }
    if (attribute.lowestVcn == 0 && !sawFirstPiece_) {
        sawFirstPiece_ = true;
        size_ = attribute.dataSize;
        // The initialized size is capped at the data size.
        initializedSize_ = std::min(attribute.initializedSize, attribute.dataSize);
        encrypted_ = attribute.encrypted();
        if (attribute.compressed() && attribute.compressionUnit != 0) {
            // For example, a compressionUnit of 4 gives 16 clusters per unit. A compressed flag
            // with a unit of 0 leaves the value at 0, so the stream is read as plain bytes.
            compressionUnitClusters_ = 1u << attribute.compressionUnit;
        }
    }
    pieces_.push_back({attribute.lowestVcn, decodeDataRuns(attribute.mappingPairs,
                                                           attribute.lowestVcn, volumeClusters)});
}

bool DataStream::damaged() const {
    // With no resident value and no piece starting at VCN 0, the stream's start is missing; this
    // also covers a stream with no pieces at all.
    if (damaged_ || (!resident_ && !sawFirstPiece_)) {
        return true;
    }
    return std::any_of(pieces_.begin(), pieces_.end(),
                       [](const Piece& piece) { return piece.runs.damaged; });
}

FileDataLocator DataStream::locator() const {
    if (resident_) {
        return NtfsResidentData{*resident_, encrypted_};
    }
    NtfsRunsData data;
    data.size = size_;
    data.initializedSize = initializedSize_;
    data.compressionUnitClusters = compressionUnitClusters_;
    data.encrypted = encrypted_;
    std::vector<const Piece*> ordered;
    for (const Piece& piece : pieces_) {
        ordered.push_back(&piece);
    }
    // Pieces may arrive from records in any order, so they are ordered by their lowest VCN; vcn
    // marks the next cluster not yet covered.
    std::sort(ordered.begin(), ordered.end(),
              [](const Piece* a, const Piece* b) { return a->lowestVcn < b->lowestVcn; });
    std::uint64_t vcn = 0;
    for (const Piece* piece : ordered) {
        for (const DataRun& run : piece->runs.runs) {
            // Runs ending at or before vcn add nothing and are dropped; runs starting past
            // kMostStreamClusters are dropped too.
            if (run.vcn + run.clusters <= vcn || run.vcn > kMostStreamClusters) {
                continue;  // overlaps what an earlier piece gave, or lies absurdly far
            }
            if (run.vcn > vcn) {
                // A gap becomes a sparse run so later runs keep their positions. For example, with
                // vcn 100 and a run starting at 120, a 20-cluster sparse run comes first.
                data.runs.push_back({0, run.vcn - vcn, true});  // a piece is missing
            }
            // A run that partly overlaps loses its covered clusters. For example, vcn 100 and a
            // run at VCN 90 of 30 clusters at LCN 5000 give skip 10, so LCN 5010 for 20 clusters
            // and vcn becomes 120. A run without an LCN stays sparse at 0.
            const std::uint64_t skip = vcn - std::min(vcn, run.vcn);
            data.runs.push_back({run.lcn.value_or(0) + (run.lcn ? skip : 0), run.clusters - skip,
                                 !run.lcn.has_value()});
            vcn = run.vcn + run.clusters;
        }
    }
    return data;
}

void NtfsFile::addAttributes(const MftRecord& record, std::uint64_t volumeClusters) {
    // Damage only accumulates across the base record and its extensions.
    damaged = damaged || record.damaged;
    for (const Attribute& attribute : record.attributes) {
        switch (attribute.type) {
            case kStandardInformation:
                // Only the first resident $STANDARD_INFORMATION is kept.
                if (!info && !attribute.nonResident) {
                    info = parseStandardInformation(attribute.value);
                }
                break;
            case kFileName:
                if (!attribute.nonResident) {
                    // Names are appended from every record, so a base record and its extensions
                    // add up.
                    if (auto name = parseFileName(attribute.value)) {
                        names.push_back(std::move(*name));
                    }
                }
                break;
            case kAttributeList:
                if (!attribute.nonResident) {
                    AttributeList list = parseAttributeList(attribute.value);
                    damaged = damaged || list.damaged;
                    // A resident list replaces any earlier entries.
                    listEntries = std::move(list.entries);
                } else if (attribute.lowestVcn == 0) {
                    const DataRunList runs =
                        decodeDataRuns(attribute.mappingPairs, 0, volumeClusters);
                    NtfsRunsData data;
                    data.size = attribute.dataSize;
                    data.initializedSize = attribute.initializedSize;
                    for (const DataRun& run : runs.runs) {
                        // Runs without an LCN become sparse runs at cluster 0.
                        data.runs.push_back({run.lcn.value_or(0), run.clusters, !run.lcn});
                    }
                    listRuns = std::move(data);
                }
                break;
            case kIndexAllocation:
                if (attribute.nonResident && attribute.lowestVcn == 0 && attribute.name == "$I30") {
                    const DataRunList runs =
                        decodeDataRuns(attribute.mappingPairs, 0, volumeClusters);
                    // If the first run is sparse, no first cluster is recorded.
                    if (!runs.runs.empty() && runs.runs.front().lcn) {
                        indexFirstCluster = *runs.runs.front().lcn;
                    }
                }
                break;
            case kData: {
                // Streams are matched by name, "" being the unnamed one; pieces from several
                // records land in the same stream.
                auto it = std::find_if(streams.begin(), streams.end(), [&](const DataStream& s) {
                    return s.name() == attribute.name;
                });
                if (it == streams.end()) {
                    streams.emplace_back(attribute.name);
                    it = std::prev(streams.end());
                }
                it->add(attribute, volumeClusters);
                break;
            }
            default:
                break;
        }
    }
}

// Namespaces are tried in order, and within one namespace the first matching name in names wins;
// the result is null when there are no names.
const FileName* NtfsFile::shownName() const {
    for (NameSpace wanted :
         {NameSpace::Win32, NameSpace::Win32AndDos, NameSpace::Posix, NameSpace::Dos}) {
        for (const FileName& name : names) {
            if (name.nameSpace == wanted) {
                return &name;
            }
        }
    }
    return nullptr;
}

const DataStream* NtfsFile::stream(std::string_view name) const {
    const auto it = std::find_if(streams.begin(), streams.end(),
                                 [&](const DataStream& s) { return s.name() == name; });
    return it == streams.end() ? nullptr : &*it;
}

// Returns 0 when there is neither $STANDARD_INFORMATION nor a name.
std::uint64_t NtfsFile::modified() const {
    if (info) {
        return info->modified;
    }
    const FileName* name = shownName();
    return name ? name->modified : 0;
}

// The parent is copied raw from the name. Size and data are set only for a non-folder that has an
// unnamed stream; otherwise they keep FoundEntry's defaults.
FoundEntry entryRow(const NtfsFile& file, const FileName& name) {
    FoundEntry row;
    row.name = name.name;
    row.sector = file.sector;
    row.self = file.recordNumber;
    row.parent = recordNumberOf(name.parentReference);
    row.date = file.modified();
    row.attr = name.attributes;
    row.deleted = !file.inUse;
    row.damaged = file.damaged;
    row.type = file.directory ? EntryType::Folder : EntryType::File;
    if (const DataStream* data = file.stream(""); data != nullptr && !file.directory) {
        row.size = data->size();
        row.data = data->locator();
        row.damaged = row.damaged || data->damaged();
    }
    return row;
}

// Each named stream becomes a copy of the base row, keeping its parent, date and deleted flag,
// with its own size, data and combined damage.
void addNamedStreams(const NtfsFile& file, const FoundEntry& base, std::vector<FoundEntry>& rows) {
    for (const DataStream& stream : file.streams) {
        if (stream.name().empty()) {
            continue;
        }
        FoundEntry row = base;
        row.type = EntryType::File;
        row.name = base.name + ":" + stream.name();
        row.size = stream.size();
        row.data = stream.locator();
        row.damaged = base.damaged || stream.damaged();
        rows.push_back(std::move(row));
    }
}

// The header fields are set before any attributes are merged; extension records are added later by
// the caller.
NtfsFile summarizeRecord(const MftRecord& record, std::uint64_t recordNumber, std::uint64_t sector,
                         std::uint64_t volumeClusters) {
    NtfsFile file;
    file.recordNumber = recordNumber;
    file.sector = sector;
    file.sequence = record.sequence;
    file.inUse = record.inUse();
    file.directory = record.isDirectory();
    file.addAttributes(record, volumeClusters);
    return file;
}

}  // namespace qvx::ntfs
