/*
 * Keeps a window's frame in the settings values. store() records the normal geometry and the
 * maximized flag. restore() brings them back, fitted to a screen.
 */
#include "ui/WindowPlacement.h"

#include "core/SettingsValues.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace lumisona::ui {

void windowplacement::restore(QWidget& window, const core::SettingsValues& values)
{
    // With no stored size, the window keeps its default geometry.
    if (values.windowWidth <= 0 || values.windowHeight <= 0)
        return;
    const QRect stored(values.windowLeft, values.windowTop, values.windowWidth, values.windowHeight);
    const QScreen* screen = QGuiApplication::screenAt(stored.center());
    // The stored position is reused only when its centre lies on some screen. Otherwise only the
    // size is applied, shrunk to fit the primary screen.
    const bool onScreen = screen != nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    window.resize(std::min(stored.width(), available.width()), std::min(stored.height(), available.height()));
    if (onScreen)
        window.move(stored.topLeft());
    if (values.windowMaximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void windowplacement::store(const QWidget& window, core::SettingsValues& values)
{
    // A maximized or full-screen window records its normal geometry, so a restore gives back the
    // size it returns to when unmaximized.
    const QRect frame =
        window.isMaximized() || window.isFullScreen() ? window.normalGeometry() : QRect(window.pos(), window.size());
    if (frame.width() > 0 && frame.height() > 0) {
        values.windowLeft = frame.left();
        values.windowTop = frame.top();
        values.windowWidth = frame.width();
        values.windowHeight = frame.height();
    }
    values.windowMaximized = window.isMaximized();
}

} // namespace lumisona::ui
