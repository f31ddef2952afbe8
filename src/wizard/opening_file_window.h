// The small window that covers the main window while a found file is copied out to be opened:
// "Opening File : " with the file's name and "This may take a while, Please wait...". It is
// modal, so the main window takes no input while it shows; a message box opened meanwhile
// (a copy that failed) still can be answered.
#pragma once

#include <QWidget>

namespace qvx {

class OpeningFileWindow : public QWidget {
    Q_OBJECT

  public:
    // Shows itself centred over `window`.
    OpeningFileWindow(const QString& fileName, QWidget* window);
};

}  // namespace qvx
