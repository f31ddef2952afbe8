// What a partition list shows, in a form tests compare and print.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "partitions/disk_partition_table.h"

namespace qvx::test {

struct Listed {
    std::string label;
    std::uint64_t start;
    std::uint64_t end;
    bool operator==(const Listed&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Listed& listed) {
    return out << listed.label << " [" << listed.start << ", " << listed.end << ")";
}

inline std::vector<Listed> listed(const DiskPartitionTable& table) {
    std::vector<Listed> result;
    for (const auto& entry : table.entries()) {
        result.push_back({entry.label, entry.startSector, entry.endSector});
    }
    return result;
}

}  // namespace qvx::test
