// Texts of the FAT steps that the user sees, exactly as the program shows them.
#pragma once

#include <string_view>

namespace qvx::fat {

inline constexpr std::string_view kValidatingStatus = "Validating Partition ...";
inline constexpr std::string_view kCalculatingStatus = "Calculating Partition Params...";
inline constexpr std::string_view kUnableToCalculate = "Unable to calculate partition parameters";
inline constexpr std::string_view kDirectoriesFoundCaption = "Directories Found\t\t:";
inline constexpr std::string_view kSearchingLostStatus =
    "Searching Lost Directories. Please Wait...";
inline constexpr std::string_view kPleaseWait = "Please wait...";
inline constexpr std::string_view kStoringStatus = "Storing Directory Information. Please Wait...";
inline constexpr std::string_view kCompleted = "Completed ";
// Where a deleted or cut file's bytes were gathered over free clusters.
inline constexpr std::string_view kPossiblyFragmented = "possibly fragmented";

}  // namespace qvx::fat
