// udev's properties of a block device (ID_SERIAL_SHORT, ID_BUS, ...). The disk scan takes them
// through this interface, so it runs without udev (containers, tests) on sysfs alone.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace qvx {

using PropertyMap = std::map<std::string, std::string>;

class DeviceProperties {
  public:
    virtual ~DeviceProperties() = default;
    // The properties of block device `kernelName` ("sda"); empty when udev knows none.
    virtual PropertyMap of(const std::string& kernelName) const = 0;
};

// udev's database of this machine; null when the program is built without libudev or udev
// cannot be reached. Not shared between threads: make one per scan.
std::unique_ptr<DeviceProperties> openUdevProperties();

}  // namespace qvx
