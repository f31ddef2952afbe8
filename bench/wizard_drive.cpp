// Drives the wizard as a user would, without a user: for the benchmark of the wizard's search
// against `qvx carve`, and for the user guide's screenshots.
//
//   qvx-gui-drive search IMAGE [--no-thorough]   choose IMAGE, Next, Next, wait for the
//                                                completion notice; print the time it took
//   qvx-gui-drive screenshots IMAGE FOLDER       the same walk, saving each page as a PNG
//   qvx-gui-drive partitions IMAGE [--deep]      choose IMAGE, Next, and the search for lost
//                                                partitions (at once when the table lists none,
//                                                else Sectors in Partition, Search More
//                                                Partitions); print the time from Next to its end
//   qvx-gui-drive file-screenshots IMAGE FOLDER  Standard Search of IMAGE's first volume: the
//                                                partition page and the results page as PNGs
//   qvx-gui-drive make-card IMAGE COUNT          an image of COUNT small JPEGs, one after the
//                                                other, for measuring a gallery of that size
//
// Run it offscreen (QT_QPA_PLATFORM=offscreen) or under xvfb-run for the real look.
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "carving/picture_buffer_reuse.h"
#include "carving/thumbs/thumbnail.h"
#include "controls/file_list_model.h"
#include "controls/thumbs_list_ctrl.h"
#include "wizard/about_box.h"
#include "wizard/criteria_panel.h"
#include "wizard/disk_panel.h"
#include "wizard/file_results_page.h"
#include "wizard/file_results_panel.h"
#include "wizard/notices.h"
#include "wizard/partition_criterion.h"
#include "wizard/partition_panel.h"
#include "wizard/search_mode_buttons.h"
#include "wizard/search_panel.h"
#include "wizard/splash.h"
#include "wizard/user_prompts.h"
#include "wizard/wizard_window.h"

namespace {

using namespace qvx;

// Says nothing back and chooses nothing; tells the driver when a search has ended.
class UnattendedPrompts final : public UserPrompts {
  public:
    std::function<void()> onCompletion;

    void message(QWidget*, const QString& text) override {
        std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
    }
    bool ask(QWidget*, const QString&) override { return true; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseDiskImage(QWidget*) override { return {}; }
    void destinationNotice(QWidget*) override {}
    void completionNotice(QWidget*, const QString&) override { onCompletion(); }
    void aboutBox(QWidget*) override {}

  protected:
    bool handOver(const QUrl&) override { return true; }
    void openFailed(const QUrl&) override {}
};

// The process's resident and peak resident size in KiB, from /proc/self/status.
std::pair<long, long> residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    long now = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 2 && fields[0] == "VmRSS:") {
                now = fields[1].toLong();
            } else if (fields.size() >= 2 && fields[0] == "VmHWM:") {
                peak = fields[1].toLong();
            }
        }
    }
    return {now, peak};
}

int makeCard(const QString& file, int count) {
    QFile out(file);
    if (count <= 0 || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i % 360, 200, 100 + i % 150));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "jpg", 80);
        bytes.append(QByteArray((512 - bytes.size() % 512) % 512, '\0'));
        out.write(bytes);
    }
    // One empty sector, so the last picture is followed by something.
    out.write(QByteArray(512, '\0'));
    return 0;
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

void save(QWidget& widget, const QDir& folder, const char* name) {
    settle();
    const QString file = folder.filePath(QString::fromLatin1(name));
    if (!widget.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
    }
}

template <typename Dialog>
void saveDialog(const QDir& folder, const char* name) {
    Dialog dialog;
    dialog.show();
    save(dialog, folder, name);
}

bool chooseImage(CChildDialogExDemoDlg& wizard, const std::string& image) {
    for (const auto& disk : wizard.diskPanel()->disks()) {
        if (disk.DeviceID == image) {
            return wizard.diskPanel()->chooseDisk(disk.Index);
        }
    }
    return false;
}

int searchPartitions(CChildDialogExDemoDlg& wizard, bool deep) {
    PartitionCriterion* partitions = wizard.partitionCriterion();
    CriteriaPanel* criteria = wizard.criteriaPanel();
    criteria->partitionPanel()->deepSearchBox()->setChecked(deep);
    QElapsedTimer clock;
    qint64 elapsedMs = -1;
    QObject::connect(partitions, &PartitionCriterion::searchingChanged, &wizard, [&](bool on) {
        if (!on) {
            elapsedMs = clock.elapsed();
            QCoreApplication::exit(0);
        }
    });
    clock.start();
    wizard.OnNext();
    if (!partitions->searching()) {
        criteria->sectorsInPartitionButton()->click();
        criteria->partitionPanel()->searchMoreButton()->click();
    }
    if (partitions->searching()) {
        QApplication::exec();
    }
    std::printf("partition search: %.3f s from Next to its end, %zu partitions listed\n",
                static_cast<double>(elapsedMs) / 1000.0, partitions->partitions().count());
    for (const auto& entry : partitions->partitions().entries()) {
        std::printf("  %s  %llu .. %llu\n", entry.label.c_str(),
                    static_cast<unsigned long long>(entry.startSector),
                    static_cast<unsigned long long>(entry.endSector));
    }
    wizard.hide();
    return 0;
}

