/*
 * Turns each planned file into a save item by rebuilding a FoundEntry from the plan and letting
 * planFileData lay out its data; files that fail are listed apart and the rest go on. gathered is
 * pushed beside each item, so its indices match items.
 */
#include "results/found_file_items.h"

#include <utility>

#include "filesystems/plan_file_data.h"

namespace qvx {

FoundFileItems foundFileItems(SectorSource& source, const FileSystemSearch& search,
                              const FileSavePlan& plan, std::stop_token stop) {
    FoundFileItems found;
    found.items.reserve(plan.items.size());
    for (const PlannedFile& file : plan.items) {
        if (stop.stop_requested()) {
            found.stopped = true;
            break;
        }
        FoundEntry entry;
        entry.name = file.name;
        entry.size = file.size;
        entry.data = file.data;
        auto data = planFileData(source, search, entry);
        if (!data) {
            found.unplanned.push_back(
                {file.folder.empty() ? file.name : file.folder + "/" + file.name, data.error()});
            continue;
        }
        found.gathered.push_back(data->gathered);
        FoundFileBytes bytes{std::move(*data), std::nullopt};
        if (file.modified) {
            bytes.modified = toTimespec(*file.modified);
        }
        found.items.push_back(SaveItem{file.name, std::move(bytes), file.folder});
    }
    return found;
}

std::timespec toTimespec(std::chrono::system_clock::time_point when) {
    const auto since = when.time_since_epoch();
    // floor, not truncation, keeps tv_nsec in 0 to 999999999 for times before 1970: half a second
    // before gives -1 s and 500000000 ns.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    std::timespec converted{};
    converted.tv_sec = static_cast<std::time_t>(seconds.count());
    converted.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    return converted;
}

}  // namespace qvx
