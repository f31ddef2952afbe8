// Signature tables: which sector starts which picture type, loaded from plain text files.
//
// A table file is a sequence of records of exactly four lines (extension, maximum size,
// signature in hexadecimal, remark). The value of a line is the text after its last colon, or
// the whole line when it has none, so each line may carry a free label that explains it. Only
// the signature line is trimmed; the other values are used exactly as they stand (so a label
// "Extension: .jpg" gives the extension " .jpg", with its space).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace qvx {

// One entry of a signature table. The texts are kept as the table gives them; `signature`
// holds the same bytes as `signatureDigits` for matching.
struct FileType {
    std::string extension;        // appended to the picture's name unchanged (dot included)
    std::string maxSize;          // decimal text: most bytes collected for one picture
    std::string signatureDigits;  // the signature bytes as unsigned decimals, joined
    std::string remark;           // what the entry is; the passes never read it
    std::string signatureLength;  // decimal text of the number of signature bytes
    std::vector<std::uint8_t> signature;

    // The number read from `maxSize`, limited to what one picture may hold (see the .cpp).
    std::int64_t maxSizeBytes() const;
};

// Ordered: a sector is tested from the first entry to the last and the first match wins.
using SignatureTable = std::vector<FileType>;

// The leading-digits decimal reading used for every number in a table: leading white space
// skipped, an optional sign, the digits up to the first other character; no digits read 0.
// Values beyond the 64-bit range saturate.
std::int64_t readDecimal(std::string_view text);

// The value of a table line: the text after its last colon, or the whole line.
std::string_view lineValue(std::string_view line);

// The signature line's value converted into bytes: two characters per byte, hexadecimal
// digits (any other character counts as digit 0); a single character left over at the end
// is one byte of its own. Trims white space at both ends first.
std::vector<std::uint8_t> signatureFromHex(std::string_view value);

// Appends the records of a table file's text to `table`. Lines end at a line feed; a carriage
// return before it is dropped; lines missing at the end of the last record read as empty.
void appendSignatureRecords(std::string_view fileText, SignatureTable& table);

// Appends the records of the file at `path` to `table` (loading twice appends twice). A file
// that is missing or cannot be read leaves the table as it was and gives an Error whose
// message says which file and why; the search then finds nothing from that file.
Status loadSignatureTable(const std::filesystem::path& path, SignatureTable& table);

// The folder that holds the running executable (where the table files are delivered).
std::optional<std::filesystem::path> executableFolder();

// The two delivered table files.
inline constexpr std::string_view kGeneralTableFile = "Tarvic.dll";
inline constexpr std::string_view kThoroughTableFile = "TarvicAdv.dll";

// loadSignatureTable for `fileName` in the executable's folder.
Status loadSignatureTableBesideExecutable(std::string_view fileName, SignatureTable& table);

}  // namespace qvx