// The Standard Search of the image's first volume, shot on the partition page and on the
// results page with the first folder of the volume's own opened.
int shootFileSearch(CChildDialogExDemoDlg& wizard, const QDir& folder) {
    QDir().mkpath(folder.path());
    wizard.diskPanel()->modeButtons()->standardButton()->click();
    save(wizard, folder, "file-search-modes.png");
    wizard.OnNext();
    save(wizard, folder, "file-search-partition.png");
    QObject::connect(&wizard, &CChildDialogExDemoDlg::searchEnded, &wizard,
                     [] { QCoreApplication::exit(0); });
    wizard.OnNext();
    if (wizard.fileResults()->running()) {
        QApplication::exec();
    }
    FileResultsPanel* panel = wizard.fileResultsPanel();
    const FileListModel* files = panel->files();
    for (int row = 0; row < files->rowCount(); ++row) {
        const ListRow* listed = files->rowAt(row);
        if (listed->isFolder() && !listed->deleted && listed->name != kMiscellaneousFolderName) {
            wizard.fileResults()->openRow(row);
            break;
        }
    }
    save(wizard, folder, "file-search-results.png");
    wizard.hide();
    return 0;
}

int drive(const QString& mode, const std::string& image, const QStringList& rest) {
    UnattendedPrompts prompts;
    WizardSetup setup;
    setup.images = {image};
    setup.prompts = &prompts;
    CChildDialogExDemoDlg wizard(setup);
    // Screenshots show the window as it opens (its default size fits a 1024 x 768 screen).
    if (!mode.endsWith(QLatin1String("screenshots"))) {
        wizard.resize(900, 680);
    }
    wizard.show();
    settle();
    if (!chooseImage(wizard, image)) {
        std::fprintf(stderr, "%s is not in the disk list\n", image.c_str());
        return 1;
    }
    if (mode == QLatin1String("partitions")) {
        return searchPartitions(wizard, rest.contains(QStringLiteral("--deep")));
    }
    if (mode == QLatin1String("file-screenshots")) {
        return shootFileSearch(wizard, QDir(rest.isEmpty() ? QDir::currentPath() : rest.front()));
    }
    const bool screenshots = mode == QLatin1String("screenshots");
    const QDir folder(screenshots && !rest.isEmpty() ? rest.front() : QDir::currentPath());
    if (screenshots) {
        QDir().mkpath(folder.path());
        saveDialog<CSplash>(folder, "splash.png");
        save(wizard, folder, "disk-page.png");
    }

    wizard.OnNext();
    CriteriaPanel* criteria = wizard.criteriaPanel();
    if (screenshots) {
        save(wizard, folder, "criteria-page.png");
        criteria->sectorRangeButton()->click();
        save(wizard, folder, "sector-range.png");
        criteria->sectorsInPartitionButton()->click();
        save(wizard, folder, "sectors-in-partition.png");
    }
    // An image without a partition table opens on the search for lost partitions; the whole
    // disk is what is measured.
    criteria->entireDiskButton()->click();
    criteria->thoroughBox()->setChecked(!rest.contains(QStringLiteral("--no-thorough")));

    QElapsedTimer clock;
    qint64 elapsedMs = -1;
    prompts.onCompletion = [&] {
        elapsedMs = clock.elapsed();
        QCoreApplication::exit(0);
    };
    clock.start();
    wizard.OnNext();
    if (screenshots) {
        // The page while the search runs, once the first pictures are in (and laid out).
        auto* model = wizard.searchPanel()->gallery()->thumbnails();
        auto shot = std::make_shared<QMetaObject::Connection>();
        *shot = QObject::connect(model, &QAbstractItemModel::rowsInserted, &wizard, [&, shot] {
            QObject::disconnect(*shot);
            QTimer::singleShot(0, &wizard, [&] { save(wizard, folder, "search-running.png"); });
        });
    }
    QApplication::exec();
    const int pictures = wizard.searchPanel()->gallery()->thumbnails()->count();
    const auto [resident, peak] = residentKiB();
    std::printf(
        "search: %.3f s from Next to the completion notice, %d pictures, "
        "resident %ld KiB (peak %ld KiB)\n",
        static_cast<double>(elapsedMs) / 1000.0, pictures, resident, peak);

    if (screenshots) {
        wizard.searchPanel()->gallery()->verticalScrollBar()->setValue(0);
        save(wizard, folder, "gallery.png");
        saveDialog<CMsgStand>(folder, "completion-notice.png");
        saveDialog<CDestinationNotice>(folder, "destination-notice.png");
        saveDialog<CAboutDlg>(folder, "about.png");
    }
    wizard.hide();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    shareOneHeapBetweenThreads();  // as the wizard does
    // make-card needs no screen: choose none unless the caller did.
    if (argc >= 2 && std::string(argv[1]) == "make-card" &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 3 && arguments[0] == QLatin1String("make-card")) {
        return makeCard(arguments[1], arguments[2].toInt());
    }
    if (arguments.size() < 2 ||
        (arguments[0] != QLatin1String("search") && arguments[0] != QLatin1String("screenshots") &&
         arguments[0] != QLatin1String("partitions") &&
         arguments[0] != QLatin1String("file-screenshots"))) {
        std::fprintf(stderr,
                     "usage: qvx-gui-drive search IMAGE [--no-thorough]\n"
                     "       qvx-gui-drive screenshots IMAGE FOLDER\n"
                     "       qvx-gui-drive partitions IMAGE [--deep]\n"
                     "       qvx-gui-drive file-screenshots IMAGE FOLDER\n"
                     "       qvx-gui-drive make-card IMAGE COUNT\n");
        return 2;
    }
    QuietDecoderWarnings();
    const std::string image = QFileInfo(arguments[1]).absoluteFilePath().toStdString();
    return drive(arguments[0], image, arguments.mid(2));
}
