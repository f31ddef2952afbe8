#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixtures/temp_dir.h"
#include "fixtures/tool_images.h"

namespace qvx {
namespace {

struct CommandOutput {
    int exitCode;
    std::string out;
};

// Runs the built `qvx` with `arguments`; stderr (progress) is dropped unless asked for.
CommandOutput runQvx(const std::string& arguments, bool withStderr = false) {
    const std::string command = std::string(QVX_RUNTIME_DIR) + "/qvx " + arguments +
                                (withStderr ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, {}};
    }
    std::string out;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) {
        out.append(chunk, n);
    }
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(PartitionCommands, ListTheTableThenFindWhatAZeroedTableLost) {
    if (const auto missing = test::missingTools({"sfdisk", "mkfs.fat"}); !missing.empty()) {
        GTEST_SKIP() << "not installed: " << missing;
    }
    test::TempDir dir;
    const test::ToolImage image(dir / "card.img", 262'144);
    image.partition("label: dos\nstart=8192, size=204800, type=c\n");
    image.formatFat(8192, 204'800, 32);
    const std::string path = "'" + image.path().string() + "'";

    auto listed = runQvx("partitions --json " + path);
    ASSERT_EQ(listed.exitCode, 0);
    auto json = nlohmann::json::parse(listed.out);
    EXPECT_FALSE(json["searchAdvised"].get<bool>());
    ASSERT_EQ(json["partitions"].size(), 1U);
    EXPECT_EQ(json["partitions"][0]["label"], "Partition - 1 ( FAT32 )");
    EXPECT_EQ(json["partitions"][0]["startSector"], 8192);
    EXPECT_EQ(json["partitions"][0]["endSector"], 8192 + 204'800);

    image.zeroSector(0);
    listed = runQvx("partitions " + path);
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.out.find("find-partitions"), std::string::npos) << listed.out;

    const auto found = runQvx("find-partitions --json " + path);
    ASSERT_EQ(found.exitCode, 0);
    json = nlohmann::json::parse(found.out);
    EXPECT_TRUE(json["listed"].empty());
    ASSERT_EQ(json["added"].size(), 1U);
    EXPECT_EQ(json["added"][0]["label"], "Partition - 1 ( FAT32 )");
    EXPECT_EQ(json["added"][0]["startSector"], 8192);
    EXPECT_EQ(json["added"][0]["foundAt"], "1 MiB boundary");

    const auto text = runQvx("find-partitions " + path);
    EXPECT_NE(text.out.find("Partition - 1 ( FAT32 )"), std::string::npos) << text.out;
}

TEST(PartitionCommands, MissingSourceFailsWithOneLine) {
    for (const char* command : {"partitions", "find-partitions"}) {
        const auto result = runQvx(std::string(command) + " /nonexistent/disk.img", true);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "qvx: /nonexistent/disk.img: no such disk or image\n");
    }
}

}  // namespace
}  // namespace qvx
