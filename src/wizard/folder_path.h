// Folder paths the user types: a relative path would land in whatever folder the program was
// started from, which a desktop user neither chose nor sees.
#pragma once

#include <QString>

namespace qvx {

// `typed` (trimmed) as an absolute, clean path: "~" and "~/..." are the home folder and below
// it, any other relative path is taken from the home folder. Empty stays empty.
QString absoluteFolder(const QString& typed);

}  // namespace qvx
