/*
 * Reads the udev properties of a block device, looked up by its kernel name, into a map. In a
 * build without libudev, the opener returns null.
 */
#include "disk/device_properties.h"

#ifdef QVX_HAVE_LIBUDEV
#include <libudev.h>
#endif

namespace qvx {

#ifdef QVX_HAVE_LIBUDEV

namespace {

class UdevProperties final : public DeviceProperties {
  public:
    explicit UdevProperties(udev* context) : udev_(context) {}
    // The object owns the context it was given, and the one reference from udev_new is dropped
    // here; that is why copying is deleted.
    ~UdevProperties() override { udev_unref(udev_); }
    UdevProperties(const UdevProperties&) = delete;
    UdevProperties& operator=(const UdevProperties&) = delete;

    PropertyMap of(const std::string& kernelName) const override {
        PropertyMap properties;
        udev_device* device =
            udev_device_new_from_subsystem_sysname(udev_, "block", kernelName.c_str());
        // A name that udev does not know gives an empty map, not an error.
        if (device == nullptr) {
            return properties;
        }
        for (udev_list_entry* entry = udev_device_get_properties_list_entry(device);
             entry != nullptr; entry = udev_list_entry_get_next(entry)) {
            const char* name = udev_list_entry_get_name(entry);
            const char* value = udev_list_entry_get_value(entry);
            if (name != nullptr && value != nullptr) {
                properties.emplace(name, value);
            }
        }
        udev_device_unref(device);
        return properties;
    }

  private:
    udev* udev_;
};

}  // namespace

std::unique_ptr<DeviceProperties> openUdevProperties() {
    udev* context = udev_new();
    if (context == nullptr) {
        // Null when no udev context can be made, which is the same result callers get from a build
        // without libudev.
        return nullptr;
    }
    return std::make_unique<UdevProperties>(context);
}

#else

std::unique_ptr<DeviceProperties> openUdevProperties() {
    return nullptr;
}

#endif

}  // namespace qvx
