// Disk images that no one here made: Debian's forensics-samples packages hold a FAT32, an
// NTFS and an exFAT image of 50 MiB with phone photos, logos and screenshots, some of them
// deleted, and the original files beside them. Every picture that its file system stored in one
// piece must come back byte for byte.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "fixtures/read_file.h"
#include "fixtures/run_program.h"
#include "fixtures/temp_dir.h"
#include "realdata/realdata_support.h"

namespace qvx::test {
namespace {

const std::filesystem::path kSamples = "/usr/share/forensics-samples";

// The package's PNG originals were re-saved after the images were made: they differ from the
// copies in the images only in their tIME chunk. Blanking that chunk's data and CRC lets a PNG
// be compared all the same; every other byte still has to match.
std::string withoutPngTime(const std::string& bytes) {
    static const std::string kPngStart("\x89PNG\r\n\x1a\n", 8);
    if (bytes.compare(0, kPngStart.size(), kPngStart) != 0) {
        return bytes;
    }
    std::string result = bytes;
    const auto span = std::as_bytes(std::span(result.data(), result.size()));
    for (std::size_t at = kPngStart.size(); at + 12 <= result.size();) {
        const std::size_t length = be32(span, at);
        if (length > result.size() - at - 12) {
            break;
        }
        if (result.compare(at + 4, 4, "tIME") == 0) {
            std::fill_n(result.begin() + static_cast<std::ptrdiff_t>(at + 8), length + 4, '\0');
        }
        at += 12 + length;
    }
    return result;
}

struct SampleImage {
    const char* archive;
    std::vector<const char*> whole;  // originals stored in one piece, relative to original-files
};

// Found by locating each original's bytes in the image. Not listed: the PPM and XCF files
// (formats the signature tables do not carry), and on NTFS IMG_20200827_231612.jpg, which
// the file system split in two runs (sectors 97088-102391, then 25432 on).
const SampleImage kImages[] = {
    {"fs.vfat.xz",
     {"pic1/IMG-20191006-WA0002.jpg", "pic1/IMG_1054.JPG", "pic1/IMG_20200827_231612.jpg",
      "pic1/debian_logo.jpg", "pic1/empty.jpg", "pic1/debian.png", "pic1/debian_logo.png",
      "pic2/IMG_20191224_234846.jpg", "pic2/IMG_20200124_231153.jpg",
      "pic2/IMG_20200608_111614.jpg", "pic2/d-debian.jpg", "pic2/d-debian.png"}},
    {"fs.ntfs.xz",
     {"pic1/IMG-20191006-WA0002.jpg", "pic1/IMG_1054.JPG", "pic1/debian_logo.jpg", "pic1/empty.jpg",
      "pic1/debian.png", "pic1/debian_logo.png", "pic2/IMG_20191224_234846.jpg",
      "pic2/IMG_20200124_231153.jpg", "pic2/IMG_20200608_111614.jpg", "pic2/d-debian.jpg",
      "pic2/d-debian.png"}},
    {"fs.exfat.xz",
     {"pic1/IMG-20191006-WA0002.jpg", "pic1/IMG_1054.JPG", "pic1/IMG_20200827_231612.jpg",
      "pic1/debian_logo.jpg", "pic1/empty.jpg", "pic1/debian.png", "pic1/debian_logo.png",
      "pic2/IMG_20191224_234846.jpg", "pic2/IMG_20200124_231153.jpg",
      "pic2/IMG_20200608_111614.jpg", "pic2/d-debian.jpg", "pic2/d-debian.png"}},
};

void PrintTo(const SampleImage& image, std::ostream* out) {
    *out << image.archive;
}

class ForensicsSamples : public testing::TestWithParam<SampleImage> {};

TEST_P(ForensicsSamples, CarvingSavesEveryPictureStoredInOnePieceByteForByte) {
    const SampleImage& sample = GetParam();
    if (!std::filesystem::exists(kSamples / sample.archive) ||
        !std::filesystem::exists(kSamples / "original-files")) {
        GTEST_SKIP() << "the forensics-samples packages are not installed (scripts/install-deps)";
    }
    TempDir work;
    const ProgramRun unpack =
        runProgramInto({"xz", "-dc", (kSamples / sample.archive).string()}, work / "image");
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;

    // Both passes: the Thorough table's loose signatures (BMP "BM", icon 00 00 01 00) must
    // find nothing in file-system metadata (the NTFS upcase table begins 00 00 01 00) and add
    // no second copy of a picture.
    const ProgramRun carve =
        carveAndSave(work / "image", work / "saved", {"--thorough", "--no-thumbnails"});
    ASSERT_EQ(carve.exitCode, 0) << carve.out << carve.err;
    const std::set<std::string> saved = hashesOfFilesIn(work / "saved", withoutPngTime);

    for (const char* name : sample.whole) {
        const std::string original = readFile(kSamples / "original-files" / name);
        EXPECT_TRUE(saved.contains(sha256Of(withoutPngTime(original))))
            << name << " was not saved byte for byte";
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(work / "saved")) {
        ++files;
        const std::string extension = entry.path().extension().string();
        EXPECT_NE(extension, ".ico") << entry.path().filename() << ": no icon is on the image";
        EXPECT_NE(extension, ".bmp") << entry.path().filename() << ": no bitmap is on the image";
    }
    EXPECT_EQ(saved.size(), files) << "the same bytes were saved under two names";
}

INSTANTIATE_TEST_SUITE_P(Images, ForensicsSamples, testing::ValuesIn(kImages),
                         [](const testing::TestParamInfo<SampleImage>& image) {
                             const std::string archive = image.param.archive;  // fs.NAME.xz
                             return archive.substr(3, archive.find('.', 3) - 3);
                         });

}  // namespace
}  // namespace qvx::test
