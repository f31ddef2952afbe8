#include "wizard/application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstring>

#include "carving/picture_buffer_reuse.h"
#include "carving/thumbs/thumbnail.h"
#include "wizard/app_art.h"
#include "wizard/splash.h"
#include "wizard/wizard_texts.h"
#include "wizard/wizard_window.h"

namespace qvx {

namespace {

void nameApplication() {
    QCoreApplication::setApplicationName(QString::fromUtf8(texts::kAppTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(QVX_VERSION));
}

const QCommandLineOption& imageOption() {
    static const QCommandLineOption image(
        QStringLiteral("image"), QStringLiteral("List the disk image FILE as a disk (repeatable)."),
        QStringLiteral("FILE"));
    return image;
}

void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Finds lost pictures on disks, memory cards and disk images."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(imageOption());
}

// --help and --version answer on the terminal and exit: they need no display, so they are
// handled before the window system is opened (which fails where there is no display).
void answerWithoutDisplay(int argc, char** argv) {
    static const char* const kTerminalOnly[] = {"--help",     "-h",        "-?",
                                                "--help-all", "--version", "-v"};
    bool terminalOnly = false;
    for (int i = 1; i < argc; ++i) {
        for (const char* option : kTerminalOnly) {
            terminalOnly = terminalOnly || std::strcmp(argv[i], option) == 0;
        }
    }
    if (!terminalOnly) {
        return;
    }
    QCoreApplication core(argc, argv);
    nameApplication();
    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(core);  // shows the help or the version and exits
}

}  // namespace

int runApplication(int argc, char** argv) {
    shareOneHeapBetweenThreads();
    answerWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    nameApplication();
    QApplication::setWindowIcon(applicationIcon());

    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(app);
    const QCommandLineOption& image = imageOption();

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
