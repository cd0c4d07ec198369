#include "app/ApplicationSetup.h"
#include "app/CommandLine.h"
#include "app/Conversion.h"
#include "app/LumisonaApp.h"
#include "app/MidiFileCommands.h"
#include "app/PictureFileCommands.h"
#include "app/view/MainWindow.h"
#include "core/Messages.h"
#include "core/SettingsStore.h"
#include "core/SettingsValues.h"
#include "midi/system/DeviceListing.h"
#include "midi/system/MidiSystemFactory.h"
#include "ui/QtMessagePresenter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace lumisona::app {
namespace {

// "lumisona.startup": when the main window has shown (QT_LOGGING_RULES="lumisona.startup.debug=true"),
// for measuring how long the program takes to start.
Q_LOGGING_CATEGORY(lcStartup, "lumisona.startup", QtWarningMsg)

int runCommand(const CommandLine& cmd)
{
    switch (cmd.action) {
    case CommandLine::Action::Help:
        std::fputs(qUtf8Printable(commandLineHelp()), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(qUtf8Printable(versionText()), stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "%s\n", qUtf8Printable(cmd.error));
        return 2;
    default:
        return -1;
    }
}

} // namespace

// The program: a conversion or a listing on the command line, or the windows.
int run(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLine cmd = parseCommandLine(args);
    if (const int rc = runCommand(cmd); rc >= 0)
        return rc;
    if (cmd.action == CommandLine::Action::Convert) {
        QCoreApplication core(argc, argv);
        const bool terminal = isatty(fileno(stderr)) != 0;
        int shown = -1;
        const int rc = convertFile(
            cmd.file, cmd.output, core::SettingsStore::defaultPath(), midi::createOfflineRenderer,
            [](const QString& text) { std::fprintf(stderr, "%s\n", qUtf8Printable(text)); },
            [terminal, &shown](int percent) {
                if (terminal && percent != shown) {
                    shown = percent;
                    std::fprintf(stderr, "\r%3d %%", percent);
                }
            },
            ConversionOptions{cmd.maxColumns, cmd.soundFont});
        if (terminal && shown >= 0)
            std::fputs("\n", stderr);
        return rc;
    }
    if (cmd.action == CommandLine::Action::ListDevices) {
        QCoreApplication core(argc, argv);
        const std::unique_ptr<midi::MidiSystem> midi = midi::createMidiSystem();
        // Numbered as the program numbers them: by what the settings remember of each.
        core::SettingsValues stored;
        core::loadSettingsFile(core::SettingsStore::defaultPath(), stored);
        midi::rememberStoredDevices(*midi, stored);
        std::fputs(qUtf8Printable(midi::deviceListingText(*midi)), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    setUpApplication(app);

    ui::QtMessagePresenter presenter;
    core::setMessagePresenter(&presenter);

    int rc = 0;
    {
        LumisonaApp lumisona(midi::createMidiSystem(), core::SettingsStore::defaultPath());
        lumisona.createWindows();
        lumisona.initialiseMainWindow();
        lumisona.mainWindow().show();
        QTimer::singleShot(0, [] { qCDebug(lcStartup, "main window shown"); });
        switch (startupFileKind(cmd.file)) {
        case StartupFileKind::Midi:
            lumisona.midiFiles().openMidiFile(cmd.file);
            break;
        case StartupFileKind::Picture:
            if (!lumisona.pictureFiles().openPictureFile(cmd.file, PictureFileCommands::PictureOpen::Recent) &&
                !QFileInfo(cmd.file).isFile())
                core::showMessage(
                    QStringLiteral("Lumisona"),
                    QStringLiteral("No se pudo abrir el archivo %1.").arg(QDir::toNativeSeparators(cmd.file)),
                    core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
            break;
        case StartupFileKind::Unknown:
            core::showMessage(
                QStringLiteral("Lumisona"),
                QStringLiteral("Lumisona no sabe abrir %1: abre archivos MIDI (.mid) e imágenes (.bmp, .png, "
                               ".ico, .emf, .wmf).")
                    .arg(QDir::toNativeSeparators(cmd.file)),
                core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
            break;
        case StartupFileKind::None:
            break;
        }
        rc = QApplication::exec();
        lumisona.saveSettingsAtExit();
    }
    core::setMessagePresenter(nullptr);
    return rc;
}

} // namespace lumisona::app

int main(int argc, char** argv)
{
    const int rc = lumisona::app::run(argc, argv);
    // Everything of the program is saved and gone. A synthesizer output still being let go
    // on its own thread would meet the libraries' teardown at exit: the program ends here.
    if (lumisona::midi::audioOutputsStillClosing()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
