#pragma once

class QWidget;

namespace lumisona::core {
struct SettingsValues;
} // namespace lumisona::core

namespace lumisona::ui {

// Where a window was when the program ended, kept in the settings.
namespace windowplacement {

// The stored place and size, when there are any and they still fall on a screen; a size
// larger than the screen is brought within it.
void restore(QWidget& window, const core::SettingsValues& values);
// Maximised, the size it goes back to is kept.
void store(const QWidget& window, core::SettingsValues& values);

} // namespace windowplacement

} // namespace lumisona::ui
