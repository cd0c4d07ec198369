#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace lumisona::score {

class Score;

// "Color de Fondo": Negro, Blanco and Otro... with the question first; every area of the
// old background in the note rows takes the new colour. The checked item shows the
// score's background.
class BackgroundMenu : public QObject {
    Q_OBJECT
public:
    BackgroundMenu(Score& score, QMenu* viewMenu, QWidget* dialogParent);

    // `choice` 0 black, 1 white, 2 another from the colour chooser.
    void change(int choice);
    // The item of the background the score has now.
    void showCurrent();
    // The colour chooser of "Otro..." (a test gives its own); it gets the current colour and
    // gives the chosen one, or the current one when cancelled.
    void setColourChooser(std::function<std::uint32_t(std::uint32_t)> chooser) { m_chooseColour = std::move(chooser); }

signals:
    // The canvas has another background now.
    void changed(std::uint32_t colour);

private:
    Score& m_score;
    QWidget* m_dialogParent;
    QAction* m_items[3];
    std::function<std::uint32_t(std::uint32_t)> m_chooseColour;
};

} // namespace lumisona::score
