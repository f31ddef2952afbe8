/*
 * Tests the checks that stop carved files being saved onto the disk being searched. FakeSystem
 * writes a fake sysfs tree and a fake mountinfo into a temporary folder and hands their paths over
 * as SystemFiles. devicesWritingTo, loopDevicesServing and checkSaveDestination then read those
 * paths in place of the machine's own. Each test builds its own FakeSystem, and the refusal test
 * calls mountFileSystem between cases to move the output folder's file system from one mount
 * source to another.
 */
#include "carving/save_destination.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;

// Parent folders are created first, so the fake tree can be written in any order; each file ends
// in a line feed, as kernel attribute files do.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text << "\n";
}

// Gives the "major:minor" form that sysfs dev files and mountinfo's third field use: makedev(8, 2)
// becomes "8:2".
std::string number(dev_t device) {
    return fmt::format("{}:{}", major(device), minor(device));
}

// With node set this reads st_rdev, the number a device node stands for; otherwise st_dev, the
// device of the file system holding the path. A failed stat is recorded as a test failure and
// yields 0 from the zeroed struct.
dev_t deviceNumberOf(const fs::path& path, bool node) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return node ? info.st_rdev : info.st_dev;
}

// The numbers the fake system files below give their own devices.
const std::set<dev_t> kFakeNumbers = {makedev(8, 0),   makedev(8, 1),   makedev(8, 2),
                                      makedev(253, 0), makedev(253, 1), makedev(7, 99)};

// A block device node that exists on this machine, numbered neither like a fake device nor
// `avoid` (the fake loop device takes its number), or nothing.
std::optional<fs::path> someBlockDevice(dev_t avoid) {
    // With an error code, an unreadable /dev gives an empty loop and nullopt instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/dev", error)) {
        if (!entry.is_block_file(error)) {
            continue;
        }
        const dev_t number = deviceNumberOf(entry.path(), true);
        // Avoiding the fake numbers keeps the real node apart from the fake tree's own devices;
        // avoiding `avoid` keeps it apart from the folder's file system, which would otherwise
        // make the "folder elsewhere" cases refused.
        if (number != avoid && kFakeNumbers.count(number) == 0) {
            return entry.path();
        }
    }
    return std::nullopt;
}

// A fake /sys: disk sda (8:0) with partitions sda1 (8:1) and sda2 (8:2); sda2 holds dm-0
// (253:0), which holds dm-1 (253:1). Loop device loop0 serves `image`; its number is
// `loopNumber`. And a fake mountinfo.
class FakeSystem {
  public:
    FakeSystem(const fs::path& image, dev_t loopNumber) {
        const fs::path sys = root_.path() / "sys";
        const fs::path sda = sys / "devices/pci0/block/sda";
        writeFile(sda / "dev", "8:0");
        writeFile(sda / "sda1/dev", "8:1");
        writeFile(sda / "sda1/partition", "1");
        writeFile(sda / "sda2/dev", "8:2");
        writeFile(sda / "sda2/partition", "2");
        // An entry under holders marks dm-0 as stacked on sda2; dm-0's own holders entry stacks
        // dm-1 on it in turn.
        writeFile(sda / "sda2/holders/dm-0", "");
        // A child folder with a dev file but no partition file must not be taken for a partition.
        writeFile(sda / "queue/dev", "not a device");  // a folder that is no partition
        const fs::path dm0 = sys / "devices/virtual/block/dm-0";
        const fs::path dm1 = sys / "devices/virtual/block/dm-1";
        writeFile(dm0 / "dev", "253:0");
        writeFile(dm0 / "holders/dm-1", "");
        writeFile(dm1 / "dev", "253:1");
        const fs::path loop0 = sys / "devices/virtual/block/loop0";
        // loop0 takes the caller's number, so a test can make the loop device serving `image` the
        // searched disk.
        writeFile(loop0 / "dev", number(loopNumber));
        writeFile(loop0 / "loop/backing_file", image.string());
        const fs::path loop1 = sys / "devices/virtual/block/loop1";
        writeFile(loop1 / "dev", "7:99");
        // loop1 is backed by a deleted file and gets no dev/block link, so nothing should ever
        // report it.
        writeFile(loop1 / "loop/backing_file", "/no/such/file (deleted)");

        fs::create_directories(sys / "dev/block");
        fs::create_directories(sys / "class/block");
        fs::create_directories(sys / "block");
        // Each device gets a link by number in dev/block and by name in class/block; only the loop
        // devices are listed under block.
        const std::pair<std::string, fs::path> devices[] = {
            {"8:0", sda},   {"8:1", sda / "sda1"}, {"8:2", sda / "sda2"},
            {"253:0", dm0}, {"253:1", dm1},        {number(loopNumber), loop0},
        };
        for (const auto& [dev, folder] : devices) {
            fs::create_directory_symlink(folder, sys / "dev/block" / dev);
            fs::create_directory_symlink(folder, sys / "class/block" / folder.filename());
        }
        fs::create_directory_symlink(loop0, sys / "block/loop0");
        fs::create_directory_symlink(loop1, sys / "block/loop1");
        files.sysRoot = sys;
        files.mountInfo = root_.path() / "mountinfo";
        // Until a test mounts something, /mnt is file system 0:0 from "none".
        mountFileSystem(0, "");
    }

