#pragma once

class QApplication;

namespace lumisona::app {

// What the program sets on Qt's application object before any window exists: its name,
// and Qt's own texts in Spanish. No display name is set: the X11 platform would append it
// to every window title, and the titles are the program's own texts, exactly.
void setUpApplication(QApplication& app);

} // namespace lumisona::app
