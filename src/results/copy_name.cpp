/*
 * Builds the name of the copy that is written when a found file is opened.
 */
#include "results/copy_name.h"

namespace qvx {

std::string openedCopyName(std::uint32_t counter, std::string_view fileName) {
    const auto dot = fileName.find('.');
    const auto tail = dot == std::string_view::npos ? fileName : fileName.substr(dot + 1);
    return "QVXC" + std::to_string(counter) + "." + std::string(tail);
}

}  // namespace qvx
