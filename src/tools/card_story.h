// The life of the demo memory card, written as a plan of file-system steps that
// scripts/make-demo-card carries out with the tools a user's computer would use (sfdisk,
// mkfs.fat, mtools): pictures taken, some deleted, the card quick-formatted, a few new ones
// written. The plan also says, for every picture, whether its bytes should survive in one
// piece, so that the answer key can check that the card came out as the story says.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvx::tools {

// What should become of a picture's bytes on the finished card.
enum class Survival {
    Whole,        // every byte still there, in one run of sectors
    Overwritten,  // files written later took its first sectors
    Fragmented,   // the file system split it over two gaps
};

std::string survivalName(Survival survival);

// One line of the plan. Steps: "format LABEL VOLUME-ID", "mkdir PATH",
// "copy PATH FILE TIME SURVIVAL", "delete PATH", "reuse-gaps".
struct StoryStep {
    std::string action;
    std::vector<std::string> arguments;
};

// Writes every file of the story into `folder` (the originals) and the plan as
// `folder/plan.tsv`; returns the steps.
std::vector<StoryStep> writeCardStory(const std::filesystem::path& folder);

std::vector<StoryStep> readPlan(const std::filesystem::path& planFile);

}  // namespace qvx::tools
