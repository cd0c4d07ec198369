#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace lumisona::draw {

// The floating stamp over the canvas: the picture that paste puts there, framed in dashed
// red. It is moved with either button, stretched by its right or bottom edge with the
// left button, and stamped into the canvas with the right button (at the press and at
// every move while the button is held). Its geometry is in canvas pixels: it lives on
// the canvas view.
class StampView : public QWidget {
    Q_OBJECT
public:
    explicit StampView(QWidget* canvasView);

    // Shows the picture at its own size with its top-left corner at topLeft.
    void showPicture(const QImage& picture, QPoint topLeft);
    // Transparent: pixels of the transparent colour (the canvas background) let the
    // canvas show through; opaque when paste-over is on.
    void setTransparency(bool transparent, QRgb transparentColour);
    void hideStamp();
    bool isShown() const { return isVisible(); }
    // Where the stamp is, in canvas pixels.
    QRect area() const { return m_area; }
    void moveTo(QPoint canvasTopLeft);
    // The canvas view's zoom: the stamp is shown as large as the canvas under it.
    void setZoom(int zoom, int timeZoom);
    // Where a dragged stamp's left edge lands when snapping to beats (nothing when not).
    void setColumnSnap(std::function<std::optional<int>(int)> snap) { m_snap = std::move(snap); }
    const QImage& picture() const { return m_picture; }

signals:
    // The right button asks for the stamp at target (canvas pixels).
    void stampRequested(const QRect& target);
    void released();
    // The stamp was dragged to this area (canvas pixels): the view follows it.
    void dragged(const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refreshShown();
    void place();
    void showCursorFor(QPoint at);

    QImage m_picture;
    QImage m_shown; // the picture as drawn: with the transparent colour cleared
    bool m_transparent = false;
    QRgb m_transparentColour = 0;
    bool m_resizingWidth = false;
    bool m_resizingHeight = false;
    bool m_dragging = false;
    QPoint m_grab;
    std::function<std::optional<int>(int)> m_snap;
    QRect m_startArea;
    QRect m_area;
    int m_zoom = 1;     // rows
    int m_timeZoom = 1; // columns
};

} // namespace lumisona::draw
