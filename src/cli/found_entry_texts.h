// How `qvx files` and `qvx recover` show a found entry: its date and time texts, its JSON
// record, and the notes about the search that came with it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "filesystems/file_system_search.h"
#include "filesystems/found_entry.h"

namespace qvx::cli {

class FileSystemKindTexts {
  public:
    explicit FileSystemKindTexts(PartitionFileSystem fileSystem) : fileSystem_(fileSystem) {}
    std::string date(const FoundEntry& entry) const;
    std::string time(const FoundEntry& entry) const;

  private:
    PartitionFileSystem fileSystem_;
};

nlohmann::ordered_json entryJson(PartitionFileSystem fileSystem, const std::string& path,
                                 const FoundEntry& entry);

// On stderr: how the volume's layout was learnt when it was not its boot sector, the search's
// notices, and the sectors that could not be read.
void printSearchNotes(const FileSystemSearch& search);

}  // namespace qvx::cli
