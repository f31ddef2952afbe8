// Everything the sector reader consults besides its arguments: the platform flag, the chosen
// disk's label, the device-path table, the device opener, the legacy library and the two
// hooks through which it tells higher layers what happened. The program has one context
// (process()); tests build their own so nothing leaks between them.
//
// Every member is safe to use from several threads at once: the window sets the label and
// the hooks while workers read.
#pragma once

#include <cstdint>
#include <string_view>

#include "disk/device_opener.h"
#include "disk/disk32_library.h"
#include "disk/hook_slot.h"
#include "disk/physical_drive_names.h"
#include "disk/platform_flag.h"
#include "disk/selected_disk_label.h"

namespace qvx {

// A run that could not be read in one request: offered to the partition code, which decides
// whether it means that the partition table cannot be read. The device name lives only as
// long as the call; a hook that keeps it copies it.
struct UnreadableRun {
    std::string_view deviceName;
    std::uint64_t lba = 0;
    std::uint32_t count = 0;
};

class ReaderContext {
  public:
    explicit ReaderContext(PlatformFlag flag = PlatformFlag::N,
                           const DeviceOpener& opener = DeviceOpener::system(),
                           Disk32Library& disk32 = Disk32Library::system())
        : flag_(flag), opener_(opener), disk32_(disk32) {}
    ReaderContext(const ReaderContext&) = delete;
    ReaderContext& operator=(const ReaderContext&) = delete;

    // The program's context: flag from QVX_PLATFORM, the system's devices and library.
    static ReaderContext& process();

    PlatformFlag platformFlag() const { return flag_; }
    const DeviceOpener& opener() const { return opener_; }
    Disk32Library& disk32() const { return disk32_; }

    SelectedDiskLabel selectedDiskLabel;
    PhysicalDriveNames physicalDriveNames;
    // Called after every run that failed as a whole, before the sector-by-sector pass.
    HookSlot<const UnreadableRun&> unreadablePartitionTableNotice;
    // Errors meant for the user ("libdisk32.so not found"): a message box, or a line on stderr.
    HookSlot<std::string_view> errorReport;

  private:
    PlatformFlag flag_;
    const DeviceOpener& opener_;
    Disk32Library& disk32_;
};

}  // namespace qvx
