#pragma once

#include "core/BeatGrid.h"

#include <QWidget>

namespace lumisona::canvas {

class ScoreCanvas;

// Shows the score canvas one pixel per pixel inside the main window's scroll box, with
// an overlay above it (shape previews, frames) when one is set. Pointer events are
// passed on in canvas pixels.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    explicit CanvasView(ScoreCanvas& canvas, QWidget* parent = nullptr);

    // Follow the canvas size after it changed (growth, undo, opening a file).
    void syncSize();
    QSize sizeHint() const override;
    // A picture of the canvas's size drawn over it (transparent where nothing shows).
    void setOverlay(const QImage* overlay) { m_overlay = overlay; }

    // Every canvas pixel shown as timeZoom x zoom screen pixels (each 1..8), nearest
    // neighbour: the time (columns) and the pitch (rows) zoom apart. setZoom sets both.
    static constexpr int MaxZoom = 8;
    void setZoom(int zoom) { setZooms(zoom, zoom); }
    void setZooms(int pitchZoom, int timeZoom);
    int zoom() const { return m_zoom; }
    int timeZoom() const { return m_timeZoom; }
    // Canvas pixels to view coordinates and back.
    QRect toView(const QRect& canvasRect) const;
    QPoint toCanvas(QPointF viewPoint) const;
    // A rectangle of the canvas changed.
    void updateCanvas(const QRect& canvasRect) { update(toView(canvasRect)); }
    // The playhead: a line over the note rows at the column being heard, dashed black and
    // white so that it shows on any background; -1 for none.
    void setPlayhead(int column);
    int playhead() const { return m_playhead; }
    // Lines at every beat and stronger ones at every bar, over the picture (never in it),
    // dotted and solid in black and white so that they show on any background.
    void setBeatGrid(const core::BeatGrid& grid, bool shown);
    const core::BeatGrid& beatGrid() const { return m_grid; }
    bool beatGridShown() const { return m_gridShown; }
    // Beat lines closer than this on screen are left out (the bars stay).
    static constexpr int BeatLineMinimumGap = 6;

signals:
    void pressed(QPoint pixel, Qt::MouseButton button, Qt::MouseButtons held);
    void moved(QPoint pixel, Qt::MouseButtons held);
    void released(QPoint pixel, Qt::MouseButton button, Qt::MouseButtons held);
    void left();
    // Ctrl and the wheel: one zoom step in or out (with Shift, of the time zoom alone).
    void zoomStepRequested(int step, bool timeOnly);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    ScoreCanvas& m_canvas;
    const QImage* m_overlay = nullptr;
    int m_zoom = 1;
    int m_timeZoom = 1;
    int m_playhead = -1;
    core::BeatGrid m_grid;
    bool m_gridShown = false;
};

} // namespace lumisona::canvas
