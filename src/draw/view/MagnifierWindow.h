#pragma once

#include "draw/MagnifierGeometry.h"

#include <QWidget>

class QLabel;
class QScrollBar;

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::draw {

class PaintSession;

// "Lupa": a rectangle of the canvas enlarged by a ratio per axis, in which the user paints
// with the current tool as on the canvas. The rectangle is marked on the canvas by the
// dotted zoom frame (frameChanged), aimed with the magnifier tool and moved with the
// window's scroll bars.
class MagnifierWindow : public QWidget {
    Q_OBJECT
public:
    MagnifierWindow(canvas::ScoreCanvas& canvas, PaintSession& session, QWidget* parent = nullptr);

    const MagnifierGeometry& geometryOfView() const { return m_geometry; }
    // Aims at a rectangle dragged on the canvas with the magnifier tool and shows the window.
    void aim(const QRect& dragged);
    // Off: the frame goes, painting in the picture stops (the palette's "Lupa" raised).
    void switchOff();
    void setGrid(bool shown);
    // The canvas changed: the picture follows.
    void refresh();

signals:
    void frameChanged(const QRect& frame, bool shown);
    void toolsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showGeometry();
    void paintPicture();
    bool pictureMouse(QEvent* event);

    canvas::ScoreCanvas& m_canvas;
    PaintSession& m_session;
    MagnifierGeometry m_geometry;
    QWidget* m_picture = nullptr;
    QScrollBar* m_column = nullptr;
    QScrollBar* m_row = nullptr;
    QScrollBar* m_horizontalRatio = nullptr;
    QScrollBar* m_verticalRatio = nullptr;
    QLabel* m_status = nullptr;
    bool m_on = false;
    bool m_grid = false;
    bool m_updating = false;
    QPoint m_lastCanvasPoint{-1, -1};
};

} // namespace lumisona::draw
