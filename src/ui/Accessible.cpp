/*
 * Gives a widget its accessible name and, only for a non-empty hint, a tooltip. The widget pointer
 * is used without a null check.
 */
#include "ui/Accessible.h"

#include <QWidget>

namespace lumisona::ui {

namespace accessible {

void describe(QWidget* control, const QString& name, const QString& hint)
{
    control->setAccessibleName(name);
    if (!hint.isEmpty())
        control->setToolTip(hint);
}

} // namespace accessible

} // namespace lumisona::ui
