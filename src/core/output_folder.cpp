/*
 * Writes recovered files into a destination folder through a held directory descriptor, so later
 * names resolve in that same folder even if its path changes. OutputFolder opens or makes folders
 * and hands out OutputFile objects. Each file is written under a hidden temporary name and takes
 * its real name only on commit(), which picks a numbered variant rather than replace an existing
 * file; commitReplacing() overwrites a regular file instead. Bulk copies try copy_file_range, then
 * sendfile. The ways the kernel refused are recorded in a road value shared with the folder, so
 * later files skip them. A file that is dropped, destroyed, or fails to close or rename has its
 * temporary removed.
 */
#include "core/output_folder.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace qvx {

namespace {

// Numbered names tried before a file is given up: far more than any folder holds copies of
// one name, small enough that a folder full of them cannot stall a save.
constexpr unsigned kMaxNumberedNames = 100000;

std::string errorText(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

// Only a missing entry and the permission kinds get their own codes; EROFS counts as permission
// denied, and every other errno becomes Io.
ErrorCode codeOf(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
            return ErrorCode::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return ErrorCode::PermissionDenied;
        default:
            return ErrorCode::Io;
    }
}

// The message names the full path and the system's wording, for example "Cannot create the folder
// /out/a: Permission denied".
Error folderError(const std::filesystem::path& path, std::string_view what, int errorNumber) {
    return Error{codeOf(errorNumber),
                 fmt::format("Cannot {} {}: {}", what, path.string(), errorText(errorNumber)),
                 std::nullopt};
}

// A negative descriptor means none is held, so moved-from or already closed objects pass through
// without a call.
void closeQuietly(int fd) {
    if (fd >= 0) {
        ::close(fd);
    }
}

// A name no file of ours or the user's has: hidden, marked as ours, unique in this process.
std::string temporaryNameFor(std::string_view name) {
    // Static and atomic, so two threads making the same name at once still get different
    // temporaries; the pid keeps processes sharing the folder apart.
    static std::atomic<std::uint64_t> counter{0};
    return fmt::format(".{}.qvx-{}-{}.part", name.substr(0, 120), ::getpid(), counter++);
}

// Gives the temporary file `from` the name `to` unless a file of that name exists.
// 0 on success, else the errno (EEXIST when the name is taken).
int renameWithoutReplacing(int folderFd, const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE makes the check and the rename one step: an existing name fails with
    // EEXIST.
    if (::renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // Only these three errnos mean the file system lacks no-replace renaming; any other, EEXIST
    // included, is the answer itself.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return errno;
    }
    // The file system cannot rename without replacing: a hard link fails on an existing name
    // just as well.
    if (::linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) == 0) {
        ::unlinkat(folderFd, from.c_str(), 0);
        // The link already carries the final name, so the temporary's entry is simply removed.
        return 0;
    }
    if (errno == EEXIST) {
        return EEXIST;
    }
    // No hard links either (FAT): look before renaming. Only a file made in the instant
    // between the look and the rename could be replaced.
    struct stat existing {};
    // AT_SYMLINK_NOFOLLOW makes a link at the name, even a dangling one, count as taken.
    if (::fstatat(folderFd, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    if (errno != ENOENT) {
        return errno;
    }
    return ::renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0 ? 0 : errno;
}

// Bytes asked of one copy call: below what either call takes at once.
constexpr std::uint64_t kMostPerCopyCall = std::uint64_t{1} << 30;

// The kernel cannot copy between these two files this way (not an error of either file).
bool refusesRoad(int errorNumber) {
    // These errnos say the way itself is refused for this pair of files, so the copy moves to the
    // next way instead of failing.
    return errorNumber == EXDEV || errorNumber == EINVAL || errorNumber == ENOSYS ||
           errorNumber == EOPNOTSUPP;
}

}  // namespace

bool isSinglePathComponent(std::string_view name) {
    // Refuses anything that could reach outside the folder or another entry: ".", "..", any slash,
    // and a NUL that would cut the C string short.
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The number goes before the last dot: "a.tar.gz" with 2 gives "a.tar (2).gz". A name with no dot,
// or only a leading one, gets it at the end: ".hidden (2)".
std::string numberedName(std::string_view name, unsigned n) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return fmt::format("{} ({})", name, n);
    }
    return fmt::format("{} ({}){}", name.substr(0, dot), n, name.substr(dot));
}

