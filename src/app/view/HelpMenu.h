#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QUrl;
class QWidget;

namespace lumisona::app {

// "Ayuda": "Contenidos" (F1) opens the help page installed with the program in the
// desktop's browser, or, where the desktop has none, in a help window of its own, "Acerca de..." and "Agradecimientos"
// tell about the program, and the hidden "Información" item shows the texts of the last MIDI file read.
class HelpMenu : public QObject {
    Q_OBJECT
public:
    explicit HelpMenu(QMenu* help);

    // The help page, installed with the program.
    static QString helpPage();
    // How "Contenidos" opens the page (the desktop's browser; a test gives its own).
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }
    // The help window, once it was needed.
    QWidget* helpWindow() const { return m_window.get(); }
    ~HelpMenu() override;

signals:
    void informationRequested();

private:
    void openHelpPage();

    std::function<bool(const QUrl&)> m_openUrl;
    std::unique_ptr<QWidget> m_window;
};

} // namespace lumisona::app
