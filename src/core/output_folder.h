// The one writer of the program: every file it saves (pictures, thumbnails, the contact sheet,
// recovered files, copies made for opening) is created here.
//
// A destination folder is opened once; files and subfolders are made relative to it with
// openat and O_NOFOLLOW, so a symbolic link planted in the folder (a shared folder under /tmp,
// say) is never followed: not to a file root may write, not to a device that serves the very
// disk being searched. A file is written under a temporary name and renamed into place only
// when every write and the close succeeded, so no file is ever left cut short under its name;
// an abandoned file is removed. No existing file is replaced unless the user asked for it (a
// recovered file saved again, answered "Overwrite"): when the name is taken the file gets the
// next free numbered name ("VOKA00001 (2).jpg") and the result says so.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "core/error.h"

namespace qvx {

// What a finished file ended up as.
struct SavedFile {
    std::string name;      // the name it has in its folder
    bool renamed = false;  // the asked-for name was taken, so it got a numbered one
    std::uint64_t bytes = 0;
    bool replaced = false;  // a file of that name was there and was replaced (commitReplacing)
};

class OutputFile;

// How a file takes bytes from another descriptor (OutputFile::appendCopy): the road tried
// first; where the kernel refuses it (files on two file systems, a block device as the source)
// the file goes on to the next one. ReadWrite copies nothing: the caller reads and writes.
enum class CopyRoad { CopyFileRange, Sendfile, ReadWrite };

class OutputFolder {
  public:
    // Opens `folder` (the user's choice, so links in its own path are followed), creating it
    // and its missing parents when `create` is set, and checks that files can be made in it.
    [[nodiscard]] static Result<OutputFolder> open(const std::filesystem::path& folder,
                                                   bool create = true);

    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&& other) noexcept;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    // The folder `name` inside this one, made when missing. `name` is one path component; a
    // symbolic link of that name is refused, not followed.
    [[nodiscard]] Result<OutputFolder> subfolder(std::string_view name) const;
    // The folder at `relative` ("a/b/c", components separated by '/'), made when missing.
    [[nodiscard]] Result<OutputFolder> subfolders(std::string_view relative) const;

    // A new file that will be called `name` (or a numbered name, if taken) once committed.
    [[nodiscard]] Result<OutputFile> create(std::string_view name) const;
    // True when an entry called `name` (a file, folder or link of any kind) is in the folder.
    bool holds(std::string_view name) const;

    // Creates, writes and commits `bytes` as `name` in one go.
    [[nodiscard]] Result<SavedFile> writeFile(std::string_view name, ByteSpan bytes) const;

    // The road the files created from now on try first (CopyFileRange unless set). The folder
    // and the subfolders opened from it learn together: once a file found a road refused, the
    // files made after it start at the next one.
    void setCopyRoad(CopyRoad road) { copyRoad_->store(road); }

    const std::filesystem::path& path() const { return path_; }
    // The device and inode of the opened folder (fstat), for the guard that keeps saving off
    // the disk being searched.
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }
    int descriptor() const { return fd_; }

  private:
    OutputFolder(int fd, std::filesystem::path path);

    int fd_ = -1;
    std::filesystem::path path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::shared_ptr<std::atomic<CopyRoad>> copyRoad_ =
        std::make_shared<std::atomic<CopyRoad>>(CopyRoad::CopyFileRange);
};

// A file being written. Destroying it before commit() removes what was written.
class OutputFile {
  public:
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Appends `bytes`; a failure (disk full, quota, I/O) leaves the file to be abandoned.
    [[nodiscard]] Status write(ByteSpan bytes);
    // Appends up to `bytes` bytes of the read-only `source` from its byte `offset`, copied in
    // the kernel, and gives how many it appended. Fewer when the copy stopped at an error of
    // either side or at the source's end, none when the kernel copies between no such files:
    // the caller writes the rest with write(), which fails the file if the destination is at
    // fault. The source's own file position is neither used nor moved.
    std::uint64_t appendCopy(int source, std::uint64_t offset, std::uint64_t bytes);
    // False once the kernel has refused every road of copying into this file.
    bool copiesInKernel() const { return copyRoad_ != CopyRoad::ReadWrite; }
    // The modification time the file gets (a recovered file keeps its entry's time).
    [[nodiscard]] Status setModificationTime(std::timespec when);
    // Closes the file (a failed close fails the file too) and gives it its name.
    [[nodiscard]] Result<SavedFile> commit();
    // As commit(), but a regular file of that name is replaced, in one step, so the old file
    // stays whole until the new one is. Anything else of that name (a folder, a link) is kept
    // and the new file numbered. Only for a replacement the user asked for.
    [[nodiscard]] Result<SavedFile> commitReplacing();
    // Removes what was written. Safe to call more than once.
    void abandon();

    std::uint64_t bytesWritten() const { return written_; }
    // A write failed: the destination, not the data, is at fault.
    bool writeFailed() const { return failed_; }
    const std::string& requestedName() const { return name_; }

  private:
    friend class OutputFolder;
    OutputFile(int folderFd, std::filesystem::path folderPath, std::string name,
               std::string temporaryName, int fd);
    Error failure(std::string_view what, int errorNumber) const;
    // Closes the file; false (and the file abandoned) when it was not written whole.
    std::optional<Error> close();

    int folderFd_ = -1;  // borrowed: the folder outlives the file
    std::filesystem::path folderPath_;
    std::string name_;
    std::string temporaryName_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    bool failed_ = false;
    CopyRoad copyRoad_ = CopyRoad::CopyFileRange;
    std::shared_ptr<std::atomic<CopyRoad>> folderRoad_;  // where the folder learns it
};

// "name (n).ext": the n-th numbered form of `name` (n >= 2), the number before the extension
// (the part after the last dot, unless the name starts with its only dot).
std::string numberedName(std::string_view name, unsigned n);

// True when `name` can be one component of a path: not empty, not "." or "..", no '/' and no
// NUL.
bool isSinglePathComponent(std::string_view name);

}  // namespace qvx
