// What the gallery's pictures can become: a copy opened with the desktop's application, or
// files saved into the destination folder. Both read the picture's sectors again from the
// searched disk (the gallery keeps no picture bytes) and never write onto that disk.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/thumbnail_model.h"
#include "core/sector_source.h"

class QWidget;

namespace qvx {

class UserPrompts;

// The disk a search read: where its pictures are read again from.
struct SearchedDisk {
    std::string device;  // what the sector reader opens; no file is written onto it
    std::shared_ptr<SectorSource> source;
};

class GalleryFiles {
  public:
    explicit GalleryFiles(UserPrompts& prompts) : prompts_(prompts) {}

    // Copies the picture into `workingFolder` as the next numbered copy (QVXC0.jpg, QVXC1.jpg,
    // ...) and hands the copy to the desktop. A failure is told in a message box.
    void open(QWidget* parent, const SearchedDisk& disk, const ThumbnailItem& picture,
              const QString& workingFolder);

    // Saves the pictures under their names into `folder` (created when missing), each cut at
    // its real end. False, after a message box, when the folder is refused or a file cannot
    // be written; the pictures saved before stay.
    bool save(QWidget* parent, const SearchedDisk& disk,
              const std::vector<const ThumbnailItem*>& pictures, const QString& folder);

    // The number the next opened copy gets.
    std::uint32_t openCounter() const { return openCounter_; }

  private:
    // The folder, made if missing, when files may be written there; else a message box.
    bool prepareFolder(QWidget* parent, const SearchedDisk& disk, const QString& folder);

    UserPrompts& prompts_;
    std::uint32_t openCounter_ = 0;
};

}  // namespace qvx
