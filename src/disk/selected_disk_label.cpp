/*
 * Keeps the chosen tree label behind one mutex, so that set, get and the floppy test each see a
 * whole label and never one that is halfway through being written.
 */
#include "disk/selected_disk_label.h"

#include <utility>

namespace qvx {

void SelectedDiskLabel::set(std::string label) {
    std::lock_guard lock(mutex_);
    label_ = std::move(label);
}

std::string SelectedDiskLabel::get() const {
    std::lock_guard lock(mutex_);
    return label_;
}

bool SelectedDiskLabel::isFloppy() const {
    std::lock_guard lock(mutex_);
    return namesFloppy(label_);
}

bool SelectedDiskLabel::namesFloppy(std::string_view label) {
    return label.ends_with("Floppy");
}

}  // namespace qvx
