#include "app/ApplicationSetup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace lumisona::app {

void setUpApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Lumisona"));
    auto* qtSpanish = new QTranslator(&app);
    if (qtSpanish->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtSpanish);
}

} // namespace lumisona::app
