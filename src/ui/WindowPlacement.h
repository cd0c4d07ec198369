#pragma once

struct SettingsValues;
class QWidget;

// Where a window was when the program ended, kept in the settings.
namespace windowplacement {

// The stored place and size, when there are any and they still fall on a screen; a size
// larger than the screen is brought within it.
void restore(QWidget& window, const SettingsValues& values);
// Maximised, the size it goes back to is kept.
void store(const QWidget& window, SettingsValues& values);

} // namespace windowplacement
