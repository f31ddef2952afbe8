/*
 * Resolves a typed folder against the home folder, expanding a leading tilde first.
 */
#include "wizard/folder_path.h"

#include <QDir>

namespace qvx {

QString absoluteFolder(const QString& typed) {
    QString path = typed.trimmed();
    if (path.isEmpty()) {
        return path;
    }
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        // mid(1) drops only the tilde, so "~/pics" becomes the home path followed by "/pics".
        path = QDir::homePath() + path.mid(1);
    }
    return QDir::cleanPath(QDir::home().absoluteFilePath(path));
}

}  // namespace qvx
