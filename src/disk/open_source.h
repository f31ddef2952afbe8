// Opening a device or image for a search: the one place where the CLI and the wizard turn a
// name into the source a search reads.
#pragma once

#include <memory>
#include <string>

#include "core/error.h"
#include "disk/disk_descriptor.h"
#include "disk/sector_reader.h"

namespace qvx {

// The program's sector reader, over ReaderContext::process(); it lives as long as the program.
const SectorReader& processReader();

// Opens `name` (a block device or an image file) read-only, once, to learn whether it can be
// read and how many whole sectors it holds. An Error says in plain words why it cannot be
// searched (missing, no permission, not a disk, no whole sector). The source reads through
// `reader`, which must outlive it.
Result<std::shared_ptr<DeviceSectorSource>> openSource(
    const std::string& name, const SectorReader& reader = processReader());

// The source of a disk from the disk list, with the size the list measured.
std::shared_ptr<DeviceSectorSource> openListedDisk(const DiskDescriptor& disk,
                                                   const SectorReader& reader = processReader());

}  // namespace qvx
