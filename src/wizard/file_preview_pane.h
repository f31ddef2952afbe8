// The preview beside the file list of the results page: the selected picture file, fitted into
// a square, with its name and what the reading found out about it beneath; or a line saying
// why there is no picture. It only shows what the preview's worker hands it.
#pragma once

#include <QFrame>
#include <QImage>
#include <QSize>
#include <QString>

class QLabel;

namespace qvx {

class FilePreviewPane : public QFrame {
    Q_OBJECT

  public:
    enum class Showing {
        Nothing,    // no row, a folder or a file that is no picture
        Reading,    // the file's bytes are being read and decoded
        Picture,    // the decoded picture
        Undecoded,  // the bytes were read but do not decode as a picture
        Unreadable  // the file's data could not be found on the disk
    };

    explicit FilePreviewPane(QWidget* parent = nullptr);

    // The room of the picture, in the window's pixels (a decoder may make it sharper for a
    // screen with more pixels per point).
    QSize pictureBox() const;

    void showNothing();
    void showReading(const QString& name);
    // `notes`: lines beneath the name (cut, gathered by guess); may be empty.
    void showPicture(const QImage& picture, const QString& name, const QString& notes);
    void showFailure(Showing why, const QString& name, const QString& text);

    Showing showing() const { return showing_; }
    QLabel* pictureLabel() const { return picture_; }
    QLabel* captionLabel() const { return caption_; }

  private:
    void setCaption(const QString& name, const QString& text);

    QLabel* picture_;
    QLabel* caption_;
    Showing showing_ = Showing::Nothing;
};

}  // namespace qvx
