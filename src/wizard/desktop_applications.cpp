/*
 * Finds installed desktop applications that declare given MIME types, and builds the argument list
 * that opens a file with one of them. desktopDataFolders() lists the data folders in search order.
 * applicationsFor() walks each folder's applications tree, parses every .desktop file with
 * parseDesktopEntry() and keeps those that declare any requested type, sorted by name.
 * commandFor() then expands a chosen application's Exec value for one file.
 */
#include "wizard/desktop_applications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <algorithm>

namespace qvx {

namespace {

// A file above 1 MiB (1048576 bytes) is not read and counts as no entry.
constexpr qint64 kMostEntryBytes = 1 << 20;

// Values may escape a few characters; ';' separates the items of a list.
QStringList listValue(const QString& value) {
    QStringList items;
    QString item;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash keeps the next character as it is, so "a\;b" gives the single item "a;b"; a
        // backslash at the very end is kept literally.
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            item += value[++i];
        } else if (value[i] == QLatin1Char(';')) {
            items << item;
            item.clear();
        } else {
            item += value[i];
        }
    }
    // For example, "image/png;image/jpeg;" gives two items, since the trailing separator adds
    // nothing; removeAll then drops empty items such as the one between ";;".
    if (!item.isEmpty()) {
        items << item;
    }
    items.removeAll(QString());
    return items;
}

bool isTrue(const QString& value) {
    // Only the exact word "true", after trimming, counts, so "True" or "1" leave the entry shown.
    return value.trimmed() == QLatin1String("true");
}

QString readEntry(const QString& path) {
    QFile file(path);
    // An unreadable or oversized file yields empty text, which parseDesktopEntry() rejects because
    // no group is seen.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMostEntryBytes) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace

std::optional<DesktopEntry> parseDesktopEntry(const QString& text) {
    DesktopEntry entry;
    bool inGroup = false;
    bool sawGroup = false;
    QString type;
    bool hidden = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            // Keys are read only inside a [Desktop Entry] group; any other group header stops
            // reading until that group appears again.
            inGroup = line == QLatin1String("[Desktop Entry]");
            sawGroup = sawGroup || inGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Lines with no '=', or with '=' first such as "=x", are skipped.
        if (!inGroup || equals <= 0) {
            continue;
        }
        // Localised keys (Name[de]) are left for the plain one.
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // A key given twice keeps its last value.
        if (key == QLatin1String("Type")) {
            type = value;
        } else if (key == QLatin1String("Name")) {
            entry.application.name = value;
        } else if (key == QLatin1String("Exec")) {
            entry.application.exec = value;
        } else if (key == QLatin1String("MimeType")) {
            entry.mimeTypes = listValue(value);
        } else if (key == QLatin1String("Hidden") || key == QLatin1String("NoDisplay")) {
            hidden = hidden || isTrue(value);
        }
    }
    // For example, an entry with Type=Link, with NoDisplay=true, or without Exec returns nullopt.
    if (!sawGroup || type != QLatin1String("Application") || hidden ||
        entry.application.name.isEmpty() || entry.application.exec.isEmpty()) {
        return std::nullopt;
    }
    return entry;
}

QStringList desktopDataFolders() {
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty()) {
        home = QDir::homePath() + QStringLiteral("/.local/share");
    }
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty()) {
        system = QStringLiteral("/usr/local/share:/usr/share");
    }
    // The home folder comes first, so in applicationsFor() a user's entry wins over a system one
    // with the same id.
    QStringList folders{home};
    for (const QString& folder : system.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!folders.contains(folder)) {
            folders << folder;
        }
    }
    return folders;
}

std::vector<DesktopApplication> applicationsFor(const QStringList& mimeTypes,
                                                const QStringList& dataFolders) {
    std::vector<DesktopApplication> found;
    QSet<QString> seenIds;
    for (const QString& folder : dataFolders) {
        const QDir applications(folder + QStringLiteral("/applications"));
        QDirIterator entries(applications.path(), {QStringLiteral("*.desktop")}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            const QString id =
                applications.relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seenIds.contains(id)) {
                continue;
            }
            // The id is marked seen before parsing. So a hidden or invalid entry in an earlier
            // folder masks a valid one with the same id in a later folder.
            seenIds.insert(id);
            std::optional<DesktopEntry> entry = parseDesktopEntry(readEntry(path));
            if (!entry) {
                continue;
            }
            // An entry matches when any requested type appears exactly in its MimeType list.
            const bool declares =
                std::any_of(mimeTypes.cbegin(), mimeTypes.cend(),
                            [&](const QString& type) { return entry->mimeTypes.contains(type); });
            if (declares) {
                entry->application.id = id;
                found.push_back(std::move(entry->application));
            }
        }
    }
    // Names are ordered by the user's locale, not by code point.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return found;
}

QStringList commandFor(const QString& exec, const QString& file) {
    static const QString kFileCodes = QStringLiteral("fFuU");
    QStringList command;
    bool fileGiven = false;
    for (const QString& argument : QProcess::splitCommand(exec)) {
        // The file codes become the file; the other codes (%i, %c, %k and the old ones) go.
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            // A lone '%' at the end of an argument is kept literally.
            if (argument[i] != QLatin1Char('%') || i + 1 == argument.size()) {
                expanded += argument[i];
                continue;
            }
            const QChar code = argument[++i];
            if (code == QLatin1Char('%')) {
                expanded += code;
            } else if (kFileCodes.contains(code)) {
                expanded += file;
                fileGiven = true;
            }
        }
        if (!expanded.isEmpty()) {
            command << expanded;
        }
    }
    // An Exec that yields no arguments gives an empty command, not the file alone.
    if (command.isEmpty()) {
        return {};
    }
    // With no file code in Exec, the file is appended as the last argument.
    if (!fileGiven) {
        command << file;
    }
    return command;
}

}  // namespace qvx
