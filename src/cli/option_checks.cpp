/*
 * Builds each CLI11 validator once, as a function-local static, so every option shares it. A
 * validator accepts a value by returning an empty text and refuses it by returning the message.
 */
#include "cli/option_checks.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace qvx::cli {

const CLI::Validator& wholeNumber() {
    static const CLI::Validator check(
        [](std::string& text) -> std::string {
            std::uint64_t value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            // from_chars fails on a sign, a leading space or a value past 2^64 - 1. Stopping short
            // of the end means there are trailing characters, as in 12x.
            if (text.empty() || error != std::errc() || stop != end) {
                return "must be a whole number from 0 to 18446744073709551615, not '" + text + "'";
            }
            return {};
        },
        "NUMBER");
    return check;
}

const CLI::Validator& folderName() {
    static const CLI::Validator check(
        [](std::string& text) -> std::string {
            return text.empty() ? "needs a folder name, not an empty text" : std::string();
        },
        "FOLDER");
    return check;
}

}  // namespace qvx::cli
