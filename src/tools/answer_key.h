// The answer key of a disk image: every picture put into it, deleted and formatted-away ones
// included, with its SHA-256 and whether its bytes can still be carved whole. Tests and
// benchmarks compare what a carver saved against it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QByteArray>

#include "tools/card_story.h"

namespace qvx::tools {

struct AnswerKeyRow {
    std::string name;  // the original's file name
    std::string type;  // jpeg, png, gif, bmp, tiff, webp, cr3, rw2
    std::string fate;  // on the card, deleted, or formatted away
    std::uint64_t bytes = 0;
    std::string sha256;
    std::optional<std::uint64_t> firstSector;  // where the whole file lies, if it does
    Survival expected = Survival::Whole;
};

// Replays the plan to learn each picture's fate, finds each original (in `originals`) in
// the image, and fails when a picture did not end up as the plan says.
std::vector<AnswerKeyRow> buildAnswerKey(const std::vector<StoryStep>& plan,
                                         const std::filesystem::path& originals,
                                         std::span<const std::byte> image);

// Tab-separated with a header line; the first sector is "-" where there is none.
void writeAnswerKey(const std::vector<AnswerKeyRow>& rows, const std::filesystem::path& file);

std::string sha256Hex(const QByteArray& bytes);

// The picture type a file name's extension stands for; empty for anything else.
std::string pictureTypeOf(const std::string& name);

}  // namespace qvx::tools
