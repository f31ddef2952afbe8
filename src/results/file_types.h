// The kind of a found file, told from its name alone, for the file list's "Type" column.
#pragma once

#include <span>
#include <string_view>

namespace qvx {

// One row of the built-in table: a description and the name endings that give it.
struct FileTypeRow {
    std::string_view description;
    // Shown instead when the FAT16 root directory is listed (two rows differ there).
    std::string_view fat16RootDescription;
    std::span<const std::string_view> endings;
};

// The 35 rows in the order they are searched.
std::span<const FileTypeRow> fileTypeTable();

// What a name that matches no row is.
inline constexpr std::string_view kPlainFileType = "File";

// The description of the first row, in table order, holding an ending that the name ends with
// exactly (case-sensitive; a name shorter than an ending is compared whole, so it never
// matches). `fat16Root` picks the FAT16-root column. Every description ends in "File" or
// "file", which is how a list row is later told from a folder row. Allocates nothing: the
// text lives as long as the program.
std::string_view classifyFileName(std::string_view name, bool fat16Root = false);

}  // namespace qvx
