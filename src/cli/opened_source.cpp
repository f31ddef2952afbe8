/*
 * Opens a named source for a command, turning an open failure into CommandFailed with its message.
 */
#include "cli/opened_source.h"

#include "cli/commands.h"
#include "disk/open_source.h"

namespace qvx::cli {

std::shared_ptr<DeviceSectorSource> openCommandSource(const std::string& name) {
    auto opened = openSource(name);
    if (!opened) {
        throw CommandFailed(opened.error().message);
    }
    return std::move(*opened);
}

}  // namespace qvx::cli
