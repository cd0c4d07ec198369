#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QMenu;

// A menu item with an object name (tests and accessibility find it by that) and,
// when given, its shortcut.
QAction* addMenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {});