    // The file system with device number `fileSystem` mounted from `source`.
    void mountFileSystem(dev_t fileSystem, const std::string& source) {
        // The file is rewritten whole on each call: a /proc line, then /mnt with the file system
        // number in the third field and the source after the type; an empty source becomes "none".
        std::ofstream(files.mountInfo)
            << "22 1 0:21 / /proc rw,nosuid shared:5 - proc proc rw\n"
            << fmt::format("46 28 {} / /mnt rw,relatime shared:1 master:2 - ext4 {} rw\n",
                           number(fileSystem), source.empty() ? "none" : source);
    }

    SystemFiles files;

  private:
    test::TempDir root_;
};

// The family of 8:0 takes in its partitions and, through the holders chain sda2 to dm-0 to dm-1,
// what is stacked on them; sda1 has no holders, so only itself.
TEST(SaveDestination, DevicesWritingToADiskAreItsPartitionsAndWhatIsStackedOnThem) {
    FakeSystem system("/unused", makedev(7, 0));
    struct Case {
        dev_t device;
        std::set<dev_t> family;
    };
    const Case cases[] = {
        {makedev(8, 0),
         {makedev(8, 0), makedev(8, 1), makedev(8, 2), makedev(253, 0), makedev(253, 1)}},
        {makedev(8, 2), {makedev(8, 2), makedev(253, 0), makedev(253, 1)}},
        {makedev(8, 1), {makedev(8, 1)}},
        {makedev(9, 9), {makedev(9, 9)}},  // unknown to sysfs: still itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(devicesWritingTo(c.device, system.files.sysRoot), c.family) << number(c.device);
    }
}

TEST(SaveDestination, ImagesAreProtectedThroughTheLoopDevicesServingThem) {
    test::TempDir dir;
    const fs::path image = dir / "card.img";
    std::ofstream(image) << "image";
    FakeSystem system(image, makedev(7, 0));
    EXPECT_EQ(loopDevicesServing(image, system.files.sysRoot), std::set<dev_t>{makedev(7, 0)});
    EXPECT_TRUE(loopDevicesServing(dir / "other.img", system.files.sysRoot).empty());
}

// The temporary folder's real file system is mounted, in the fake mountinfo, from a real block
// node whose number the fake loop0 also takes. Both the image and the device then lead to the
// folder's disk.
TEST(SaveDestination, RefusesFoldersOnTheSearchedDisk) {
    test::TempDir dir;
    const dev_t folderFileSystem = deviceNumberOf(dir.path(), false);
    const auto blockDevice = someBlockDevice(folderFileSystem);
    if (!blockDevice) {
        GTEST_SKIP() << "no block device node to stand for the searched disk";
    }
    const dev_t searched = deviceNumberOf(*blockDevice, true);
    const fs::path image = dir / "card.img";
    std::ofstream(image) << "image";
    // The folder does not exist, so the check must judge it without creating it, as the last
    // expectation confirms.
    const fs::path folder = dir / "found" / "pictures";  // not there yet
    FakeSystem system(image, searched);

    struct Case {
        std::string what;
        fs::path source;
        std::string mountedFrom;  // the device the folder's file system is mounted from
        bool refused;
    };
    const Case cases[] = {
        {"image, folder elsewhere", image, "", false},
        {"image, folder on the loop device serving it", image, blockDevice->string(), true},
        {"device, folder elsewhere", *blockDevice, "", false},
        {"device, folder on it", *blockDevice, blockDevice->string(), true},
    };
    // The same folder once opened by the writer is judged by what it holds open.
    const auto opened = OutputFolder::open(dir / "opened");
    ASSERT_TRUE(opened) << opened.error().message;
    for (const auto& c : cases) {
        // Each case remounts the folder's file system either from nothing or from the block node
        // that stands for the searched disk.
        system.mountFileSystem(folderFileSystem, c.mountedFrom);
        const auto status = checkSaveDestination(c.source, folder, system.files);
        EXPECT_EQ(!status, c.refused) << c.what;
        if (!status && c.refused) {
            EXPECT_NE(status.error().message.find("disk being searched"), std::string::npos);
        }
        // The opened folder lies in the same temporary folder, so it shares the file system and
        // must get the same verdict.
        const auto openedStatus = checkSaveDestination(c.source, *opened, system.files);
        EXPECT_EQ(!openedStatus, c.refused) << c.what << " (opened folder)";
    }
    EXPECT_FALSE(fs::exists(dir / "found"));  // checking creates nothing
}

TEST(SaveDestination, RefusesWhatIsNoFolderAndSourcesThatAreNotThere) {
    test::TempDir dir;
    const fs::path image = dir / "card.img";
    std::ofstream(image) << "image";
    // Neither path exists, so these checks run without any sysfs or mountinfo: a usable image and
    // folder still pass, while a folder below a regular file or a missing source is refused.
    const SystemFiles none{dir / "no-sys", dir / "no-mountinfo"};
    EXPECT_TRUE(checkSaveDestination(image, dir / "out", none));
    EXPECT_FALSE(checkSaveDestination(image, image / "out", none));  // below a file
    EXPECT_FALSE(checkSaveDestination(dir / "missing.img", dir / "out", none));
}

}  // namespace
}  // namespace qvx
