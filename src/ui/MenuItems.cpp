/*
 * Adds a captioned action to a menu and gives it the object name. It sets a shortcut only when one
 * is given, then returns the action.
 */
#include "ui/MenuItems.h"

#include <QAction>
#include <QMenu>

namespace lumisona::ui {

QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

} // namespace lumisona::ui
