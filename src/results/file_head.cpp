/*
 * Reads at most limit bytes from the start of a found file. It plans the file's data, shrinks the
 * plan to the limit, and collects in memory the pieces the copy hands over.
 */
#include "results/file_head.h"

#include <algorithm>
#include <utility>

#include "filesystems/file_data.h"
#include "filesystems/plan_file_data.h"

namespace qvx {

Result<FileHead> readFileHead(SectorSource& source, const FileSystemSearch& search,
                              const FoundEntry& file, std::size_t limit, std::stop_token stop) {
    auto planned = planFileData(source, search, file);
    if (!planned) {
        return planned.error();
    }
    FileDataPlan plan = std::move(*planned);
    FileHead head;
    head.fileSize = plan.size;
    head.gathered = plan.gathered;
    // cut records that the file is longer than what is kept; fileSize still holds the full length.
    head.cut = plan.size > limit;
    // The copy hands over `size` bytes in all: a smaller size reads only the head's sectors.
    plan.size = std::min<std::uint64_t>(plan.size, limit);
    head.bytes.reserve(static_cast<std::size_t>(plan.size));
    FileCopyReport report;
    const Status copied = copyFileData(
        source, plan,
        [&head](ByteSpan piece) {
            head.bytes.insert(head.bytes.end(), piece.begin(), piece.end());
            return success();
        },
        stop, report);
    // A failed copy returns its error, and the bytes gathered so far are dropped.
    if (!copied) {
        return copied.error();
    }
    head.stopped = report.stopped;
    head.unreadable = std::move(report.unreadable);
    return head;
}

}  // namespace qvx
