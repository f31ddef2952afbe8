// The About box: the product's name and version.
#pragma once

#include <QDialog>

namespace qvx {

class CAboutDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // "QVX - Vorlane Version - 0.1.0"
    static QString versionLine();
};

}  // namespace qvx
