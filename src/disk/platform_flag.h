// Which road the sector reader takes to a disk: 'N' reads the block device itself, 'F' goes
// through the legacy sector library (libdisk32.so) by BIOS drive number.
#pragma once

namespace qvx {

enum class PlatformFlag : char {
    N = 'N',
    F = 'F',
};

// The flag for a value of the QVX_PLATFORM environment variable (null when unset): only "F"
// chooses the legacy road, anything else keeps the device road.
PlatformFlag platformFlagFor(const char* environmentValue);

// The program's flag, read from the environment on first use and fixed from then on.
PlatformFlag platformFlagFromEnvironment();

}  // namespace qvx
