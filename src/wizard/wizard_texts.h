// The wizard's own texts: captions, guidance lines, questions and messages. They are shown to
// the user exactly as written here, odd spacing and typographic quotes included (UTF-8).
#pragma once

namespace qvx::texts {

// Caption of the prompts' message boxes and questions, and the splash's window title and heading.
// kAboutMenuItem, kCloseQuestion and kDestinationLabel repeat the same name in their own words, so
// a rename must change them too.
inline constexpr const char* kAppTitle = "QVX - Vorlane";
inline constexpr const char* kAboutMenuItem = "About QVX - Vorlane...";
// The trailing space keeps whatever is appended right after it separated by a space.
inline constexpr const char* kVersionPrefix = "Version - ";

// Status lines.
inline constexpr const char* kSelectDiskStatus =
    " Select the disk from left Panel from which you want to recover data and press ‘Next’ "
    "button to continue...";
// Status line for the Entire Disk choice; it quotes the 'Next' button, whose caption is kNext.
inline constexpr const char* kEntireDiskStatus =
    "If ‘Entire Disk’ option is selected, QVX Dararevi searches lost data in the entire storage "
    "of selected disk. If you want to perform recovery within a specific sector range or in "
    "specific partition, please select other searching criteria. Else press ‘Next’ button to "
    "start searching data in Entire disk.";
// Names the slider and the fields captioned kStartSector and kEndSector, so those captions and
// this text must change together.
inline constexpr const char* kSectorRangeStatus =
    "‘Sector Range’ option provides facility to specify the range of start and end sectors of "
    "storage media within which you want to perform searching for lost data. Please drag Left "
    "and Right edges of Slider to enter sector range or you can also enter these values in "
    "‘Start Sector’ and ‘End Sector’ fields manually.";
// Names the button whose caption is kSearchMorePartitions, so both change together.
inline constexpr const char* kSectorsInPartitionStatus =
    "‘Sectors in Partition’ option provides facility to perform searching for lost data in a "
    "specific partition of disk. Even If partitions of selected disk are deleted or lost, you can "
    "find and locate missing Partitions by clicking on ‘Search More Partitions’ button. Select "
    "Partition and Press ‘Next’ button to start searching data.";
// Names the button captioned kStopSearchingPartitions, so both change together.
inline constexpr const char* kPartitionSearchRunningStatus =
    "To stop press 'Stop Searching Partitions' button or Please wait for the process to be "
    "completed. It is strongly recommended that you should allow the software to complete the "
    "Process.";
inline constexpr const char* kSelectPartitionStatus =
    "Select the Partition from left Panel from which you want to recover Data. Press 'Search More "
    "Partitions' button to search other Lost or Deleted Partitions. Press 'Next' button to start "
    "searching Data.";
// Paired with kSearchDoneStatus: one line while the picture search runs, the other once it is over
// and kBack leads to another disk.
inline constexpr const char* kSearchRunningStatus =
    "To Stop recovery, click on 'Stop' Button or please wait for the process to be completed.";
inline constexpr const char* kSearchDoneStatus =
    "To select another disk for recovery, click on ‘Back’ Button.";

// Messages and questions.
inline constexpr const char* kEndAboveMaximum =
    "The value of ‘End Sectors’ cannot be greater than the maximum number of sectors in drive.";
// Part of the range checks with kEndAboveMaximum and kStartBelowMinimum: end not above start, end
// above the maximum, start below the minimum.
inline constexpr const char* kEndNotAboveStart = "End Sector should be greater than Start Sector.";
// A start below Min would make the search read before the disk's first sector.
inline constexpr const char* kStartBelowMinimum =
    "The value of ‘Start Sector’ cannot be less than the minimum number of sectors in drive.";
inline constexpr const char* kEnterAnInteger = "Enter an integer.";
// Both exit questions read as Yes/No questions, the form ask() shows with No preselected; only
// kCloseQuestion names the program.
inline constexpr const char* kExitQuestion = "Do you want to Exit?";
inline constexpr const char* kCloseQuestion = "Do you want to exit from QVX - Vorlane?";

// Disk page.
inline constexpr const char* kMyComputer = "My Computer";
inline constexpr const char* kRefreshList = "Refresh List";
// Explains the button captioned kRefreshList.
inline constexpr const char* kRefreshNote =
    "Refresh this List of currently connected Storage Media";
// Ends with " : ", so a path placed right after it reads as label then path.
inline constexpr const char* kLogFolderLabel = "Path for Log File : ";
inline constexpr const char* kLogFolderTitle = "Please specify a folder for Log File...";
// Also the disk image chooser's caption: DesktopPrompts::chooseDiskImage strips the "..." and
// shows "Open Disk Image".
inline constexpr const char* kOpenDiskImage = "Open Disk Image...";
inline constexpr const char* kRemoveDiskImage = "Remove Image";
// %1 the image's path, %2 its item in the disk list.
inline constexpr const char* kImageAlreadyListed = "%1 is already listed as %2.";
// %1 is the image's path. The text counts a sector as 512 bytes, so by its own words a 300-byte
// file holds no sector.
inline constexpr const char* kImageEmpty =
    "%1 holds no sector to search: it is empty (or smaller than one sector of 512 bytes).";

// Criteria page.
inline constexpr const char* kCriteriaGroup = "Searching Criteria";
// The three search criteria, quoted by name in kEntireDiskStatus, kSectorRangeStatus and
// kSectorsInPartitionStatus.
inline constexpr const char* kEntireDisk = "Entire Disk";
inline constexpr const char* kSectorRange = "Sector Range";
inline constexpr const char* kSectorsInPartition = "Sectors in Partition";
// Caption of the option that adds the Thorough pass. kThoroughExplanation says it doubles the
// General pass's time, and kCompletionPoint1 refers back to it.
inline constexpr const char* kThoroughCheck = "Also perform QVX Thorough Scanning Algorithm Search";
inline constexpr const char* kThoroughExplanation =
    "QVX Thorough Scanning Algorithm Search empowers the recovery procedure to find such lost "
    "picture files that are not recoverable in General recovery procedure (most likely due to "
    "exceptional internal structure of such files). However, enabling the QVX Thorough Scanning "
    "Algorithm Search doubles the time taken by the General recovery procedure.";
// Read-only range labels, separate from the editable fields' captions kStartSector and kEndSector
// below.
inline constexpr const char* kStartSectorReadOnly = "Start Sector :";
inline constexpr const char* kEndSectorReadOnly = "End Sector  :";
inline constexpr const char* kSliderNote =
    "You can change the range of sectors for recovery by moving the edges of slider given below :";
// Captions of the slider's ends and edges; kStartBelowMinimum and kEndAboveMaximum speak of the
// same minimum and maximum.
inline constexpr const char* kMin = "Min";
inline constexpr const char* kStartSector = "Start Sector";
inline constexpr const char* kEndSector = "End Sector";
inline constexpr const char* kMax = "Max";
inline constexpr const char* kDiskRootPrefix = "Disk ";
inline constexpr const char* kSearchMorePartitions = "Search More Partitions";
inline constexpr const char* kDeepPartitionSearch = "Deep search";
// Tip for kDeepPartitionSearch: each track's first sector is tested too, which is slower but finds
// partitions laid out under another geometry.
inline constexpr const char* kDeepPartitionSearchTip =
    "Also test the first sector of every track: slower, but finds partitions of disks "
    "partitioned with another geometry than this computer reports.";
inline constexpr const char* kSearchingPartition = "Searching Partition :";
inline constexpr const char* kStopPartitionSearch = "STOP";
inline constexpr const char* kStopSearchingPartitions = "Stop Searching Partitions";
// Label of the destination choice; kDestinationBrowserTitle is the caption for the same choice in
// its folder chooser.
inline constexpr const char* kDestinationLabel =
    "Browse the Destination path where the recovered data will be saved by QVX - Vorlane";
inline constexpr const char* kDestinationBrowserTitle =
    "Browse the Destination path where the recovered data will be saved : ";

// Search page.
inline constexpr const char* kStopSearch = "Stop Search";
inline constexpr const char* kOpenContainingFolder = "Open Containing Folder";
inline constexpr const char* kDirectoriesFound = "Directories Found";
inline constexpr const char* kBootSectorsFound = "Boot Sectors Found";

// Buttons present on every page.
inline constexpr const char* kBack = "Back";
inline constexpr const char* kNext = "Next";
inline constexpr const char* kHelp = "Help";
inline constexpr const char* kAboutUs = "About Us";
inline constexpr const char* kBrowse = "Browse";

// The destination notice.
inline constexpr const char* kDestinationNoticeHeading =
    "Please read this information carefully before selecting the Destination path to save the "
    "recovered data.";
// Part of the notice destinationNotice() shows before the destination is chosen: a heading, this
// marker and three points. The numbers are part of the texts themselves.
inline constexpr const char* kDestinationNoticeImportant = "Important:";
inline constexpr const char* kDestinationNoticePoint1 =
    "1. Please select only different drive to save the recovered data. Saving data in same "
    "drive/volume (from which you are trying to recover data) may cause overwriting and your data "
    "may be lost forever. ";
inline constexpr const char* kDestinationNoticePoint2 =
    "2. You should have sufficient access privileges on your Computer to read the disk (as root, "
    "or as a member of the \"disk\" group) and to write to the destination folder.";
inline constexpr const char* kDestinationNoticePoint3 =
    "3. You should have sufficient free disk space in Destination Drive that you select to save "
    "the recovered data. ";
inline constexpr const char* kContinue = "Continue...";

// The completion notice.
inline constexpr const char* kCompletionDone =
    "Searching of files in specified disk sectors range is completed.";
// Part of the notice completionNotice() shows at the end of every search: done line, advice, two
// numbered points, support text and a closing line ending in kContactLink.
inline constexpr const char* kCompletionAdvice =
    "Among recovered thumbnails, if you do not find the preview of files that you were trying to "
    "recover, please use any of the following methods to recover your data:";
inline constexpr const char* kCompletionPoint1 =
    "1. Please make sure that you have also enabled the ‘QVX Thorough Scanning Algorithm’ search "
    "on the software screen, where you select Searching Criteria before launching the scanning "
    "for recovery.";
inline constexpr const char* kCompletionPoint2 =
    "2. Please allow every process to be completed up to 100 percent. Make sure that your storage "
    "media is connected to your computer properly and you have sufficient user access privileges "
    "of your computer to run Software on it.";
inline constexpr const char* kCompletionSupport =
    "Even if all above methods and recovery procedures do not help, Our Support Team may still "
    "assist you in recovering your lost data by just analyzing the nature of data loss and files "
    "that you are trying to recover.";
inline constexpr const char* kCompletionFurther =
    "For further technical assistance in recovering your data,";
// Text of the contact link that finishes kCompletionFurther's sentence.
inline constexpr const char* kContactLink = "click here to contact us...";
inline constexpr const char* kOk = "OK";

// The gallery's context menu and what its actions say.
inline constexpr const char* kChooseDestinationFirst =
    "Please choose the Destination path where the recovered data will be saved.";

}  // namespace qvx::texts
