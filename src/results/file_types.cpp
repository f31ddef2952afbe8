/*
 * Maps a file name to a type description by its ending, using a fixed table of 35 rows, each
 * pairing two description texts with a list of endings. classifyFileName walks the rows in table
 * order, and each row's endings in their order, and returns the first hit; fileTypeTable hands out
 * the same rows read-only. All texts are string literals, so the returned views stay valid for the
 * whole run and nothing is allocated.
 */
#include "results/file_types.h"

#include <array>

namespace qvx {
namespace {

using namespace std::string_view_literals;

// Each array holds an ending only in all upper and all lower case, and matching is case-sensitive,
// so Report.Doc matches no row and becomes File. The arrays are constexpr globals, so the rows'
// spans over them never dangle.
constexpr std::array kEndings1{".DOC"sv, ".doc"sv, ".docx"sv, ".DOCX"sv};
constexpr std::array kEndings2{".PPT"sv,  ".ppt"sv,  ".PPTX"sv, ".pptx"sv,
                               ".PPSX"sv, ".ppsx"sv, ".PPS"sv,  ".pps"sv};
constexpr std::array kEndings3{".XLS"sv, ".xls"sv, ".XLSX"sv, ".xlsx"sv};
constexpr std::array kEndings4{".ICO"sv, ".ico"sv};
constexpr std::array kEndings5{".PDF"sv, ".pdf"sv};
constexpr std::array kEndings6{".EXE"sv, ".exe"sv, ".bat"sv, ".BAT"sv, ".com"sv, ".COM"sv};
constexpr std::array kEndings7{".TTF"sv, ".ttf"sv, ".FON"sv, ".fon"sv,
                               ".FNT"sv, ".fnt"sv, ".OTF"sv, ".otf"sv};
constexpr std::array kEndings8{
    ".PS"sv,  ".ps"sv,  ".AI"sv,  ".ai"sv,  ".BMP"sv, ".bmp"sv,  ".GIF"sv, ".gif"sv, ".PNG"sv,
    ".png"sv, ".PSD"sv, ".psd"sv, ".PSP"sv, ".psp"sv, ".THM"sv,  ".thm"sv, ".TIF"sv, ".tif"sv,
    ".DRW"sv, ".drw"sv, ".DXF"sv, ".dxf"sv, ".EPS"sv, ".eps"sv,  ".SVG"sv, ".svg"sv, ".JPG"sv,
    ".jpg"sv, ".MNG"sv, ".mng"sv, ".PCT"sv, ".pct"sv, ".JPEG"sv, ".jpeg"sv};
// Archive endings: these give Winzip File normally and Compressed File in the FAT16 root, one of
// the two rows whose texts differ.
constexpr std::array kEndings9{".ZIP"sv, ".zip"sv, ".RAR"sv, ".rar"sv, ".7Z"sv,   ".7z"sv,
                               ".DEB"sv, ".deb"sv, ".GZ"sv,  ".gz"sv,  ".PKG"sv,  ".pkg"sv,
                               ".SEA"sv, ".sea"sv, ".SIT"sv, ".sit"sv, ".SITX"sv, ".sitx"sv};
constexpr std::array kEndings10{".htm"sv, ".HTM"sv, "HTML"sv,   "html"sv, ".ASP"sv, ".asp"sv,
                                ".CSS"sv, ".css"sv, ".JS"sv,    ".js"sv,  ".JSP"sv, ".jsp"sv,
                                ".PHP"sv, ".php"sv, ".XHTML"sv, "xhtml"sv};
constexpr std::array kEndings11{".chm"sv, ".CHM"sv};
// The other row with a FAT16-root text of its own: Registry file normally, Windows Registry file
// in the FAT16 root.
constexpr std::array kEndings12{".REG"sv, ".reg"sv};
constexpr std::array kEndings13{".WAV"sv, ".wav"sv, ".AU"sv,  ".au"sv,  ".MP3"sv,  ".mp3"sv,
                                ".M4A"sv, ".m4a"sv, ".MID"sv, ".mid"sv, ".MIDI"sv, ".midi"sv,
                                ".MPA"sv, ".mpa"sv, ".WMA"sv, ".wma"sv, ".AMR"sv,  ".amr"sv,
                                ".RA"sv,  ".ra"sv,  ".RAM"sv, ".ram"sv, ".M3U"sv,  ".m3u"sv,
                                ".IFF"sv, ".iff"sv, ".AIF"sv, ".aif"sv, ".AAC"sv,  ".aac"sv};
constexpr std::array kEndings14{".AVI"sv, ".avi"sv, ".MOV"sv, ".mov"sv, ".MKV"sv, ".mkv"sv,
                                ".FLV"sv, ".flv"sv, ".ASX"sv, ".asx"sv, ".ASF"sv, ".asf"sv,
                                ".3GP"sv, ".3gp"sv, ".3G2"sv, ".3g2"sv, ".MP4"sv, ".mp4"sv,
                                ".MPG"sv, ".mpg"sv, ".SWF"sv, ".swf"sv, ".VOB"sv, ".vob"sv,
                                ".WMV"sv, ".wmv"sv, ".QT"sv,  ".qt"sv,  ".RM"sv,  ".rm"sv};
constexpr std::array kEndings15{".BAK"sv, ".bak"sv, ".BUP"sv, ".bup"sv, ".GHO"sv,
                                ".gho"sv, ".OLD"sv, ".old"sv, ".ORI"sv, ".ori"sv};
constexpr std::array kEndings16{".CPP"sv, ".cpp"sv, ".C"sv, ".c"sv};
constexpr std::array kEndings17{".VB"sv, ".vb"sv, ".WS"sv, ".ws"sv};
constexpr std::array kEndings18{".LNK"sv, ".lnk"sv, ".SYS"sv, ".sys"sv};
constexpr std::array kEndings19{".ISO"sv, ".iso"sv, ".VCD"sv, ".vcd"sv};
constexpr std::array kEndings20{".MDBX"sv, ".mdbx"sv, ".SQL"sv, ".sql"sv,
                                ".MDB"sv,  ".mdb"sv,  ".DB"sv,  ".db"sv};
constexpr std::array kEndings21{".JAVA"sv, ".java"sv};
constexpr std::array kEndings22{".PIF"sv, ".pif"sv};
constexpr std::array kEndings23{".TORRENT"sv, ".torrent"sv};
constexpr std::array kEndings24{".PL"sv, ".pl"sv};
constexpr std::array kEndings25{".TMP"sv, ".tmp"sv};
constexpr std::array kEndings26{".H"sv, ".h"sv};
constexpr std::array kEndings27{".MSI"sv, ".msi"sv};
constexpr std::array kEndings28{".RTF"sv, ".rtf"sv};
constexpr std::array kEndings29{".MSG"sv, ".msg"sv};
constexpr std::array kEndings30{".CSV"sv, ".csv"sv};
constexpr std::array kEndings31{".DAT"sv, ".dat"sv};
constexpr std::array kEndings32{".DLL"sv, ".dll"sv};
constexpr std::array kEndings33{".XML"sv, ".xml"sv};
constexpr std::array kEndings34{".WKS"sv, ".wks"sv};
// The last row, so a name ending .txt is tried against every ending above before it matches here.
constexpr std::array kEndings35{".TXT"sv, ".txt"sv, ".LOG"sv, ".log"sv};

// Searched in this order; within a row, the endings in theirs.
constexpr std::array<FileTypeRow, 35> kRows{{
    {"Microsoft Word File", "Microsoft Word File", kEndings1},
    {"Microsoft Power Point File", "Microsoft Power Point File", kEndings2},
    {"Microsoft Excel File", "Microsoft Excel File", kEndings3},
    {"Icon file", "Icon file", kEndings4},
    {"PDF file", "PDF file", kEndings5},
    {"Executable file", "Executable file", kEndings6},
    {"Font file", "Font file", kEndings7},
    {"Image File", "Image File", kEndings8},
    {"Winzip File", "Compressed File", kEndings9},
    {"Web file", "Web file", kEndings10},
    {"Help File", "Help File", kEndings11},
    {"Registry file", "Windows Registry file", kEndings12},
    {"Sound file", "Sound file", kEndings13},
    {"Video File", "Video File", kEndings14},
    {"Backup File", "Backup File", kEndings15},
    {"C++ file", "C++ file", kEndings16},
    {"Scripting File", "Scripting File", kEndings17},
    {"System File", "System File", kEndings18},
    {"Disk File", "Disk File", kEndings19},
    {"Database File", "Database File", kEndings20},
    {"Java Source Code File", "Java Source Code File", kEndings21},
    {"Program Information File", "Program Information File", kEndings22},
    {"BitTorrent File", "BitTorrent File", kEndings23},
    {"Perl Script File", "Perl Script File", kEndings24},
    {"Temporary File", "Temporary File", kEndings25},
    {"Header file", "Header file", kEndings26},
    {"Windows Installer Package File", "Windows Installer Package File", kEndings27},
    {"Rich Text Format File", "Rich Text Format File", kEndings28},
    {"Mail Message File", "Mail Message File", kEndings29},
    {"Comma Separated Values File", "Comma Separated Values File", kEndings30},
    {"Data File", "Data File", kEndings31},
    {"Dynamic Link Library File", "Dynamic Link Library File", kEndings32},
    {"XML File", "XML File", kEndings33},
    {"Microsoft Works Spreadsheet File", "Microsoft Works Spreadsheet File", kEndings34},
    {"Text file", "Text file", kEndings35},
}};

}  // namespace

// A span over the static array: the caller gets the rows in search order without a copy.
std::span<const FileTypeRow> fileTypeTable() {
    return kRows;
}

std::string_view classifyFileName(std::string_view name, bool fat16Root) {
    // Row order decides between rows: the first row with a matching ending wins, and no later row
    // is looked at. For setup.EXE the first five rows fail and row 6 gives Executable file.
    for (const auto& row : kRows) {
        for (const auto ending : row.endings) {
            // ends_with compares the last ending.size() characters; a name shorter than the ending
            // never matches, and an empty name matches nothing.
            if (name.ends_with(ending)) {
                // The flag picks a column, not a row: a.zip gives Winzip File, or Compressed File
                // when fat16Root is true.
                return fat16Root ? row.fat16RootDescription : row.description;
            }
        }
    }
    // Reached by names with no ending from the table, including those that differ from one only in
    // case.
    return kPlainFileType;
}

}  // namespace qvx
