// Texts of the partition steps that the user sees, exactly as the program shows them.
#pragma once

#include <string_view>

namespace qvx {

// Status line when the partition table looks damaged and the lost-partition search starts.
inline constexpr std::string_view kCorruptedTableStatus =
    "Partition Table is corrupted. Software is Searching Partitions...";

// Asked when the user presses STOP during the lost-partition search.
inline constexpr std::string_view kStopPartitionSearchQuestion =
    "Do you want to stop searching partition?";

// Painted by the progress bar before its percentage.
inline constexpr std::string_view kCompletedBarText = "Completed ";

}  // namespace qvx
