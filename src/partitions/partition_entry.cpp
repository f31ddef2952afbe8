/*
 * Turns the partition enumerations into the fixed texts shown to the user, and builds a
 * partition's tree label from its number and its file-system name.
 */
#include "partitions/partition_entry.h"

#include <fmt/format.h>

namespace qvx {

std::string_view fileSystemName(PartitionFileSystem fileSystem) {
    switch (fileSystem) {
        case PartitionFileSystem::Fat16:
            return "FAT16";
        case PartitionFileSystem::Fat32:
            return "FAT32";
        case PartitionFileSystem::Ntfs:
            return "NTFS";
    }
    // Reached only by a value outside the listed enumerators; each listed one returns inside the
    // switch.
    return "";
}

std::string_view originName(PartitionOrigin origin) {
    switch (origin) {
        case PartitionOrigin::PrimaryEntry:
            return "primary entry";
        case PartitionOrigin::LogicalEntry:
            return "logical entry";
        case PartitionOrigin::CylinderHead1:
            return "head 1 of a cylinder";
        case PartitionOrigin::CylinderHead0:
            return "head 0 of a cylinder";
        case PartitionOrigin::MiBAligned:
            return "1 MiB boundary";
        case PartitionOrigin::TrackStart:
            return "start of a track";
        case PartitionOrigin::WholeDisk:
            return "whole disk";
    }
    return "";
}

std::string partitionLabel(std::size_t number, PartitionFileSystem fileSystem) {
    // The number is printed as given, so callers pass it counted from 1: (2, Fat32) gives
    // "Partition - 2 ( FAT32 )".
    return fmt::format("Partition - {} ( {} )", number, fileSystemName(fileSystem));
}

}  // namespace qvx
