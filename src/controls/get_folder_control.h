// A folder-path field with a browse button beside it. The button asks for a folder, starting
// at the path already in the field, with the title the owner gave; a chosen folder replaces the
// field's text, a cancelled choice leaves it as it was.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace qvx {

class CGetFolderControl : public QWidget {
    Q_OBJECT

  public:
    // Asks the user for a folder: (parent, title, starting folder) -> chosen path or empty.
    using FolderChooser = std::function<QString(QWidget*, const QString&, const QString&)>;

    explicit CGetFolderControl(QWidget* parent = nullptr);

    QString path() const;
    void setPath(const QString& path);
    void setDialogTitle(const QString& title) { title_ = title; }
    QString dialogTitle() const { return title_; }
    // Replaces the folder dialog (a test or a scripted run answers without a dialog).
    void setFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }

    QLineEdit* edit() const { return edit_; }
    QPushButton* browseButton() const { return button_; }

    // Opens the chooser as the button does.
    void browse();

  signals:
    void pathChanged(const QString& path);

  private:
    QLineEdit* edit_;
    QPushButton* button_;
    QString title_;
    FolderChooser chooser_;
};

}  // namespace qvx
