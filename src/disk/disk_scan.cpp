/*
 * Lists the machine's physical disks from sysfs. scanBlockDevices walks <sysfsRoot>/block and
 * keeps the names isPhysicalDisk accepts, sorted. gatherFacts then builds each disk's facts from
 * sysfs attributes, udev properties and the device's own answers. Where several sources can give a
 * field, the first non-empty one wins in a fixed order. The size comes from the device when it can
 * be opened, otherwise from sysfs.
 */
#include "disk/disk_scan.h"

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <regex>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/number_text.h"
#include "disk/sector_reader.h"

namespace qvx {

namespace fs = std::filesystem;

namespace {

// A sysfs attribute's text without its line end; empty when it cannot be read.
std::string attribute(const fs::path& path) {
    // A last line with no newline sets eof after a successful read, so it still counts. A file
    // that cannot be opened leaves the text empty.
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return in || in.eof() ? text : std::string{};
}

// The names are tried in the order given, and the first non-empty value wins.
std::string firstAttribute(const fs::path& directory, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        std::string value = attribute(directory / name);
        if (!value.empty()) {
            return value;
        }
    }
    return {};
}

std::string property(const PropertyMap& properties, const char* key) {
    const auto found = properties.find(key);
    return found != properties.end() ? found->second : std::string{};
}

// The values are built before the call, so every source is read even when the first already
// answers.
std::string firstOf(std::initializer_list<std::string> values) {
    for (const std::string& value : values) {
        if (!value.empty()) {
            return value;
        }
    }
    return {};
}

// "/devices/pci0000:00/.../block/sda": where the disk hangs, relative to the sysfs root.
std::string sysfsDevicePath(const fs::path& sysfsRoot, const fs::path& blockEntry) {
    std::error_code error;
    // Both paths are resolved because /sys/block/sda is a symlink into /sys/devices.
    const fs::path root = fs::canonical(sysfsRoot, error);
    const fs::path target = fs::canonical(blockEntry, error);
    if (error) {
        return {};
    }
    const fs::path relative = target.lexically_relative(root);
    // With root /sys and target /sys/devices/pci0000:00/.../block/sda, this gives
    // "/devices/pci0000:00/.../block/sda". A relative path of empty returns the target as is.
    return relative.empty() ? target.string() : "/" + relative.string();
}

BlockDeviceFacts gatherFacts(const DiskScanOptions& options, const std::string& name,
                             const DeviceOpener& opener, const std::string& hostName) {
    const fs::path block = options.sysfsRoot / "block" / name;
    const fs::path device = block / "device";
    // Without a properties source every udev lookup gives an empty string, and the sysfs
    // alternatives decide.
    const PropertyMap udev = options.properties ? options.properties->of(name) : PropertyMap{};

    BlockDeviceFacts facts;
    facts.devicePath = (options.deviceRoot / name).string();
    facts.sysfsPath = sysfsDevicePath(options.sysfsRoot, block);
    // SD cards are memory cards even where the reader reports them as fixed (mmcblk).
    facts.removable = attribute(block / "removable") == "1" || attribute(device / "type") == "SD";
    facts.vendor = attribute(device / "vendor");
    facts.model = firstAttribute(device, {"model", "name"});
    facts.revision = firstOf(
        {firstAttribute(device, {"rev", "firmware_rev", "fwrev"}), property(udev, "ID_REVISION")});
    facts.serial = firstOf({property(udev, "ID_SERIAL_SHORT"), attribute(block / "serial"),
                            attribute(device / "serial")});
    std::error_code error;
    // If the driver link cannot be read, the path is empty and so is the driver name.
    facts.driver = fs::read_symlink(device / "driver", error).filename().string();
    facts.bus = property(udev, "ID_BUS");
    facts.hostName = hostName;

    // The device's own answers where it can be opened (root, or the disk group); sysfs
    // otherwise, which always gives the size in 512-byte units.
    if (auto geometry = SectorReader::geometry(facts.devicePath, opener)) {
        facts.sizeInBytes = geometry->sizeInBytes;
        facts.logicalSectorSize = geometry->logicalSectorSize;
        facts.heads = geometry->heads;
        facts.sectorsPerTrack = geometry->sectorsPerTrack;
    } else {
        // sysfs counts in 512-byte units whatever the sector size: 1,953,525,168 x 512 =
        // 1,000,204,886,016 bytes.
        facts.sizeInBytes = leadingDecimal(attribute(block / "size")) * 512;
        facts.logicalSectorSize = static_cast<std::uint32_t>(
            leadingDecimal(attribute(block / "queue/logical_block_size")));
    }
    return facts;
}

}  // namespace

bool isPhysicalDisk(const fs::path& blockDirectory, const std::string& name) {
    // Names are matched by prefix, so "md" also excludes every name beginning with "md".
    static constexpr std::array<std::string_view, 8> kVirtual{"loop", "ram", "zram", "dm-",
                                                              "md",   "sr",  "fd",   "nbd"};
    if (std::any_of(kVirtual.begin(), kVirtual.end(),
                    [&](std::string_view prefix) { return name.starts_with(prefix); })) {
        return false;
    }
    // regex_match must cover the whole name, so mmcblk0boot0 is excluded but mmcblk0 is not.
    static const std::regex kEmmcBootArea("mmcblk[0-9]+boot[0-9]+");
    if (std::regex_match(name, kEmmcBootArea)) {
        return false;
    }
    std::error_code error;
    // Entries with no device link are excluded, and so are those whose hidden attribute reads "1".
    return fs::exists(blockDirectory / "device", error) &&
           attribute(blockDirectory / "hidden") != "1";
}

std::string localHostName() {
    utsname names{};
    // If uname fails, the host name is empty.
    return ::uname(&names) == 0 ? std::string(names.nodename) : std::string{};
}

Result<std::vector<BlockDeviceFacts>> scanBlockDevices(const DiskScanOptions& options) {
    const fs::path blockRoot = options.sysfsRoot / "block";
    std::error_code error;
    fs::directory_iterator entries(blockRoot, error);
    // Only failing to open the directory is an error. A later iteration error ends the loop and
    // keeps the names found so far.
    if (error) {
        return Error{ErrorCode::Io,
                     fmt::format("cannot read {} ({}), so no disks can be listed",
                                 blockRoot.string(), error.message()),
                     {}};
    }
    std::vector<std::string> names;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (isPhysicalDisk(entries->path(), name)) {
            names.push_back(name);
        }
    }
    // Byte order sets the disk numbers: "nvme0n1" < "sda" < "sdaa" < "sdb".
    std::sort(names.begin(), names.end());

    const DeviceOpener& opener = options.opener ? *options.opener : DeviceOpener::system();
    // Both are settled once per scan and shared by every disk.
    const std::string hostName = options.hostName.empty() ? localHostName() : options.hostName;
    std::vector<BlockDeviceFacts> disks;
    disks.reserve(names.size());
    for (const std::string& name : names) {
        disks.push_back(gatherFacts(options, name, opener, hostName));
    }
    return disks;
}

}  // namespace qvx