// ---- OutputFolder ----

OutputFolder::OutputFolder(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {
    struct stat info {};
    // If fstat fails, device_ and inode_ keep their initial values.
    if (::fstat(fd_, &info) == 0) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
}

// The other's fd_ becomes -1, so only one destructor closes the descriptor.
OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      device_(other.device_),
      inode_(other.inode_),
      copyRoad_(other.copyRoad_) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        // The held descriptor is closed before the other's is taken over; a self-move is skipped
        // so it never closes its own.
        closeQuietly(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        device_ = other.device_;
        inode_ = other.inode_;
        copyRoad_ = other.copyRoad_;
    }
    return *this;
}

OutputFolder::~OutputFolder() {
    closeQuietly(fd_);
}

Result<OutputFolder> OutputFolder::open(const std::filesystem::path& folder, bool create) {
    if (folder.empty()) {
        return Error{ErrorCode::InvalidArgument, "No destination folder was given.", std::nullopt};
    }
    // Made absolute so the stored path, used in messages and subfolder paths, still names the
    // folder if the working directory changes.
    const std::filesystem::path absolute = std::filesystem::absolute(folder);
    if (create) {
        std::error_code ec;
        // An existing folder is not an error for create_directories, so reopening a used
        // destination succeeds.
        std::filesystem::create_directories(absolute, ec);
        if (ec) {
            return folderError(absolute, "create the folder", ec.value());
        }
    }
    // O_DIRECTORY makes a file at that path fail here instead of being opened.
    const int fd = ::open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return folderError(absolute, "open the folder", errno);
    }
    OutputFolder opened(fd, absolute);
    // Prove that files can be made here before any work is done for them: a read-only or
    // foreign folder must fail now, not at the first file found an hour later.
    auto probe = opened.create(".qvx-write-test");
    if (!probe) {
        return probe.error();
    }
    // abandon() closes and unlinks the probe's temporary, so the test leaves nothing behind and
    // ".qvx-write-test" never takes its real name.
    probe->abandon();
    return opened;
}

Result<OutputFolder> OutputFolder::subfolder(std::string_view name) const {
    if (!isSinglePathComponent(name)) {
        return Error{ErrorCode::InvalidArgument,
                     fmt::format("\"{}\" cannot be the name of a folder.", name), std::nullopt};
    }
    const std::string component(name);
    const std::filesystem::path where = path_ / component;
    // An existing entry is accepted here; whether it really is a folder is settled by the openat
    // below.
    if (::mkdirat(fd_, component.c_str(), 0777) != 0 && errno != EEXIST) {
        return folderError(where, "create the folder", errno);
    }
    // O_NOFOLLOW with O_DIRECTORY refuses a link or a file put where the folder should be.
    const int fd =
        ::openat(fd_, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // ELOOP or ENOTDIR: a link or a file sits where the folder should be.
        return folderError(where, "open the folder", errno);
    }
    OutputFolder opened(fd, where);
    // Copies the pointer, so the parent and the subfolder share one record of refused copy ways.
    opened.copyRoad_ = copyRoad_;
    return opened;
}

Result<OutputFolder> OutputFolder::subfolders(std::string_view relative) const {
    std::optional<OutputFolder> current;
    std::size_t start = 0;
    // Using <= still takes the part after the last slash: "a/b" gives "a", then "b", and ends with
    // start at 4.
    while (start <= relative.size()) {
        const std::size_t slash = relative.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? relative.size() : slash;
        const std::string_view part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty()) {
            continue;  // "a//b", and a leading or trailing '/'
        }
        // Each step opens below the one before, with O_NOFOLLOW at each level, so a link at any
        // depth stops the walk.
        auto next = (current ? *current : *this).subfolder(part);
        if (!next) {
            return next.error();
        }
        current = std::move(*next);
    }
    if (current) {
        return std::move(*current);
    }
    // When relative names no folder at all ("" or "///"), a duplicate descriptor of this folder is
    // returned, so the result owns its own and may outlive this one.
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        return folderError(path_, "open the folder", errno);
    }
    OutputFolder same(fd, path_);
    same.copyRoad_ = copyRoad_;
    return same;
}

