#pragma once

#include "canvas/CanvasSize.h"

#include <QWidget>

#include <functional>

class QLineEdit;

namespace lumisona::score {

class Score;

// Grows the score's canvas by `columns`, asking past the soft limit and telling when
// there is no memory. True when it grew.
bool growCanvas(Score& score, int columns);

// "Agrandar", "Disminuir", "Insertar espacio" with its width field, and "Borrar todo": the
// canvas size edits under the main window's tempo slider.
class SizeControls : public QWidget {
    Q_OBJECT
public:
    // Space is inserted at `playColumn()`.
    SizeControls(Score& score, std::function<int()> playColumn, QWidget* parent = nullptr);

signals:
    // "Borrar todo": the main window asks and clears.
    void clearRequested();
    // After growing or shrinking, the tempo slider takes the focus back.
    void done();

private:
    void insertSpace();

    Score& m_score;
    std::function<int()> m_playColumn;
    QLineEdit* m_spaceWidthEdit;
};

} // namespace lumisona::score
