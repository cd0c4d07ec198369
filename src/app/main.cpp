#include "app/ApplicationSetup.h"
#include "app/CommandLine.h"
#include "app/CommandLineWork.h"
#include "app/LumisonaApp.h"
#include "app/MidiFileCommands.h"
#include "app/PictureFileCommands.h"
#include "app/view/MainWindow.h"
#include "core/Messages.h"
#include "core/SettingsStore.h"
#include "midi/system/MidiSystemFactory.h"
#include "ui/QtMessagePresenter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdlib>

namespace lumisona::app {
namespace {

// "lumisona.startup": when the main window has shown (QT_LOGGING_RULES="lumisona.startup.debug=true"),
// for measuring how long the program takes to start.
Q_LOGGING_CATEGORY(lcStartup, "lumisona.startup", QtWarningMsg)

} // namespace

// lumisona-window, the program with its windows (a conversion or a listing on its command
// line is done as lumisona-cli does it).
int run(int argc, char** argv)
{
    const CommandLine cmd = commandLineOf(argc, argv);
    const CommandLineBackends backends{midi::createOfflineRenderer, [] { return midi::createMidiSystem(); }};
    if (const int rc = runCommandLineWork(cmd, argc, argv, &backends); rc >= 0)
        return rc;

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
