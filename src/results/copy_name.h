// Names of the numbered copies that opening a found file writes into the working folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvx {

// "QVXC" + counter + "." + the part of `fileName` after its first '.' (the whole name when it
// has none): IMG_0001.JPG with counter 0 gives QVXC0.JPG, a.b.txt with 1 gives QVXC1.b.txt,
// README with 2 gives QVXC2.README. Keeping everything after the first dot keeps double
// extensions such as .tar.gz, which decide the application that opens the copy.
std::string openedCopyName(std::uint32_t counter, std::string_view fileName);

}  // namespace qvx
