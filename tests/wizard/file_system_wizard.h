// What the wizard tests of the file-system searches share: FAT volumes made by mkfs.fat and
// filled by mtools, the walk from the disk page to the results page, and reading the list.
#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controls/file_list_model.h"
#include "filesystems/folder_tree.h"
#include "fixtures/temp_dir.h"
#include "gated_source.h"
#include "scripted_prompts.h"
#include "wizard/wizard_window.h"

namespace qvx::test {

struct VolumeCase {
    const char* what;
    std::uint64_t megabytes;
    std::vector<std::string> mkfs;
    const char* typeText;
};

inline const VolumeCase kFat16Case{"FAT16", 16, {"-F", "16", "-s", "4"}, "FAT16"};
inline const VolumeCase kFat32Case{"FAT32", 40, {"-F", "32", "-s", "1"}, "FAT32"};

::testing::AssertionResult ran(const std::vector<std::string>& argv);

// A FAT volume that fills the image from sector 0: a disk without a partition table.
class ToolVolume {
  public:
    ToolVolume(const TempDir& dir, const VolumeCase& c);
    // Runs an mtools command (its first argument) on the image.
    ::testing::AssertionResult run(std::vector<std::string> argv) const;
    ::testing::AssertionResult put(const std::string& path, const std::string& contents) const;
    const std::filesystem::path& image() const { return image_; }

  private:
    std::filesystem::path image_;
    std::filesystem::path scratch_;
};

std::string fileText(const std::filesystem::path& file);

// Row texts of the list: "name|type".
QStringList listRows(const FileListModel& files);
int rowNamed(const FileListModel& files, const std::string& name);
NodeId folderNamed(const FolderTree& tree, const std::string& name);

// A wizard, shown, whose one disk is `image`, read from `source` when given.
std::unique_ptr<CChildDialogExDemoDlg> wizardOver(const std::filesystem::path& image,
                                                  const TempDir& dir, ScriptedPrompts& prompts,
                                                  std::shared_ptr<SectorSource> source = {});

// The image's sectors in memory, behind a closed gate at sector `gate`.
std::shared_ptr<GatedSource> gatedCopy(const std::filesystem::path& image, std::uint64_t gate);

// Chooses the first disk and `mode`'s button, checks the partition page's entry (the disk's
// one volume of `typeText`, `sectors` long), and runs the search to its end on the results
// page.
void searchToResults(CChildDialogExDemoDlg& wizard, const QString& typeText, std::uint64_t sectors);

// Handles events until a message starting with `start` was shown; returns it.
QString waitForMessage(ScriptedPrompts& prompts, const QString& start);

}  // namespace qvx::test
