#include "app/ApplicationSetup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

namespace lumisona::app {

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/lumisona-%1.png").arg(size), QSize(size, size));
    return icon;
}

void setUpApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Lumisona"));
    // Every window carries the icon, and docks match the windows to the desktop entry.
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("lumisona"));
    auto* qtSpanish = new QTranslator(&app);
    if (qtSpanish->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtSpanish);
}

} // namespace lumisona::app