Result<OutputFile> OutputFolder::create(std::string_view name) const {
    if (!isSinglePathComponent(name)) {
        return Error{ErrorCode::InvalidArgument,
                     fmt::format("\"{}\" cannot be the name of a file.", name), std::nullopt};
    }
    // Up to 16 temporaries are tried; only EEXIST moves on to the next counter value.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temporary = temporaryNameFor(name);
        const int fd = ::openat(fd_, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            OutputFile file(fd_, path_, std::string(name), std::move(temporary), fd);
            // The file starts from the folder's latest known road, and keeps the shared pointer to
            // report refusals back.
            file.copyRoad_ = copyRoad_->load();
            file.folderRoad_ = copyRoad_;
            return file;
        }
        if (errno != EEXIST) {
            return folderError(path_ / std::string(name), "create", errno);
        }
    }
    // All 16 temporary names were taken.
    return folderError(path_ / std::string(name), "create", EEXIST);
}

// Any entry counts, links and folders included; a name that is not a single component is reported
// as absent.
bool OutputFolder::holds(std::string_view name) const {
    if (!isSinglePathComponent(name)) {
        return false;
    }
    struct stat info {};
    return ::fstatat(fd_, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

Result<SavedFile> OutputFolder::writeFile(std::string_view name, ByteSpan bytes) const {
    auto file = create(name);
    if (!file) {
        return file.error();
    }
    // On failure the returned error ends file's life, and its destructor removes the temporary.
    if (auto written = file->write(bytes); !written) {
        return written.error();
    }
    return file->commit();
}

// ---- OutputFile ----

OutputFile::OutputFile(int folderFd, std::filesystem::path folderPath, std::string name,
                       std::string temporaryName, int fd)
    : folderFd_(folderFd),
      folderPath_(std::move(folderPath)),
      name_(std::move(name)),
      temporaryName_(std::move(temporaryName)),
      fd_(fd) {}

// The other's temporaryName_ is emptied, so its destructor's abandon() unlinks nothing.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : folderFd_(other.folderFd_),
      folderPath_(std::move(other.folderPath_)),
      name_(std::move(other.name_)),
      temporaryName_(std::exchange(other.temporaryName_, std::string())),
      fd_(std::exchange(other.fd_, -1)),
      written_(other.written_),
      failed_(other.failed_),
      copyRoad_(other.copyRoad_),
      folderRoad_(other.folderRoad_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is closed and its temporary removed before the other's is taken
        // over.
        abandon();
        folderFd_ = other.folderFd_;
        folderPath_ = std::move(other.folderPath_);
        name_ = std::move(other.name_);
        temporaryName_ = std::exchange(other.temporaryName_, std::string());
        fd_ = std::exchange(other.fd_, -1);
        written_ = other.written_;
        failed_ = other.failed_;
        copyRoad_ = other.copyRoad_;
        folderRoad_ = other.folderRoad_;
    }
    return *this;
}

OutputFile::~OutputFile() {
    abandon();
}

Error OutputFile::failure(std::string_view what, int errorNumber) const {
    return Error{codeOf(errorNumber),
                 fmt::format("Cannot {} {}: {}", what, (folderPath_ / name_).string(),
                             errorText(errorNumber)),
                 std::nullopt};
}

Status OutputFile::write(ByteSpan bytes) {
    // Once a write has failed, every later write is refused too, and close() will not let the file
    // be committed.
    if (fd_ < 0 || failed_) {
        return failure("write", EBADF);
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            // A write cut short by a signal is tried again with the same bytes.
            if (errno == EINTR) {
                continue;
            }
            failed_ = true;
            return failure("write", errno);
        }
        // No bytes taken for a non-empty request is reported as a full disk.
        if (n == 0) {
            failed_ = true;
            return failure("write", ENOSPC);
        }
        // A short write moves on past what was taken and writes the rest.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
        written_ += static_cast<std::uint64_t>(n);
    }
    return success();
}

