#pragma once

#include "draw/DrawingTool.h"

#include <QObject>
#include <QPoint>

namespace lumisona::canvas {
class CanvasScrollBox;
} // namespace lumisona::canvas

namespace lumisona::score {
class Score;
} // namespace lumisona::score

namespace lumisona::draw {

class PaintSession;

// Painting on the canvas of the main window: the mouse on the canvas goes to the paint
// session, the pointer's shape and the brush outline follow the tool, a stroke past the
// visible edge scrolls the canvas along (and grows it past its end), the note readout
// follows the mouse, and what the session paints leaves the score's work unsaved.
class CanvasPainting : public QObject {
    Q_OBJECT
public:
    CanvasPainting(score::Score& score, PaintSession& paint, canvas::CanvasScrollBox& box, QObject* parent = nullptr);

    // Painting preferences shown here.
    struct View {
        bool scrollWhenDrawing = true; // "Desplazar ventana cuando ... dibuja fuera de la imagen."
        bool showNote = true;          // "Mostrar Nota"
        bool showColumnPosition = false;
        bool channel10Drum = true; // note names of the drum channels
        bool channel16Drum = false;
    };
    void setView(const View& view) { m_view = view; }
    // The channel whose note names the readout shows.
    void setChannel(int channel) { m_channel = channel; }

private:
    void pointerPressed(QPoint at, Qt::MouseButton button, Qt::MouseButtons held);
    void pointerMoved(QPoint at, Qt::MouseButtons held);
    void pointerReleased(QPoint at, Qt::MouseButton button, Qt::MouseButtons held);
    // Where a shape's corner lands when snapping to beats: its first corner on a boundary,
    // the other so that the shape ends just before one (shapes drawn one after the other
    // never touch).
    QPoint snappedStart(QPoint at);
    QPoint snappedEnd(QPoint at);
    void showToolCursor(Tool tool);
    void showBrushOutline(QPoint at);
    void growWhileDrawing(QPoint at, Qt::MouseButtons held);
    void strokeReleased(QPoint at, Qt::MouseButton button, Qt::MouseButtons held);
    void showNoteReadout(QPoint at);

    score::Score& m_score;
    PaintSession& m_paint;
    canvas::CanvasScrollBox& m_box;
    View m_view;
    int m_channel = 0;
    int m_wantedPastLimit = 0; // columns a stroke wanted past the size limit
    int m_snappedStart = -1;   // the column a snapped shape began at; -1: none
    int m_snappedRow = 0;      // and its row
};

} // namespace lumisona::draw
