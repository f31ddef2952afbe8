// What the real-data tests share: carving with the built `qvx`, hashing files, and reading an
// answer key (the table of pictures put into an image, see qvx-demo-pictures).
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures/run_program.h"

namespace qvx::test {

// `qvx carve SOURCE --save FOLDER` with the extra arguments, from the build's bin folder.
ProgramRun carveAndSave(const std::filesystem::path& source, const std::filesystem::path& folder,
                        const std::vector<std::string>& extraArguments);

std::string sha256OfFile(const std::filesystem::path& file);
std::string sha256Of(const std::string& bytes);

// The SHA-256 of every file in `folder`, after `normalise` (identity when not given).
std::set<std::string> hashesOfFilesIn(const std::filesystem::path& folder,
                                      std::string (*normalise)(const std::string&) = nullptr);

struct AnswerKeyRow {
    std::string name;
    std::string fate;
    std::string sha256;
    std::string firstSector;
    std::string expected;  // "whole" when the picture can be carved byte for byte
};

std::vector<AnswerKeyRow> readAnswerKey(const std::filesystem::path& file);

}  // namespace qvx::test
