#pragma once

#include <QString>

class QWidget;

namespace lumisona::ui {

namespace accessible {

// Gives a control the name a screen reader says and, when hint is not empty, the tooltip
// that tells what it does. An empty hint leaves the control's own tooltip as it is.
void describe(QWidget* control, const QString& name, const QString& hint = {});

} // namespace accessible

} // namespace lumisona::ui
