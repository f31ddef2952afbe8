// The tree label of the disk the user chose. The window sets it; the sector reader reads it on
// every call from whichever thread reads, so it is guarded.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace qvx {

class SelectedDiskLabel {
  public:
    void set(std::string label);
    std::string get() const;

    // True when the chosen item is the floppy drive.
    bool isFloppy() const;

    // The floppy rule: the label's last six characters are exactly "Floppy" (a shorter label
    // is compared whole, so it never matches).
    static bool namesFloppy(std::string_view label);

  private:
    mutable std::mutex mutex_;
    std::string label_;
};

}  // namespace qvx