std::uint64_t OutputFile::appendCopy(int source, std::uint64_t offset, std::uint64_t bytes) {
    constexpr auto kMostOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // Refused unless offset + bytes stays within off_t, so the signed position handed to the
    // kernel cannot overflow. Returns 0 at once when a write has failed.
    if (fd_ < 0 || failed_ || offset > kMostOffset || bytes > kMostOffset - offset) {
        return 0;
    }
    std::uint64_t done = 0;
    // Stops once the road has fallen to ReadWrite; the count returned then says how much is left
    // for another way.
    while (done < bytes && copyRoad_ != CopyRoad::ReadWrite) {
        const auto ask = static_cast<std::size_t>(std::min(bytes - done, kMostPerCopyCall));
        // A copy of the position, taken afresh from done on each turn; the kernel advances it, not
        // the source's own file offset.
        auto from = static_cast<off_t>(offset + done);
        // Both calls read at `from` and append at this file's position.
        const ssize_t n = copyRoad_ == CopyRoad::CopyFileRange
                              ? ::copy_file_range(source, &from, fd_, nullptr, ask, 0)
                              : ::sendfile(fd_, source, &from, ask);
        if (n > 0) {
            done += static_cast<std::uint64_t>(n);
            written_ += static_cast<std::uint64_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && refusesRoad(errno)) {
            // A refusal moves this file one way down, from copy_file_range to sendfile or from
            // sendfile to ReadWrite, and the loop tries the same bytes again.
            copyRoad_ =
                copyRoad_ == CopyRoad::CopyFileRange ? CopyRoad::Sendfile : CopyRoad::ReadWrite;
            if (folderRoad_) {
                CopyRoad known = folderRoad_->load();
                // Road values only grow as ways are given up. The compare-exchange only raises the
                // shared value, so a road another file already lowered further is never moved
                // back.
                while (known < copyRoad_ && !folderRoad_->compare_exchange_weak(known, copyRoad_)) {
                }
            }
        } else {
            // An unreadable sector, a full disk, the source's end: the ordinary read and write
            // of the rest tell which, and note it.
            break;
        }
    }
    return done;
}

Status OutputFile::setModificationTime(std::timespec when) {
    if (fd_ < 0) {
        return failure("set the time of", EBADF);
    }
    // UTIME_OMIT leaves the access time alone; only the modification time is set.
    const std::timespec times[2] = {{0, UTIME_OMIT}, when};
    if (::futimens(fd_, times) != 0) {
        return failure("set the time of", errno);
    }
    return success();
}

std::optional<Error> OutputFile::close() {
    // A failed or already closed file is abandoned here, so commit reports an error and leaves no
    // temporary.
    if (fd_ < 0 || failed_) {
        abandon();
        return failure("write", EBADF);
    }
    const int fd = std::exchange(fd_, -1);
    // close() can be where a deferred write error appears, so its failure counts as a failed
    // write.
    if (::close(fd) != 0) {
        const int closeError = errno;
        abandon();
        return failure("write", closeError);
    }
    return std::nullopt;
}

Result<SavedFile> OutputFile::commitReplacing() {
    struct stat existing {};
    // Only an existing regular file is replaced. A missing name, a folder or a link goes through
    // commit(), which picks a free numbered name instead.
    const bool regularFile =
        ::fstatat(folderFd_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode);
    if (!regularFile) {
        return commit();
    }
    if (auto closed = close()) {
        return *closed;
    }
    // renameat replaces the entry itself: a link put there meanwhile is replaced, not followed.
    if (::renameat(folderFd_, temporaryName_.c_str(), folderFd_, name_.c_str()) != 0) {
        // errno is kept before abandon(), whose own calls may change it.
        const int renameError = errno;
        abandon();
        return failure("replace", renameError);
    }
    // Cleared so a later abandon() from the destructor leaves the committed file in place.
    temporaryName_.clear();
    return SavedFile{name_, false, written_, true};
}

Result<SavedFile> OutputFile::commit() {
    if (auto closed = close()) {
        return *closed;
    }
    for (unsigned n = 1; n <= kMaxNumberedNames; ++n) {
        // The plain name is tried first, then numbered ones: with "photo.jpg" taken, the next try
        // is "photo (2).jpg".
        const std::string candidate = n == 1 ? name_ : numberedName(name_, n);
        const int renameError = renameWithoutReplacing(folderFd_, temporaryName_, candidate);
        if (renameError == 0) {
            temporaryName_.clear();
            return SavedFile{candidate, n != 1, written_};
        }
        // Any answer other than a taken name ends the search at once.
        if (renameError != EEXIST) {
            abandon();
            return failure("name", renameError);
        }
    }
    abandon();
    return failure("name", EEXIST);
}

void OutputFile::abandon() {
    // Can run any number of times: fd_ becomes -1 and the name is cleared, so a second call does
    // nothing.
    closeQuietly(std::exchange(fd_, -1));
    if (!temporaryName_.empty() && folderFd_ >= 0) {
        ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
    }
    temporaryName_.clear();
}

}  // namespace qvx
