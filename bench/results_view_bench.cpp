// Speed and memory of the results page's models with big folders and trees.
//
//   results_view_bench list [COUNT]   a folder of COUNT files (20,000) shown in the file list
//   results_view_bench table [COUNT]  the same in a QTableView instead of a QTreeView
//   results_view_bench volume IMAGE   the Standard Search of a FAT32 image (no partition table),
//                                     then its biggest folder shown in the file list: the
//                                     wizard's road, timed beside `qvx files` by the script
//   results_view_bench tree [COUNT]   a tree of COUNT folders (100,000) shown in the folder tree
//   results_view_bench plain [COUNT]  the same tree as QStandardItems: the plain way, baseline
//   results_view_bench save IMAGE DEST  the wizard's road to saving every file of a FAT32 image
//                                     (no partition table) into DEST: Standard Search, the root
//                                     checked, Save, the summary; timed beside `qvx recover`
//
// list: the engine's listing of the folder (its rows, from a tree already read) is the baseline;
// then the folder is listed again, its rows put in the model and shown in a view, and sorted by
// Size and by Name. Prints each time, the ratio of
// listing and showing to listing alone, and the longest event-loop turn.
// tree/plain: the resident size added per folder and the time to show and mark the tree.
#include "controls/file_list_model.h"
#include "controls/folder_tree_model.h"
#include "disk/sector_reader.h"
#include "filesystems/fat/fat_standard_search.h"
#include "wizard/disk_panel.h"
#include "wizard/file_results_page.h"
#include "wizard/file_results_panel.h"
#include "wizard/file_results_saving.h"
#include "wizard/search_mode_buttons.h"
#include "wizard/user_prompts.h"
#include "wizard/wizard_window.h"

#include "resident_memory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

qvx::FoundEntry entryNumbered(int number, qvx::EntryType type) {
    static const char* const kEndings[] = {".JPG", ".txt", ".docx", ".zip", ".mp3", "", ".Jpg"};
    qvx::FoundEntry entry;
    entry.name = (type == qvx::EntryType::Folder ? "Folder " : "IMG_") + std::to_string(number) +
                 (type == qvx::EntryType::Folder ? "" : kEndings[number % 7]);
    entry.type = type;
    entry.self = static_cast<std::uint64_t>(number) + 3;
    entry.size = static_cast<std::uint64_t>(number) * 7919 % 5'000'000;
    entry.date = static_cast<std::uint64_t>(((number % 40) << 9) | ((number % 12 + 1) << 5) | 7);
    entry.time = static_cast<std::uint64_t>(number % 0xBF7F);
    entry.data = qvx::FatChainData{static_cast<std::uint32_t>(number + 3), entry.size};
    return entry;
}

// Runs the event loop until it is idle, noting its longest turn.
qint64 settle() {
    qint64 longest = 0;
    for (int turn = 0; turn < 20; ++turn) {
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, timer.elapsed());
    }
    return longest;
}

