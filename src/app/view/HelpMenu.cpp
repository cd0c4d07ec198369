/*
 * Fills the help menu and opens the help page. The constructor adds four items, hides
 * "Información" and forwards it as a signal, and shows the about and thanks texts as message
 * boxes. openHelpPage checks that the page exists beside the program, then tries the given opener
 * or the desktop's browser. Only when that fails does it build a help window, once, and reuse it
 * on later calls. The object is parented to the QMenu, so it is deleted with the menu.
 */
#include "app/view/HelpMenu.h"

#include "core/Messages.h"
#include "midi/InstrumentNames.h"
#include "ui/Accessible.h"
#include "ui/MenuItems.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace lumisona::app {

HelpMenu::HelpMenu(QMenu* help) : QObject(help)
{
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction* contents =
        ui::addMenuItem(help, "helpContentsAction", QStringLiteral("Contenidos"), QKeySequence::HelpContents);
    QAction* about = ui::addMenuItem(help, "aboutAction", QStringLiteral("Acerca de..."));
    QAction* thanks = ui::addMenuItem(help, "acknowledgementsAction", QStringLiteral("Agradecimientos"));
    // The texts of the last MIDI file read; the reader shows them by itself, so the item
    // is kept out of sight.
    QAction* information = ui::addMenuItem(help, "informationAction", QStringLiteral("Información"));
    information->setVisible(false);
    connect(information, &QAction::triggered, this, &HelpMenu::informationRequested);
    connect(contents, &QAction::triggered, this, &HelpMenu::openHelpPage);
    connect(about, &QAction::triggered, this, [] {
        // The Qt version shown is the running library's, read through qVersion() each time the box
        // opens.
        core::showMessage(
            QStringLiteral("Acerca de Lumisona"),
            QStringLiteral("Lumisona 2.0.0.0\n\nPinte música: las columnas son el tiempo, las filas las notas "
                           "MIDI, el color el canal y la velocidad.\n\nLicencia: GPL versión 3 o posterior.\n\n"
                           "Usa Qt %1 (LGPL 3), FluidSynth (LGPL 2.1), RtMidi (MIT) y el SoundFont TimGM6mb "
                           "(GPL 2).")
                .arg(QString::fromLatin1(qVersion())),
            core::MsgButtons::Ok, 0, core::MsgIcon::Information);
    });
    connect(thanks, &QAction::triggered, this, [] {
        core::showMessage(
            QStringLiteral("Agradecimientos"),
            QStringLiteral("Gracias a quienes hacen Qt, el sintetizador FluidSynth, la biblioteca RtMidi, el "
                           "SoundFont TimGM6mb de Tim Brechbill, GStreamer y Google Test y Benchmark."),
            core::MsgButtons::Ok, 0, core::MsgIcon::Information);
    });
}

QString HelpMenu::helpPage()
{
    // The path is built from the program directory: a directory D gives D/help/ayuda.htm.
    return QDir(midi::instruments::programDirectory()).filePath(QStringLiteral("help/ayuda.htm"));
}

// The destructor is defined here, where QWidget is a complete type, because the unique_ptr needs
// the full type to delete the window.
HelpMenu::~HelpMenu() = default;

void HelpMenu::openHelpPage()
{
    const QString page = helpPage();
    // A missing page is reported with its native path, and nothing opens.
    if (!QFileInfo::exists(page)) {
        core::showMessage(QStringLiteral("Lumisona"),
                          QStringLiteral("No se pudo abrir la ayuda (%1).").arg(QDir::toNativeSeparators(page)),
                          core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(page);
    // A test's opener replaces the desktop call when one is set. True from either means the page
    // opened elsewhere and no window is needed.
    if (m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url))
        return;
    // No browser: the page in a window of the program.
    if (!m_window) {
        // The window has no parent and is owned by m_window. The browser and layout inside it
        // belong to the window, and links in the browser open outside the program.
        m_window = std::make_unique<QWidget>(nullptr, Qt::Window);
        m_window->setObjectName(QStringLiteral("helpWindow"));
        m_window->setWindowTitle(QStringLiteral("Ayuda de Lumisona"));
        auto* browser = new QTextBrowser(m_window.get());
        browser->setObjectName(QStringLiteral("helpBrowser"));
        browser->setOpenExternalLinks(true);
        ui::accessible::describe(browser, QStringLiteral("Ayuda de Lumisona"),
                                 QStringLiteral("La página de ayuda del programa"));
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        m_window->resize(720, 640);
    }
    // findChild finds the one browser made above. setSource runs on every opening, not only the
    // first.
    m_window->findChild<QTextBrowser*>()->setSource(url);
    // show, raise and activateWindow together bring back a window that is hidden or covered.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace lumisona::app
