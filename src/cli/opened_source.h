// The source a command reads: a device or image opened once, read-only.
#pragma once

#include <memory>
#include <string>

#include "disk/sector_reader.h"

namespace qvx::cli {

// Opens `name` for a command; throws CommandFailed saying why it cannot be read.
std::shared_ptr<DeviceSectorSource> openCommandSource(const std::string& name);

}  // namespace qvx::cli
