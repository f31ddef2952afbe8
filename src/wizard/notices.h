// The two modal notices of the picture search: the one read before choosing where found
// pictures go, and the one that ends every search.
#pragma once

#include <QDialog>

class QLabel;

namespace qvx {

// Shown before the destination folder is chosen; "Continue..." closes it.
class CDestinationNotice : public QDialog {
    Q_OBJECT

  public:
    explicit CDestinationNotice(QWidget* parent = nullptr);
};

// Shown when a search ends, finished or stopped; "OK" closes it. `unreadableNote`, when not
// empty, says under the first line how many sectors could not be read.
class CMsgStand : public QDialog {
    Q_OBJECT

  public:
    explicit CMsgStand(QWidget* parent = nullptr, const QString& unreadableNote = {});
};

}  // namespace qvx
