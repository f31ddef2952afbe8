// The device paths of the listed disks, one slot per disk number (0..9). The disk list fills
// it; the legacy sector road turns a device path back into its disk number through it.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace qvx {

struct DiskDescriptor;

// Disk numbers are single digits: labels end in the digit, and only ten slots exist.
inline constexpr std::size_t kMaxDisks = 10;

class PhysicalDriveNames {
  public:
    // Empties every slot, then puts each disk's device path into the slot of its number.
    void assign(std::span<const DiskDescriptor> disks);
    void set(std::size_t diskNumber, std::string devicePath);

    // The device path of a disk number; empty when the slot is free or out of range.
    std::string at(std::size_t diskNumber) const;
    // The disk number whose slot holds `devicePath`.
    std::optional<std::size_t> numberOf(const std::string& devicePath) const;

  private:
    mutable std::mutex mutex_;
    std::array<std::string, kMaxDisks> slots_;
};

}  // namespace qvx
