// The results page's logic over whatever a FAT Standard Search makes of a damaged disk: every
// folder's rows, a save plan of everything, and check marks. Names and dates come straight
// from the disk, so the rows' texts, the plan's paths and the marks must hold whatever they are.
#include <string_view>

#include "core/memory_sector_source.h"
#include "core/output_folder.h"
#include "filesystems/fat/fat_standard_search.h"
#include "fuzz_support.h"
#include "results/folder_listing.h"
#include "results/save_plan.h"
#include "results/tree_checks.h"

namespace {

using namespace qvx;

void requirePathBelowDestination(std::string_view folder) {
    std::size_t start = 0;
    while (!folder.empty() && start <= folder.size()) {
        const std::size_t slash = std::min(folder.find('/', start), folder.size());
        fuzz::require(isSinglePathComponent(folder.substr(start, slash - start)));
        start = slash + 1;
    }
}

void checkResults(FolderTree& tree, PartitionFileSystem fileSystem) {
    const CalendarTime now{2026, 12, 13, 3, 0, 0};
    for (NodeId id = 0; id < tree.size(); ++id) {
        for (const ListRow& row : folderListing(tree, id, fileSystem, now)) {
            fuzz::require(row.type.ends_with("File") || row.type.ends_with("file") ||
                          row.type.ends_with("FOLDER"));
            fuzz::require(!row.date.empty() && !row.time.empty());
        }
    }
    const FileSavePlan plan =
        planFileSave(tree, {{}, {tree.root()}, {}}, fileSystem, filesKeptInTree(tree));
    for (const PlannedFile& file : plan.items) {
        fuzz::require(isSinglePathComponent(file.name));
        requirePathBelowDestination(file.folder);
    }

    FolderTreeLinks links(tree);
    TreeChecks checks(links);
    checks.toggle(tree.size() / 2);
    checks.toggle(tree.size() - 1);
    for (NodeId id = 0; id < tree.size(); ++id) {
        if (checks.state(id) != CheckState::Checked) {
            continue;
        }
        for (const NodeId child : tree.node(id).children) {
            fuzz::require(checks.state(child) == CheckState::Checked);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::byte> disk(reinterpret_cast<const std::byte*>(data),
                                reinterpret_cast<const std::byte*>(data) + size);
    disk.resize((disk.size() + 511) / 512 * 512 + 512);
    MemorySectorSource source(std::move(disk));
    const std::uint64_t sectors = source.sectorCount();
    for (const auto fileSystem : {PartitionFileSystem::Fat16, PartitionFileSystem::Fat32}) {
        auto search =
            fat::standardFatSearch(source, {fileSystem, 0, sectors}, silentObserver(), {});
        if (search) {
            checkResults(search->tree, fileSystem);
        }
    }
    return 0;
}
