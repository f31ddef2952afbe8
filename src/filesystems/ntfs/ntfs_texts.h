// Texts of the NTFS steps that the user sees, exactly as the program shows them.
#pragma once

#include <string_view>

namespace qvx::ntfs {

inline constexpr std::string_view kMftFoundCaption = "MFT Found                               :";
inline constexpr std::string_view kCompleted = "Completed ";

}  // namespace qvx::ntfs
