/*
 * Checks how a found file's name maps to the type text shown in the list, and the shape of the
 * table behind it. A name is matched by its end against each row's endings, case-sensitively, so
 * only the listed spellings match. Each row has one text for anywhere and one for a FAT16 root.
 * The table tests walk every row and ending, so a change to either the table or the matcher shows
 * up here.
 */
#include "results/file_types.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(ClassifyFileName, NamesFromTheListsOfRecoveredFiles) {
    struct Case {
        const char* name;
        const char* anywhere;
        const char* inFat16Root;
    };
    // Endings are matched as text, so a name equal to an ending matches, and a dot-less ending
    // matches names such as "MYHTML". Names with no listed ending, the empty one included, give
    // "File". In a FAT16 root, archives such as .zip and .sitx read "Compressed File" and registry
    // files "Windows Registry file".
    const Case cases[] = {
        {"IMG_0001.JPG", "Image File", "Image File"},
        {"img_0001.jpg", "Image File", "Image File"},
        {"scan.jpeg", "Image File", "Image File"},
        {"SCAN.JPEG", "Image File", "Image File"},
        {"Scan.Jpeg", "File", "File"},  // only the all-upper and all-lower forms are known
        {"report.docx", "Microsoft Word File", "Microsoft Word File"},
        {"REPORT.DOCX", "Microsoft Word File", "Microsoft Word File"},
        {"report.Docx", "File", "File"},
        {"archive.zip", "Winzip File", "Compressed File"},
        {"settings.reg", "Registry file", "Windows Registry file"},
        {"index.HTML", "Web file", "Web file"},
        {"index.xhtml", "Web file", "Web file"},
        {"MYHTML", "Web file", "Web file"},  // the dot-less web endings match any name
        {"html", "Web file", "Web file"},
        {"song.au", "Sound file", "Sound file"},
        {"SONG.AU", "Sound file", "Sound file"},
        {"clip.rm", "Video File", "Video File"},
        {"CLIP.RM", "Video File", "Video File"},
        {"run.ws", "Scripting File", "Scripting File"},
        {"main.c", "C++ file", "C++ file"},
        {"main.h", "Header file", "Header file"},
        {"a.db", "Database File", "Database File"},
        {"movie.torrent", "BitTorrent File", "BitTorrent File"},
        {"notes.TXT", "Text file", "Text file"},
        {"debug.log", "Text file", "Text file"},
        {"photo.jpg.bak", "Backup File", "Backup File"},  // the end of the name decides
        {"photo.bak.jpg", "Image File", "Image File"},
        {"README", "File", "File"},
        {"", "File", "File"},
        {".c", "C++ file", "C++ file"},         // a name as short as its ending
        {"c", "File", "File"},                  // shorter than every ending
        {"x.eps", "Image File", "Image File"},  // ends in "ps" too, but not in ".ps"
        {"tune.midi", "Sound file", "Sound file"},
        {"data.mdbx", "Database File", "Database File"},
        {"arch.sitx", "Winzip File", "Compressed File"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyFileName(c.name), c.anywhere) << c.name;
        // Passing true asks for the FAT16-root text.
        EXPECT_EQ(classifyFileName(c.name, true), c.inFat16Root) << c.name << " in a FAT16 root";
    }
}

TEST(FileTypeTable, RowsEndingsAndDescriptionsAsListed) {
    const auto table = fileTypeTable();
    // Pins the row count here and the totals below, so adding, dropping or moving an ending or a
    // text fails this test.
    ASSERT_EQ(table.size(), 35u);
    EXPECT_EQ(table.front().description, "Microsoft Word File");
    EXPECT_EQ(table.back().description, "Text file");

    std::size_t endings = 0;
    std::size_t rowsDifferingInFat16Root = 0;
    for (const auto& row : table) {
        endings += row.endings.size();
        rowsDifferingInFat16Root += row.description != row.fat16RootDescription ? 1 : 0;
        // Opening a row tells files from folders by these last four letters.
        for (const auto text : {row.description, row.fat16RootDescription}) {
            EXPECT_TRUE(text.ends_with("File") || text.ends_with("file")) << text;
            // Each text is at most 32 characters.
            EXPECT_LE(text.size(), 32u) << text;
        }
    }
    EXPECT_EQ(endings, 232u);
    // Only 2 rows give a different text in a FAT16 root.
    EXPECT_EQ(rowsDifferingInFat16Root, 2u);
}

TEST(FileTypeTable, EveryEndingGivesItsOwnRowWhateverComesBefore) {
    std::set<std::string_view> seen;
    for (const auto& row : fileTypeTable()) {
        for (const auto ending : row.endings) {
            // insert's second is false when the ending is already in the set, which catches an
            // ending listed in two rows.
            EXPECT_TRUE(seen.insert(ending).second) << ending << " is listed twice";
            EXPECT_GE(ending.size(), 2u);
            EXPECT_LE(ending.size(), 8u);
            // Each ending is tried alone, after one character, and after a long name with spaces
            // and a dot. The result must depend only on the ending and come from that ending's own
            // row, not from a shorter ending in another row.
            for (const std::string prefix : {"", "x", "some long name with spaces."}) {
                EXPECT_EQ(classifyFileName(prefix + std::string(ending)), row.description)
                    << prefix << ending;
                EXPECT_EQ(classifyFileName(prefix + std::string(ending), true),
                          row.fat16RootDescription)
                    << prefix << ending;
            }
        }
    }
}

}  // namespace
}  // namespace qvx
