// Says that the desktop could not open a file or folder, with its path and a button to copy it;
// for a file, the installed applications that declare its type are listed, and Open With starts
// the chosen one on it.
#pragma once

#include <QDialog>

#include <vector>

#include "wizard/desktop_applications.h"

class QListWidget;
class QPushButton;

namespace qvx {

class OpenFailedDialog : public QDialog {
    Q_OBJECT

  public:
    OpenFailedDialog(const QString& text, const QString& path,
                     std::vector<DesktopApplication> applications, QWidget* parent = nullptr);

    QListWidget* applicationList() const { return list_; }  // null without applications
    QPushButton* openWithButton() const { return openWith_; }
    QPushButton* copyPathButton() const { return copyPath_; }

  private:
    void openWithChosen();

    QString path_;
    std::vector<DesktopApplication> applications_;
    QListWidget* list_ = nullptr;
    QPushButton* openWith_ = nullptr;
    QPushButton* copyPath_;
};

}  // namespace qvx
