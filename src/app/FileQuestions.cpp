/*
 * Helpers the file commands share: a replace question for a path that already has a file, an error
 * box for a failed Result, and the dialog filter of the picture formats.
 */
#include "app/FileQuestions.h"

#include "core/Messages.h"
#include "core/Result.h"

#include <QDir>
#include <QFileInfo>

namespace lumisona::app {

bool mayReplaceWithExtension(const QString& path)
{
    // A path with no file there needs no question.
    if (!QFileInfo::exists(path))
        return true;
    // Only a Yes answer lets the caller go on.
    return core::showMessage(QStringLiteral("Lumisona"),
                             QStringLiteral("Ya existe %1.\n¿Quiere reemplazarlo?").arg(QDir::toNativeSeparators(path)),
                             core::MsgButtons::YesNo, 1, core::MsgIcon::Question) == core::MsgAnswer::Yes;
}

bool toldIfFailed(const core::Result& result)
{
    if (!result)
        core::showMessage(result.problem().title, result.problem().text, core::MsgButtons::Ok, 0, core::MsgIcon::Error);
    return result.ok();
}

QString pictureFilter()
{
    return QStringLiteral("Bitmaps (*.bmp);;PNG (*.png);;Icons (*.ico);;Enhanced Metafiles (*.emf);;Metafiles (*.wmf)");
}

} // namespace lumisona::app