double millisecondsOf(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The view the file list is shown in: a tree view without roots (what a report-style list is
// in Qt) or a table view.
std::unique_ptr<QAbstractItemView> listView(bool table) {
    if (table) {
        auto view = std::make_unique<QTableView>();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->hide();
        view->setShowGrid(false);
        return view;
    }
    auto view = std::make_unique<QTreeView>();
    view->setUniformRowHeights(true);
    view->setRootIsDecorated(false);
    return view;
}

int list(int count, bool table) {
    qvx::FolderTree tree;
    for (int i = 0; i < count; ++i) {
        tree.node(tree.root()).files.push_back(entryNumbered(i, qvx::EntryType::File));
    }
    const auto shownIn = listView(table);
    QAbstractItemView& view = *shownIn;
    qvx::FileListModel model;
    view.setModel(&model);
    view.resize(600, 400);
    view.show();
    settle();

    const qvx::CalendarTime now{2026, 12, 13, 3, 0, 0};
    constexpr int kRuns = 7;
    std::vector<double> listing, shown, bySize, byName;
    qint64 longest = 0;
    for (int run = 0; run < kRuns; ++run) {
        model.clear();
        settle();
        QElapsedTimer timer;
        timer.start();
        auto rows = qvx::folderListing(tree, tree.root(), qvx::PartitionFileSystem::Fat32, now);
        listing.push_back(millisecondsOf(timer));

        timer.restart();
        auto shownRows =
            qvx::folderListing(tree, tree.root(), qvx::PartitionFileSystem::Fat32, now);
        QElapsedTimer turn;
        turn.start();
        model.setRows(std::move(shownRows));
        longest = std::max({longest, turn.elapsed(), settle()});
        shown.push_back(millisecondsOf(timer));

        for (const auto& [column, times] : {std::pair{qvx::FileListModel::SizeColumn, &bySize},
                                            std::pair{qvx::FileListModel::NameColumn, &byName}}) {
            timer.restart();
            model.clickHeader(column);
            times->push_back(millisecondsOf(timer));
            longest = std::max({longest, timer.elapsed(), settle()});
        }
    }
    std::printf(
        "%s %d files (median of %d): listing %.1f ms, listing and showing %.1f ms (ratio %.2f; "
        "goal <= 1.2 against the listing alone), sort by Size %.1f ms, by Name %.1f ms, longest "
        "event-loop turn %lld ms (goal < 100)\n",
        table ? "table" : "list", count, kRuns, median(listing), median(shown),
        median(shown) / median(listing), median(bySize), median(byName),
        static_cast<long long>(longest));
    return 0;
}

std::shared_ptr<qvx::FolderTree> bigTree(int count) {
    auto tree = std::make_shared<qvx::FolderTree>();
    const int perFolder = 100;
    qvx::NodeId top = tree->root();
    for (int i = 0; i < count; ++i) {
        if (i % perFolder == 0) {
            top = tree->add(tree->root(), entryNumbered(i, qvx::EntryType::Folder));
        } else {
            tree->add(top, entryNumbered(i, qvx::EntryType::Folder));
        }
    }
    return tree;
}

void report(const char* what, int count, long before, double shownMs, double markedMs) {
    const double perFolder = static_cast<double>(qvx::bench::residentBytes() - before) / count;
    std::printf(
        "%s %d folders: %.0f bytes per folder (tree and model), shown in %.1f ms, all "
        "marked in %.1f ms\n",
        what, count, perFolder, shownMs, markedMs);
}

// A model shown in a view, and how to mark all of its folders.
struct ShownTree {
    std::unique_ptr<QAbstractItemModel> model;
    std::function<void()> markAll;
};

// Times showing `count` folders in a tree view through the model that `show` makes.
template <typename Show>
int timeTree(const char* what, int count, Show show) {
    QTreeView view;
    view.setUniformRowHeights(true);
    view.resize(250, 254);
    view.show();
    settle();
    const long before = qvx::bench::residentBytes();
    QElapsedTimer timer;
    timer.start();
    const auto folders = bigTree(count);
    const ShownTree shown = show(folders);
    view.setModel(shown.model.get());
    view.expand(shown.model->index(0, 0));
    settle();
    const double shownMs = millisecondsOf(timer);
    timer.restart();
    shown.markAll();
    settle();
    report(what, count, before, shownMs, millisecondsOf(timer));
    return 0;
}

ShownTree asFolderTreeModel(const std::shared_ptr<qvx::FolderTree>& folders) {
    auto model = std::make_unique<qvx::FolderTreeModel>();
    model->setTree(folders);
    auto* shown = model.get();
    return {std::move(model), [shown, folders] { shown->toggleCheck(folders->root()); }};
}

ShownTree asStandardItems(const std::shared_ptr<qvx::FolderTree>& folders) {
    auto model = std::make_unique<QStandardItemModel>();
    auto items = std::make_shared<std::vector<QStandardItem*>>(folders->size());
    for (qvx::NodeId id = 0; id < folders->size(); ++id) {
        const auto& node = folders->node(id);
        auto* item = new QStandardItem(QString::fromStdString(node.folder.name));
        item->setCheckable(true);
        (*items)[id] = item;
        if (id == folders->root()) {
            model->appendRow(item);
        } else {
            (*items)[node.parent]->appendRow(item);
        }
    }
    return {std::move(model), [items] {
                for (QStandardItem* item : *items) {
                    item->setCheckState(Qt::Checked);
                }
            }};
}

int volume(const char* image) {
    const auto bytes = qvx::SectorReader::sizeInBytes(image);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().message.c_str());
        return 1;
    }
    const auto view = listView(false);
    qvx::FileListModel model;
    view->setModel(&model);
    view->resize(600, 400);
    view->show();
    settle();

    QElapsedTimer timer;
    timer.start();
    qvx::SectorReader reader;
    qvx::DeviceSectorSource source(reader, image, *bytes / qvx::kSectorSize);
    auto search = qvx::fat::standardFatSearch(
        source, {qvx::PartitionFileSystem::Fat32, 0, source.sectorCount()}, qvx::silentObserver(),
        {});
    if (!search) {
        std::fprintf(stderr, "%s\n", search.error().message.c_str());
        return 1;
    }
    qvx::FolderTree& tree = search->tree;
    qvx::NodeId biggest = tree.root();
    for (const qvx::TreeNode& node : tree.nodes()) {
        biggest = node.files.size() > tree.node(biggest).files.size() ? node.id : biggest;
    }
    const double searched = millisecondsOf(timer);
    QElapsedTimer turn;
    turn.start();
    model.setRows(qvx::folderListing(tree, biggest, qvx::PartitionFileSystem::Fat32,
                                     qvx::localCalendarTime(std::chrono::system_clock::now())));
    const qint64 longest = std::max(turn.elapsed(), settle());
    std::printf(
        "volume: %zu files shown in %.1f ms (search %.1f ms), longest event-loop turn "
        "%lld ms\n",
        tree.node(biggest).files.size(), millisecondsOf(timer), searched,
        static_cast<long long>(longest));
    return 0;
}

