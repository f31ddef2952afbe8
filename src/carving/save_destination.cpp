/*
 * Decides whether a folder may receive recovered pictures by comparing two sets of device numbers.
 * From the source, searchedDevices collects every device whose writes reach it. For a block
 * device, DeviceWalk follows sysfs from its number into its partitions and the holders stacked on
 * them. For an image file, the loop devices backed by that file are found first, and each is
 * walked the same way. From the folder, devicesHolding adds to its file system's own number any
 * block device that mountinfo names as a mount source, and any number in both sets refuses the
 * folder with a message for the user.
 */
#include "carving/save_destination.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace qvx {

namespace fs = std::filesystem;

namespace {

// Far more devices than any real stack; the walk ends there whatever sysfs says.
constexpr std::size_t kMostDevices = 256;

// Reads the "major:minor" text of a sysfs dev file, so "8:1" gives makedev(8, 1); text without a
// colon after the first number gives nullopt.
std::optional<dev_t> parseDevNumber(const std::string& text) {
    unsigned majorNumber = 0;
    unsigned minorNumber = 0;
    char colon = 0;
    std::istringstream in(text);
    if (in >> majorNumber >> colon >> minorNumber && colon == ':') {
        return makedev(majorNumber, minorNumber);
    }
    return std::nullopt;
}

// A file that cannot be opened gives an empty line, which parseDevNumber turns down and
// loopDevicesServing treats as no backing file.
std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Any stat failure gives nullopt, which callers treat as the path not being there.
std::optional<struct stat> statOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info;
}

// Collects device numbers from sysfs folders; visited_ keeps each canonical folder to one visit,
// and found_ gathers the numbers read on the way.
class DeviceWalk {
  public:
    explicit DeviceWalk(fs::path sysRoot) : sysRoot_(std::move(sysRoot)) {}

    void visitNumber(dev_t device) {
        std::error_code error;
        // The dev/block entry is a link; resolving it gives the device's real folder, so folders
        // reached through different links compare equal in visited_.
        const auto folder = fs::canonical(
            sysRoot_ / "dev" / "block" / fmt::format("{}:{}", major(device), minor(device)), error);
        found_.insert(device);  // the device itself, even when sysfs does not know it
        if (!error) {
            visitFolder(folder);
        }
    }

    std::set<dev_t> found() const { return found_; }

  private:
    void visitFolder(const fs::path& folder) {
        // The walk stops at kMostDevices folders, and a folder already in the set returns at once,
        // so cycles and shared holders end the recursion.
        if (visited_.size() >= kMostDevices || !visited_.insert(folder).second) {
            return;
        }
        if (const auto number = parseDevNumber(firstLine(folder / "dev"))) {
            found_.insert(*number);
        }
        std::error_code error;
        // Only subfolders holding a partition file count: those are the device's partitions, whose
        // own numbers and holders are walked in turn.
        for (const auto& child : fs::directory_iterator(folder, error)) {
            if (fs::exists(child.path() / "partition", error)) {
                visitFolder(child.path());
            }
        }
        // Each holder is listed by name; class/block resolves it to its folder, so a partition
        // under dm-crypt under LVM is reached in two steps.
        for (const auto& holder : fs::directory_iterator(folder / "holders", error)) {
            const auto holderFolder =
                fs::canonical(sysRoot_ / "class" / "block" / holder.path().filename(), error);
            if (!error) {
                visitFolder(holderFolder);
            }
        }
    }

    fs::path sysRoot_;
    std::set<fs::path> visited_;
    std::set<dev_t> found_;
};

// The nearest folder at or above `folder` that exists.
fs::path nearestExisting(const fs::path& folder) {
    std::error_code error;
    fs::path path = fs::absolute(folder, error);
    // Climbs one parent at a time; if only /srv/out exists, /srv/out/new/deep gives /srv/out. The
    // root is returned even when it cannot be checked.
    while (!path.empty() && !fs::exists(path, error) && path != path.root_path()) {
        path = path.parent_path();
    }
    return path;
}

}  // namespace

std::set<dev_t> devicesWritingTo(dev_t device, const fs::path& sysRoot) {
    DeviceWalk walk(sysRoot);
    walk.visitNumber(device);
    return walk.found();
}

std::set<dev_t> loopDevicesServing(const fs::path& image, const fs::path& sysRoot) {
    std::set<dev_t> loops;
    const auto target = statOf(image);
    if (!target) {
        return loops;
    }
    std::error_code error;
    for (const auto& device : fs::directory_iterator(sysRoot / "block", error)) {
        // rfind with position 0 tests only the name's prefix, so loop0 and loop12 pass and other
        // devices are skipped.
        if (device.path().filename().string().rfind("loop", 0) != 0) {
            continue;
        }
        std::string backing = firstLine(device.path() / "loop" / "backing_file");
        constexpr std::string_view kDeleted = " (deleted)";
        // The size test leaves a name that is only the suffix untouched.
        if (backing.size() > kDeleted.size() && backing.ends_with(kDeleted)) {
            backing.resize(backing.size() - kDeleted.size());
        }
        // An empty backing name means the loop device serves nothing, so stat is not tried.
        const auto served = backing.empty() ? std::nullopt : statOf(backing);
        // Matching on file system and inode, not on the name, also catches the image reached
        // through another path or a hard link.
        if (served && served->st_dev == target->st_dev && served->st_ino == target->st_ino) {
            if (const auto number = parseDevNumber(firstLine(device.path() / "dev"))) {
                loops.insert(*number);
            }
        }
    }
    return loops;
}

