// When the desktop has no application set for a file: the installed applications that declare
// its type, read from their desktop entries, offered by the failed-open message, and started
// on the file with the command their entry gives.
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixtures/temp_dir.h"
#include "wizard/open_failed_dialog.h"
#include "wizard/user_prompts.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;

// Creates parent folders so nested paths such as "kde/gallery.desktop" can be written; the
// temporary stream writes and closes within the statement.
void writeEntry(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

QStringList idsOf(const std::vector<DesktopApplication>& applications) {
    QStringList ids;
    for (const DesktopApplication& application : applications) {
        ids << application.id;
    }
    return ids;
}

TEST(OpenWithApplications, ListsTheInstalledApplicationsThatDeclareTheType) {
    test::TempDir dir;
    const fs::path home = dir / "home";
    const fs::path system = dir / "system";
    // Every entry built here has a German `Name[de]`, which must not replace `Name`, and the
    // command "viewer %f"; `more` appends extra keys.
    const auto entry = [](const char* name, const char* types, const char* more = "") {
        return std::string("[Desktop Entry]\nType=Application\nName=") + name +
               "\nName[de]=Ein Name\nExec=viewer %f\nMimeType=" + types + "\n" + more;
    };
    writeEntry(system / "applications" / "viewer.desktop",
               entry("Viewer", "image/png;image/jpeg;"));
    // Found in a subfolder, so its id becomes "kde-gallery.desktop"; its type list also has no
    // trailing semicolon.
    writeEntry(system / "applications" / "kde" / "gallery.desktop", entry("Gallery", "image/jpeg"));
    // Declares only "text/plain", so it never matches an image type.
    writeEntry(system / "applications" / "editor.desktop", entry("Editor", "text/plain;"));
    // The next five entries declare "image/jpeg" and must still be left out: hidden, not for
    // menus, a link rather than an application, one with no Exec, and one whose only MimeType is
    // in an action group.
    writeEntry(system / "applications" / "hidden.desktop",
               entry("Hidden", "image/jpeg;", "Hidden=true\n"));
    writeEntry(system / "applications" / "menu-less.desktop",
               entry("Menu-less", "image/jpeg;", "NoDisplay=true\n"));
    writeEntry(
        system / "applications" / "link.desktop",
        "[Desktop Entry]\nType=Link\nName=Link\nURL=http://example.org\nMimeType=image/jpeg;\n");
    writeEntry(system / "applications" / "no-exec.desktop",
               "[Desktop Entry]\nType=Application\nName=No Exec\nMimeType=image/jpeg;\n");
    // An action group's keys belong to the action, not to the application.
    writeEntry(system / "applications" / "actions.desktop",
               "[Desktop Entry]\nType=Application\nName=Actions\nExec=actions\n"
               "[Desktop Action view]\nMimeType=image/jpeg;\n");
    // Keys with no "[Desktop Entry]" group make no entry.
    writeEntry(system / "applications" / "not-an-entry.desktop", "MimeType=image/jpeg;\n");
    // The user's own entry of the same id hides the system's, here by hiding it.
    writeEntry(system / "applications" / "taken-back.desktop", entry("Taken Back", "image/jpeg;"));
    // The home folder is searched first, so this hidden entry with the same id removes the system
    // one.
    writeEntry(home / "applications" / "taken-back.desktop",
               entry("Taken Back", "image/jpeg;", "Hidden=true\n"));
    // Declares only "image/pjpeg"; it matches because the query asks for both JPEG types.
    writeEntry(home / "applications" / "mine.desktop", entry("Alpha Viewer", "image/pjpeg;"));

    const QStringList folders{QString::fromStdString(home.string()),
                              QString::fromStdString(system.string())};
    // Expected result, sorted by name: Alpha Viewer, Gallery, Viewer; the five left-out entries
    // and the hidden "taken-back" are absent.
    const auto jpeg = applicationsFor({"image/jpeg", "image/pjpeg"}, folders);
    EXPECT_EQ(idsOf(jpeg), (QStringList{"mine.desktop", "kde-gallery.desktop", "viewer.desktop"}))
        << "sorted by name: Alpha Viewer, Gallery, Viewer";
    ASSERT_EQ(jpeg.size(), 3u);
    EXPECT_EQ(jpeg[2].name, "Viewer");
    EXPECT_EQ(jpeg[2].exec, "viewer %f");
    EXPECT_EQ(idsOf(applicationsFor({"image/png"}, folders)), QStringList{"viewer.desktop"});
    // A type that no entry declares, or a folder that does not exist, gives an empty list.
    EXPECT_TRUE(applicationsFor({"image/webp"}, folders).empty());
    EXPECT_TRUE(
        applicationsFor({"image/jpeg"}, {QString::fromStdString((dir / "none").string())}).empty());
}

TEST(OpenWithApplications, CommandPutsTheFileWhereTheEntrySays) {
    const QString file = QStringLiteral("/tmp/found pictures/QVXC0.jpg");
    // The path contains a space, to show it is passed as one argument and not split.
    const struct {
        const char* exec;
        QStringList command;
    } cases[] = {
        {"viewer %f", {"viewer", file}},
        {"viewer %U", {"viewer", file}},
        {"viewer --new-window %u", {"viewer", "--new-window", file}},
        {"viewer --file=%f", {"viewer", "--file=" + file}},
        {"viewer %i %c %k %F", {"viewer", file}},
        {"viewer", {"viewer", file}},
        {"\"/opt/My Viewer/bin/viewer\" --zoom=100%% %f",
         {"/opt/My Viewer/bin/viewer", "--zoom=100%", file}},
        {"", {}},
        {"%i", {}},
    };
    // `%f`, `%U` and `%u` become the file, also inside an argument; `%i`, `%c`, `%k` and `%F` are
    // dropped without adding the file again. An Exec with no code gets the file appended, quotes
    // keep a path with spaces whole, and `%%` becomes `%`. An empty Exec, or one that is only a
    // dropped code, gives no command.
    for (const auto& c : cases) {
        EXPECT_EQ(commandFor(QString::fromUtf8(c.exec), file), c.command) << c.exec;
    }
}

TEST(OpenWithApplications, DialogStartsTheChosenApplicationOrCopiesThePath) {
    test::TempDir dir;
    const fs::path picture = dir / "QVXC0.jpg";
    std::ofstream(picture) << "picture";
    const QString path = QString::fromStdString(picture.string());
    const fs::path copy = dir / "opened.jpg";
    // The first application's program does not exist; the second copies the file with `cp`,
    // leaving a result the test can see.
    const std::vector<DesktopApplication> applications{
        {"missing.desktop", "Missing", "/nonexistent/viewer %f"},
        {"copier.desktop", "Copier",
         QStringLiteral("cp %f ") + QString::fromStdString(copy.string())},
    };

    OpenFailedDialog dialog(openFailedText(QUrl::fromLocalFile(path)), path, applications);
    ASSERT_NE(dialog.applicationList(), nullptr);
    ASSERT_EQ(dialog.applicationList()->count(), 2);
    EXPECT_EQ(dialog.applicationList()->item(1)->text(), "Copier");
    // Chooses "Copier", so the file must end up copied to `opened.jpg`.
    dialog.applicationList()->setCurrentRow(1);
    test::click(dialog.openWithButton());
    // The started program tells the window nothing: look for its work now and then.
    while (!fs::exists(copy) || fs::file_size(copy) != fs::file_size(picture)) {
        QTest::qWait(10);
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // With no applications the dialog has neither list nor open-with button; only copy-path
    // remains, and it puts the path on the clipboard.
    OpenFailedDialog noApplications(QStringLiteral("cannot open"), path, {});
    EXPECT_EQ(noApplications.applicationList(), nullptr);
    EXPECT_EQ(noApplications.openWithButton(), nullptr);
    test::click(noApplications.copyPathButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path);
}

}  // namespace
}  // namespace qvx
