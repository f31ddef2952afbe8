/*
 * Parses signature table text into FileType records and loads table files, either from a path or
 * from beside the executable. LineReader splits the text. appendSignatureRecords takes four lines
 * per record and keeps the text after each line's last colon. It turns the signature into bytes
 * and derives signatureDigits and signatureLength from them. Loading reads the whole file before
 * parsing, so a failed open or read appends nothing.
 */
#include "carving/signature_table.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <fmt/format.h>

#include "core/number_text.h"
#include "core/trimmed.h"

namespace qvx {

namespace {

// Hands out the lines of a text one by one; past the end every line reads as empty.
class LineReader {
  public:
    // Empty text starts at the end, so an empty file gives no records.
    explicit LineReader(std::string_view text) : rest_(text), done_(text.empty()) {}

    bool atEnd() const { return done_; }

    std::string_view next() {
        if (done_) {
            return {};
        }
        const auto feed = rest_.find('\n');
        std::string_view line = rest_.substr(0, feed);
        if (feed == std::string_view::npos) {
            done_ = true;  // the last line needs no line feed
        } else {
            rest_.remove_prefix(feed + 1);
            // Ending when only the final line feed is left keeps "a\nb\n" at two lines, not three.
            if (rest_.empty()) {
                done_ = true;
            }
            // The carriage return is dropped only from lines ended by a line feed; a last line
            // without one keeps it.
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
        }
        return line;
    }

  private:
    std::string_view rest_;
    bool done_;
};

}  // namespace

std::int64_t FileType::maxSizeBytes() const {
    // The collected picture lives in memory; beyond 2 GiB a table value is a mistake, not a
    // picture, and must not make the pass grow one buffer without bound.
    constexpr std::int64_t kLargestPicture = std::numeric_limits<std::int32_t>::max();
    // Caps at 2147483647; negative text stays negative, since only the upper bound is applied.
    return std::min(readDecimal(maxSize), kLargestPicture);
}

std::int64_t readDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isAsciiSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Clamping to the int64 maximum before the cast keeps both the cast and the negation within
    // range.
    const auto value = static_cast<std::int64_t>(std::min(leadingDecimal(text.substr(i)), kMax));
    return negative ? -value : value;
}

std::string_view lineValue(std::string_view line) {
    // The last colon is used, so "Max size: 500000" gives " 500000", space included.
    const auto colon = line.rfind(':');
    return colon == std::string_view::npos ? line : line.substr(colon + 1);
}

std::vector<std::uint8_t> signatureFromHex(std::string_view value) {
    value = trimmed(value);
    std::vector<std::uint8_t> bytes;
    bytes.reserve((value.size() + 1) / 2);
    // Odd lengths end with a one-character byte: "4A4" gives 0x4A, 0x04.
    for (std::size_t i = 0; i < value.size(); i += 2) {
        // A character that is not a hex digit counts as 0.
        unsigned number = hexDigitValue(value[i]).value_or(0);
        if (i + 1 < value.size()) {
            number = number * 16 + hexDigitValue(value[i + 1]).value_or(0);
        }
        bytes.push_back(static_cast<std::uint8_t>(number));
    }
    return bytes;
}

void appendSignatureRecords(std::string_view fileText, SignatureTable& table) {
    LineReader lines(fileText);
    while (!lines.atEnd()) {
        FileType entry;
        // Each pass takes four lines even if the text ends early; missing lines read empty, so a
        // partial record at the end still becomes an entry.
        entry.extension = lineValue(lines.next());
        entry.maxSize = lineValue(lines.next());
        entry.signature = signatureFromHex(lineValue(lines.next()));
        entry.remark = lineValue(lines.next());
        // Decimals are joined without separators: bytes 255 216 give "255216".
        for (const auto byte : entry.signature) {
            entry.signatureDigits += std::to_string(byte);
        }
        entry.signatureLength = std::to_string(entry.signature.size());
        table.push_back(std::move(entry));
    }
}

Status loadSignatureTable(const std::filesystem::path& path, SignatureTable& table) {
    // Binary mode passes carriage returns through unchanged, and LineReader drops them.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Error{ErrorCode::NotFound,
                     fmt::format("signature table {} cannot be opened ({}); no pictures of its "
                                 "types will be found",
                                 path.string(), std::strerror(errno)),
                     {}};
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        return Error{ErrorCode::Io,
                     fmt::format("signature table {} cannot be read; no pictures of its types "
                                 "will be found",
                                 path.string()),
                     {}};
    }
    appendSignatureRecords(text.view(), table);
    return success();
}

std::optional<std::filesystem::path> executableFolder() {
    std::array<char, 4096> target{};
    // readlink does not end the text with a zero, so the returned length bounds the string; -1 on
    // failure and 0 both give nullopt.
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size() - 1);
    if (length <= 0) {
        return std::nullopt;
    }
    return std::filesystem::path(std::string(target.data(), static_cast<std::size_t>(length)))
        .parent_path();
}

Status loadSignatureTableBesideExecutable(std::string_view fileName, SignatureTable& table) {
    const auto folder = executableFolder();
    if (!folder) {
        return Error{ErrorCode::NotFound,
                     fmt::format("the program's folder cannot be found, so signature table {} "
                                 "cannot be loaded; no pictures of its types will be found",
                                 fileName),
                     {}};
    }
    return loadSignatureTable(*folder / fileName, table);
}

}  // namespace qvx
