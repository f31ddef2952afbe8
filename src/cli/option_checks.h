// Checks for the command line's values, added to its options with ->check().
//
// CLI11 alone reads "-1" for an unsigned option as 2^64 - 1, clamps a larger number to the
// largest one, and answers "abc" for a range-checked option with "not in range"; an empty
// folder name would be taken as the working folder. These refuse all of them.
#pragma once

#include <CLI/CLI.hpp>

namespace qvx::cli {

// Decimal digits only (no sign, no spaces), at most 18446744073709551615.
const CLI::Validator& wholeNumber();

// Any text but the empty one.
const CLI::Validator& folderName();

}  // namespace qvx::cli
