#include "wizard/application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include "carving/picture_buffer_reuse.h"
#include "carving/thumbs/thumbnail.h"
#include "wizard/app_art.h"
#include "wizard/splash.h"
#include "wizard/wizard_texts.h"
#include "wizard/wizard_window.h"

namespace qvx {

int runApplication(int argc, char** argv) {
    shareOneHeapBetweenThreads();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(texts::kAppTitle));
    QApplication::setApplicationVersion(QStringLiteral(QVX_VERSION));
    QApplication::setWindowIcon(applicationIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds lost pictures on disks, memory cards and disk images."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption image(
        QStringLiteral("image"), QStringLiteral("List the disk image FILE as a disk (repeatable)."),
        QStringLiteral("FILE"));
    parser.addOption(image);
    parser.process(app);

    WizardSetup setup;
    for (const QString& file : parser.values(image)) {
        setup.images.push_back(QFileInfo(file).absoluteFilePath().toStdString());
    }
    // Deleted data is full of damaged pictures; their decoders' complaints are noise.
    QuietDecoderWarnings();

    {
        CSplash splash;
        splash.exec();
    }
    CChildDialogExDemoDlg wizard(std::move(setup));
    wizard.show();
    return QApplication::exec();
}

}  // namespace qvx
