/*
 * Turns a device or image name into the DeviceSectorSource that a search reads. openSource opens
 * the name once to check that it answers and to count its whole sectors. openListedDisk opens
 * nothing and trusts the size that the disk list already measured.
 */
#include "disk/open_source.h"

#include <fmt/format.h>

namespace qvx {

const SectorReader& processReader() {
    // Built on the first call over the process's context, then shared by reference with every
    // caller.
    static const SectorReader reader(ReaderContext::process());
    return reader;
}

Result<std::shared_ptr<DeviceSectorSource>> openSource(const std::string& name,
                                                       const SectorReader& reader) {
    auto opened = reader.context().opener().open(name);
    if (!opened) {
        return opened.error();
    }
    const auto geometry = (*opened)->geometry();
    if (!geometry) {
        return geometry.error();
    }
    // Integer division drops a partial last sector: 1000 bytes give 1 sector, and 511 bytes give
    // 0, which fails below.
    const std::uint64_t sectors = geometry->sizeInBytes / kSectorSize;
    if (sectors == 0) {
        return Error{ErrorCode::InvalidArgument, fmt::format("{} holds no whole sector", name), {}};
    }
    return std::make_shared<DeviceSectorSource>(reader, name, sectors);
}

std::shared_ptr<DeviceSectorSource> openListedDisk(const DiskDescriptor& disk,
                                                   const SectorReader& reader) {
    return std::make_shared<DeviceSectorSource>(reader, disk.DeviceID, disk.TotalSectors);
}

}  // namespace qvx
