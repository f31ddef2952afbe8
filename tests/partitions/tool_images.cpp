/*
 * Builds disk images with the system's sfdisk, mkfs.fat, mkntfs and dd, run through the shell, and
 * reads them back through SectorReader. toolPath finds an executable in four system folders, and
 * missingTools uses it so that tests can skip. run throws when a command exits non-zero, so a
 * failed step stops set-up. A ToolImage is constructed first, which sizes the file; it is then
 * partitioned, then formatted.
 */
#include "partitions/tool_images.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

namespace qvx::test {

namespace {

// Returns the first of the four folders where name is executable, or an empty string when none has
// it.
std::string toolPath(std::string_view name) {
    for (const char* folder : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const auto candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

// Runs a tool with its output kept out of the test log; a failure ends the test's set-up.
void run(const std::string& command) {
    const std::string quiet = command + " >/dev/null 2>&1";
    if (std::system(quiet.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

// Single quotes keep a path containing spaces as one shell word.
std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

}  // namespace

std::string missingTools(std::initializer_list<std::string_view> names) {
    std::string missing;
    for (const auto name : names) {
        if (toolPath(name).empty()) {
            // Names are joined by single spaces, with none leading.
            missing += (missing.empty() ? "" : " ") + std::string(name);
        }
    }
    return missing;
}

ToolImage::ToolImage(std::filesystem::path path, std::uint64_t sectors) : path_(std::move(path)) {
    // Truncating and then resizing gives a file of sectors × kSectorSize bytes without writing
    // data; 0 leaves an existing file as it is.
    if (sectors != 0) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc).close();
        std::filesystem::resize_file(path_, sectors * kSectorSize);
    }
}

void ToolImage::partition(std::string_view script) const {
    const auto scriptFile = path_.string() + ".sfdisk";
    // The script is written to a file beside the image and fed to sfdisk on standard input; the
    // two flags keep sfdisk from asking the kernel to reread tables.
    std::ofstream(scriptFile) << script;
    run(fmt::format("{} --no-reread --no-tell-kernel {} < '{}'", toolPath("sfdisk"), quoted(path_),
                    scriptFile));
}

void ToolImage::formatFat(std::uint64_t start, std::uint64_t sectors, int fatBits) const {
    // One sector per cluster, so that small test volumes still reach FAT32's cluster count.
    run(fmt::format("{} -F {} -s 1 --offset={} -h {} {} {}", toolPath("mkfs.fat"), fatBits, start,
                    start, quoted(path_), sectors / 2));
}

void ToolImage::formatNtfs(std::uint64_t start, std::uint64_t sectors) const {
    // mkntfs formats a whole file; the volume is made apart and copied in at its start.
    const std::filesystem::path volume = path_.string() + ".ntfs";
    // A temporary ToolImage sizes the separate volume file; -p gives mkntfs the partition's start
    // sector to record.
    ToolImage(volume, sectors);
    run(fmt::format("{} -F -Q -q -p {} -H 255 -S 63 {}", toolPath("mkntfs"), start,
                    quoted(volume)));
    // With bs=512, seek=start places the volume at sector start, and notrunc keeps the rest of the
    // image.
    run(fmt::format("dd if={} of={} bs=512 seek={} conv=notrunc,sparse status=none", quoted(volume),
                    quoted(path_), start));
    std::filesystem::remove(volume);
}

void ToolImage::zeroSector(std::uint64_t lba) const {
    std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
    // Opening for both input and output overwrites one sector in place and keeps the file's
    // length.
    file.seekp(static_cast<std::streamoff>(lba * kSectorSize));
    const std::vector<char> zeros(kSectorSize, 0);
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

DeviceSectorSource ToolImage::source() const {
    const auto size = SectorReader::sizeInBytes(path_.string());
    // An image whose size cannot be read gives a source of zero sectors.
    return DeviceSectorSource(reader_, path_.string(), size ? *size / kSectorSize : 0);
}

}  // namespace qvx::test
