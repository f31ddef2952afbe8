// Texts of the NTFS steps that the user sees, exactly as the program shows them (those the FAT
// steps share are in fat/fat_texts.h).
#pragma once

#include <string_view>

namespace qvx::ntfs {

inline constexpr std::string_view kMftFoundCaption = "MFT Found                               :";
inline constexpr std::string_view kAdvanceMftFoundCaption = "MFT Found\t\t\t:";
inline constexpr std::string_view kNumberingPhase1 = " Assigning MFT Numbers Phase 1 \\ 2   ...";
inline constexpr std::string_view kNumberingPhase2 = " Assigning MFT Numbers Phase 2 \\ 2   ...";
inline constexpr std::string_view kExtractingEntries = " Extracting Directory Entries .........";
inline constexpr std::string_view kAnalysingFileSystems = "Analysining File Systems List";
inline constexpr std::string_view kNoFileSystem =
    "No File System could be identified. Click on 'Back' button to select another Partition.";
inline constexpr std::string_view kProceed =
    "For recovering data proceed with next button or if you want to recover another drive, "
    "proceed with back button and select another partition.";

}  // namespace qvx::ntfs
