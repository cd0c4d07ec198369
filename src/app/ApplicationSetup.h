#pragma once

class QApplication;
class QIcon;

namespace lumisona::app {

// What the program sets on Qt's application object before any window exists: its name,
// its icon for every window, the desktop entry it belongs to, and Qt's own texts in
// Spanish. No display name is set: the X11 platform would append it to every window
// title, and the titles are the program's own texts, exactly.
void setUpApplication(QApplication& app);

// The program's icon in the sizes it is drawn in.
QIcon programIcon();

} // namespace lumisona::app
