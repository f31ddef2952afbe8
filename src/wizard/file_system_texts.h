// The texts of the file-system searches in the wizard (the mode buttons, the partition page,
// the search and the results page), shown exactly as written here.
#pragma once

namespace qvx::texts {

// Disk page: the search modes.
inline constexpr const char* kStandardSearch = "Standard Search";
// The button label appears on screen spelled exactly as it is given here.
inline constexpr const char* kAdvanceSearch = "Advance Search";
inline constexpr const char* kRawSearch = "Raw Search";

// Partition page.
inline constexpr const char* kPartitionTypeLabel = "Partition Type :";
// The two spaces before the colon in kEndSectorLabel are part of the label and show on the page.
inline constexpr const char* kStartSectorLabel = "Start Sector :";
inline constexpr const char* kEndSectorLabel = "End Sector  :";
// The type box's choice that names no file system.
inline constexpr const char* kNoPartitionType = "Other";
// The adjacent literals are joined by the compiler into one string, so this message is a single
// text, not two.
inline constexpr const char* kSelectPartitionToRecover =
    "Select the partition to recover from left panel and then click on next button or use "
    "Searching Partition for search missing partition.";
// These three messages cover a missing type and start or end sectors that are not accepted. Each
// is one complete sentence, with no value appended.
inline constexpr const char* kSelectPartitionType = "Select partition type";
inline constexpr const char* kStartSectorNotValid = "Start sector is not valid";
inline constexpr const char* kEndingSectorNotValid = "Ending sector is not valid";

// The disk-details rows of a file-system search.
inline constexpr const char* kDiskNumberRow = "Disk Number : ";
// Every row label ends in a colon and a space, so its value is appended directly after it.
// kSearchRangeTo goes between the two ends of the range.
inline constexpr const char* kPartitionNumberRow = "Partiton Number : ";
inline constexpr const char* kPartitionTypeRow = "Partition Type : ";
inline constexpr const char* kSearchRangeRow = "Search Range : ";
inline constexpr const char* kSearchRangeTo = " to ";
inline constexpr const char* kSearchModeRow = "Search Mode : ";

// The search.
inline constexpr const char* kFileSearchRunningStatus =
    "You can stop searching Files and Folders by clicking on 'Stop Search' button. However, it "
    "is strongly recommended that you should allow the software to complete the searching "
    "Process.";
// The literals are joined into one status text. 'Save' is quoted as the toolbar button's name.
inline constexpr const char* kSelectAndSaveStatus =
    "Select Files and Folders from left Panel Directories' Tree and Click on 'Save' button in "
    "Toolbar to save recovered Files and Folders.";

// Advance Search: the identified file systems.
inline constexpr const char* kRecoverOrBackStatus =
    "Press 'Next' button to Recover Data. Or to select another Partition press 'Back' button.";
inline constexpr const char* kFileSystemItem = "File System ";  // + number + " - " + name
// The number, the padding spaces and the trailing spaces are all part of each row label. A value
// is appended after the final spaces, so changing the padding moves where the values start.
inline constexpr const char* kFileSystemRow = "1.   File System                        :    ";
inline constexpr const char* kPartitionTypeFsRow = "2.   Partition Type                    :    ";
inline constexpr const char* kFileSystemStartRow = "3.   File System Start                :    ";
inline constexpr const char* kSectorsPerClusterRow = "4.   Sectors Per Clusters          :    ";

// Results page.
inline constexpr const char* kCurrentFolder = "Current Folder";
inline constexpr const char* kOpenContaningFolder = "Open Contaning Folder";
// This tip is a separate constant from the menu item's label, so changing one leaves the other as
// it is.
inline constexpr const char* kOpenContainingFolderTip = "Open Containing Folder";
inline constexpr const char* kOpenMenuItem = "Open";
inline constexpr const char* kSaveMenuItem = "Save";
inline constexpr const char* kSaveAllMenuItem = "Save All";
// The filter over the file list.
inline constexpr const char* kNameFilterHint = "Names containing...";
// These are the filter's fixed choices, next to the free-text name hint.
inline constexpr const char* kAnyType = "All Types";
inline constexpr const char* kDeletedOnly = "Deleted only";
// The preview of the selected picture file.
inline constexpr const char* kNoPreview = "No preview";
// This single character is shown where there is no picture to show.
inline constexpr const char* kNoPicture = "?";
inline constexpr const char* kReadingPreview = "Reading...";
inline constexpr const char* kPreviewUndecoded = "This file does not decode as a picture.";
// The text ends in ": ", so whatever is appended follows on the same line.
inline constexpr const char* kPreviewUnreadable = "This file cannot be read: ";
inline constexpr const char* kPreviewCut = "Only the start of this large file was read.";
inline constexpr const char* kPreviewGathered =
    "Its data was gathered from free clusters and may hold parts of other files.";

// Opening one file.
inline constexpr const char* kOpeningFile = "Opening File : ";
inline constexpr const char* kPleaseWaitOpening = "This may take a while, Please wait...";
// The trailing newline puts whatever is appended onto a line of its own.
inline constexpr const char* kNoApplicationOpens =
    "No application is set up to open this file. It was saved as:\n";

// Saving.
inline constexpr const char* kSavingTitle = "Saving Files";
inline constexpr const char* kNothingMarked =
    "No file is marked. Check folders in the left panel or select files in the list.";
inline constexpr const char* kCountingTitle = "Calculating Number of Files...";
inline constexpr const char* kCountingText = "Calculating Total Number of Files, Please Wait ...";
inline constexpr const char* kTotalFiles = "Total Files :";
// The trailing space is part of the button text.
inline constexpr const char* kStopCounting = "Stop ";
inline constexpr const char* kReplaceTitle = "Replace File Confirmation";
// The padding spaces are part of both labels and show as written.
inline constexpr const char* kReplaceFileName = "File Name            :";
inline constexpr const char* kReplaceNewFileName = "New File Name    :";
inline constexpr const char* kApplyToAll = "Apply the answer to all the files";
inline constexpr const char* kOverwrite = "Overwrite";
inline constexpr const char* kRename = "Rename";
inline constexpr const char* kSkip = "Skip";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kWriteErrorTitle = "Error Writing Destination";
// In Qt button text the ampersand is not shown. It marks the next letter as the keyboard mnemonic,
// which is why kSkipOne differs from the plain kSkip.
inline constexpr const char* kAbort = "&Abort";
inline constexpr const char* kSkipOne = "&Skip";
inline constexpr const char* kSkipAll = "Skip All";
// %1: how many files, %2: their names.
inline constexpr const char* kFat32Warning =
    "The destination folder is on a FAT32 file system, which cannot hold a file of 4 GB or "
    "more. These marked files are that large (%1):\n%2\n\nSave the other files without them?";

}  // namespace qvx::texts