std::set<dev_t> devicesHolding(dev_t fileSystem, const fs::path& mountInfo) {
    // The number itself is always included, so a file system that no mount line names is still
    // compared.
    std::set<dev_t> devices{fileSystem};
    std::ifstream in(mountInfo);
    const std::string number = fmt::format("{}:{}", major(fileSystem), minor(fileSystem));
    for (std::string line; std::getline(in, line);) {
        // id, parent, major:minor, root, mount point, options, optional fields..., "-",
        // file system type, source, super options
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) {
            words.push_back(word);
        }
        // Field three is the major:minor that files on the mount report; lines for other file
        // systems are skipped.
        if (words.size() < 3 || words[2] != number) {
            continue;
        }
        // The count of optional fields varies, so the - separator is searched; the source sits two
        // fields past it, after the type, which i + 2 < size guarantees is present.
        for (std::size_t i = 3; i + 2 < words.size(); ++i) {
            if (words[i] == "-") {
                const auto source = statOf(words[i + 2]);
                // A source that is not a block device, such as tmpfs, adds nothing.
                if (source && S_ISBLK(source->st_mode)) {
                    devices.insert(source->st_rdev);
                }
                break;
            }
        }
    }
    return devices;
}

namespace {

// The devices whose writes would land on `source`: the device and what is stacked on it, or
// the loop devices that serve an image file and what is stacked on them.
Result<std::set<dev_t>> searchedDevices(const fs::path& source, const SystemFiles& system) {
    const auto sourceInfo = statOf(source);
    if (!sourceInfo) {
        return Error{
            ErrorCode::NotFound, fmt::format("{}: no such disk or image", source.string()), {}};
    }
    std::set<dev_t> searched;
    // A block device is walked from its own number (st_rdev); anything else is treated as an image
    // file.
    if (S_ISBLK(sourceInfo->st_mode)) {
        searched = devicesWritingTo(sourceInfo->st_rdev, system.sysRoot);
    } else {
        for (const dev_t loop : loopDevicesServing(source, system.sysRoot)) {
            searched.merge(devicesWritingTo(loop, system.sysRoot));
        }
    }
    return searched;
}

// Refuses a folder whose file system (`folderDevice`, as its files report it) lives on a
// device that writes to `source`.
Status checkFolderDevice(const fs::path& source, dev_t folderDevice, const fs::path& folder,
                         const SystemFiles& system) {
    const auto searched = searchedDevices(source, system);
    if (!searched) {
        return searched.error();
    }
    // One shared number is enough to refuse, whether it is the file system's own number or its
    // mount source.
    for (const dev_t device : devicesHolding(folderDevice, system.mountInfo)) {
        if (searched->count(device) != 0) {
            return Error{ErrorCode::InvalidArgument,
                         fmt::format("{} is on {}, the disk being searched: saving there could "
                                     "overwrite the pictures still to be found. Choose a folder "
                                     "on another disk.",
                                     folder.string(), source.string()),
                         {}};
        }
    }
    return success();
}

}  // namespace

Status checkSaveDestination(const fs::path& source, const fs::path& folder,
                            const SystemFiles& system) {
    // The source is checked first, so a missing disk or image is reported before anything about
    // the folder.
    if (const auto searched = searchedDevices(source, system); !searched) {
        return searched.error();
    }
    // A folder not yet created is judged by the nearest existing folder above it, on whose file
    // system it would be made.
    const fs::path existing = nearestExisting(folder);
    const auto folderInfo = statOf(existing);
    if (!folderInfo) {
        return Error{ErrorCode::NotFound,
                     fmt::format("{}: cannot find where this folder would be", folder.string()),
                     {}};
    }
    if (!S_ISDIR(folderInfo->st_mode)) {
        return Error{
            ErrorCode::InvalidArgument, fmt::format("{}: is not a folder", existing.string()), {}};
    }
    return checkFolderDevice(source, folderInfo->st_dev, folder, system);
}

Status checkSaveDestination(const fs::path& source, const OutputFolder& folder,
                            const SystemFiles& system) {
    // The device comes from the folder the writer holds, so a path swapped since opening is not
    // what gets checked.
    return checkFolderDevice(source, folder.device(), folder.path(), system);
}

}  // namespace qvx
