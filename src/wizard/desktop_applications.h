// The applications installed on the desktop that declare a file type, read from their desktop
// entries (`applications/*.desktop` under the data folders), and the command that opens a file
// with one of them. The failed-open message offers them when the desktop has no handler set
// for a file (no default application, or no launcher at all).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qvx {

struct DesktopApplication {
    QString id;    // "org.example.Viewer.desktop": the entry's path under applications/, '/' as '-'
    QString name;  // what the user is shown
    QString exec;  // the command line with its field codes (%f, %U, ...)
};

// The [Desktop Entry] group of a desktop file: an application that can be started and is not
// hidden, with the MIME types it declares. Nothing for anything else (a link, a directory
// entry, a hidden or broken entry).
struct DesktopEntry {
    DesktopApplication application;
    QStringList mimeTypes;
};
std::optional<DesktopEntry> parseDesktopEntry(const QString& text);

// The data folders, most important first: $XDG_DATA_HOME (~/.local/share), then each of
// $XDG_DATA_DIRS (/usr/local/share:/usr/share).
QStringList desktopDataFolders();

// The applications under `dataFolders` that declare `mimeTypes` (a type and its aliases), each
// once and sorted by name. An entry in an earlier folder hides one of the same id in a later
// one, even when it is hidden itself.
std::vector<DesktopApplication> applicationsFor(const QStringList& mimeTypes,
                                                const QStringList& dataFolders);

// The program and its arguments that open `file` with `exec`: the file codes (%f %F %u %U)
// become the file, the other codes go, and a command without a file code gets the file at its
// end. Empty when the command line is empty or cannot be split.
QStringList commandFor(const QString& exec, const QString& file);

}  // namespace qvx
