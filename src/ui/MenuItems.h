#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QMenu;

namespace lumisona::ui {

// A menu item with an object name (tests and accessibility find it by that) and,
// when given, its shortcut.
QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {});

} // namespace lumisona::ui