// Answers yes, chooses nothing and keeps the messages: the summary ends a save.
class RecordingPrompts final : public qvx::UserPrompts {
  public:
    void message(QWidget*, const QString& text) override { messages << text; }
    bool ask(QWidget*, const QString&) override { return true; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseDiskImage(QWidget*) override { return {}; }
    void destinationNotice(QWidget*) override {}
    void completionNotice(QWidget*, const QString&) override {}
    void aboutBox(QWidget*) override {}

    QStringList messages;

  protected:
    bool handOver(const QUrl&) override { return true; }
    void openFailed(const QUrl&) override {}
};

// Handles events until `done` holds; the longest turn of the event loop meanwhile.
template <typename Done>
qint64 runUntil(Done done) {
    qint64 longest = 0;
    while (!done()) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        longest = std::max(longest, turn.elapsed());
    }
    return longest;
}

int save(const std::string& image, const QString& destination) {
    // A file already there would be asked about in a dialog that nobody answers.
    if (!QDir::isAbsolutePath(destination) || !QDir(destination).isEmpty()) {
        std::fprintf(stderr, "DEST must be an absolute path to an empty or missing folder\n");
        return 2;
    }
    RecordingPrompts prompts;
    qvx::WizardSetup setup;
    setup.images = {image};
    setup.prompts = &prompts;
    qvx::CChildDialogExDemoDlg wizard(setup);
    wizard.show();
    settle();
    bool chosen = false;
    for (const auto& disk : wizard.diskPanel()->disks()) {
        if (disk.DeviceID == image) {
            chosen = wizard.diskPanel()->chooseDisk(disk.Index);
        }
    }
    if (!chosen) {
        std::fprintf(stderr, "%s is not in the disk list\n", image.c_str());
        return 1;
    }
    wizard.diskPanel()->modeButtons()->standardButton()->click();
    wizard.OnNext();  // the partition page, the image's one volume chosen
    settle();

    QElapsedTimer timer;
    timer.start();
    wizard.OnNext();
    qvx::FileResultsPage& results = *wizard.fileResults();
    qint64 longest = runUntil([&] { return !results.running(); });
    const double searched = millisecondsOf(timer);
    qvx::FileResultsPanel& panel = *wizard.fileResultsPanel();
    qvx::FolderTreeModel& folders = *panel.folders();
    folders.setData(folders.indexOf(folders.tree()->root()), Qt::Checked, Qt::CheckStateRole);
    panel.setDestination(destination);

    QElapsedTimer saving;
    saving.start();
    results.saveMarked();
    longest = std::max(longest, runUntil([&] { return !results.saving().busy(); }));
    const double saved = millisecondsOf(saving);
    const QString summary = prompts.messages.isEmpty() ? QString() : prompts.messages.last();
    std::printf(
        "save: search %.1f ms, saving %.1f ms, Next to summary %.1f ms, longest event-loop turn "
        "%lld ms; %s\n",
        searched, saved, millisecondsOf(timer), static_cast<long long>(longest),
        summary.simplified().toLocal8Bit().constData());
    return summary.startsWith(QLatin1String("Saved ")) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "list";
    if (std::strcmp(mode, "list") == 0 || std::strcmp(mode, "table") == 0) {
        return list(argc > 2 ? std::atoi(argv[2]) : 20'000, std::strcmp(mode, "table") == 0);
    }
    if (std::strcmp(mode, "volume") == 0 && argc > 2) {
        return volume(argv[2]);
    }
    if (std::strcmp(mode, "save") == 0 && argc > 3) {
        return save(argv[2], QString::fromLocal8Bit(argv[3]));
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 100'000;
    if (std::strcmp(mode, "tree") == 0) {
        return timeTree("tree", count, asFolderTreeModel);
    }
    if (std::strcmp(mode, "plain") == 0) {
        return timeTree("plain", count, asStandardItems);
    }
    std::fprintf(
        stderr,
        "usage: results_view_bench list|table|tree|plain [COUNT] | volume IMAGE | save IMAGE "
        "DEST\n");
    return 2;
}
