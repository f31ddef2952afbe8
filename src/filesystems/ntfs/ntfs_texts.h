// Texts of the NTFS steps that the user sees, exactly as the program shows them (those the FAT
// steps share are in fat/fat_texts.h).
#pragma once

#include <string_view>

namespace qvx::ntfs {

inline constexpr std::string_view kMftFoundCaption = "MFT Found                               :";

}  // namespace qvx::ntfs
