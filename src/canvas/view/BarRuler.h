#pragma once

#include "core/BeatGrid.h"

#include <QWidget>

namespace lumisona::canvas {

// The strip above the canvas view that numbers the bars (a tick at every beat), scrolled
// with the canvas. A click or a drag on it asks for the play position at that column.
class BarRuler : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 16;
    explicit BarRuler(QWidget* parent = nullptr);

    void setGrid(const core::BeatGrid& grid);
    void setZoom(int zoom);
    // How far the canvas view is scrolled to the right, in view pixels.
    void setScrolled(int pixels);
    // The column under a point of the ruler.
    int columnAt(int x) const;

signals:
    void columnChosen(int column);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    core::BeatGrid m_grid;
    int m_zoom = 1;
    int m_scrolled = 0;
};

} // namespace lumisona::canvas
