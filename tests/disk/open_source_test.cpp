/*
 * Tests openSource and openListedDisk. An image is measured by opening it, and its size is rounded
 * down to whole sectors. A source that cannot be searched is refused with a message naming the
 * reason. The second test counts opens and closes on a fake device: measuring opens it once and
 * leaves nothing open, and a listed disk is sized from its descriptor without being opened.
 */
#include "disk/open_source.h"

#include <string>

#include <gtest/gtest.h>

#include "disk/fake_device.h"
#include "fixtures/disk_image.h"
#include "fixtures/temp_dir.h"

namespace qvx {
namespace {

TEST(OpenSource, MeasuresTheSourceInWholeSectorsOrSaysWhyItCannotBeSearched) {
    test::TempDir dir;
    // Three whole sectors plus 100 bytes: the partial tail is dropped, so the expected count is 3.
    const auto image = test::makeImage(dir / "card.img", 3 * kSectorSize + 100);
    // 100 bytes is under one sector, so no whole sector exists and the source is refused.
    const auto empty = test::makeImage(dir / "empty.img", 100);
    const struct {
        std::string what;
        std::string name;
        std::uint64_t sectors;  // 0: refused
        std::string refusal;
    } cases[] = {
        {"an image with a partial last sector", image.string(), 3, ""},
        {"a missing image", (dir / "missing.img").string(), 0, "no such disk or image"},
        {"a folder", dir.path().string(), 0, "not a disk or a disk image file"},
        {"less than a sector", empty.string(), 0, "holds no whole sector"},
    };
    const ReaderContext context;
    const SectorReader reader(context);
    for (const auto& c : cases) {
        const auto opened = openSource(c.name, reader);
        // A sector count of 0 marks a refusal case, where only part of the message is matched.
        if (c.sectors == 0) {
            ASSERT_FALSE(opened) << c.what;
            EXPECT_NE(opened.error().message.find(c.refusal), std::string::npos)
                << c.what << ": " << opened.error().message;
            continue;
        }
        ASSERT_TRUE(opened) << c.what << ": " << opened.error().message;
        EXPECT_EQ((*opened)->sectorCount(), c.sectors) << c.what;
        EXPECT_EQ((*opened)->deviceName(), c.name) << c.what;
    }
}

TEST(OpenSource, OpensOnceToMeasureAndKeepsNothingOpen) {
    test::FakeDisk disk;
    disk.bytes = test::patternedDisk(16);
    const test::FakeOpener opener(disk);
    const ReaderContext context(PlatformFlag::N, opener);
    const SectorReader reader(context);

    const auto opened = openSource("/dev/sdz", reader);
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)->sectorCount(), 16U);
    // One open and one close show that measuring took a single open and closed it again.
    EXPECT_EQ(disk.openedPaths.size(), 1U);
    EXPECT_EQ(disk.closes, 1);

    DiskDescriptor listed;
    listed.DeviceID = "/dev/sdz";
    listed.TotalSectors = 12;
    // The listed 12 sectors win over the 16 the fake disk holds, and no second open is made.
    EXPECT_EQ(openListedDisk(listed, reader)->sectorCount(), 12U);
    EXPECT_EQ(disk.openedPaths.size(), 1U) << "the listed size is taken as listed";
}

}  // namespace
}  // namespace qvx
