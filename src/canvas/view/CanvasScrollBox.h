#pragma once

#include <QScrollArea>

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace lumisona::canvas {

class CanvasView;
class DottedOutline;
class ScoreCanvas;

// The canvas in the main window's scroll box: the zoom (1x .. 8x), the view following the
// play pointer or a stroke past the visible edge, the note readout beside the mouse
// pointer, the brush outline and the magnifier's frame drawn over the canvas.
class CanvasScrollBox : public QScrollArea {
    Q_OBJECT
public:
    CanvasScrollBox(ScoreCanvas& canvas, QWidget* parent = nullptr);

    CanvasView& view() const { return *m_view; }
    // "Zoom +" and "Zoom -" in the view menu (Ctrl and the wheel too).
    void fillMenu(QMenu* view);
    int zoom() const;
    // Keeps the first visible column where it was.
    void setZoom(int zoom);
    int firstVisibleColumn() const;
    // Columns the box shows at once.
    int visibleColumns() const;
    // The canvas changed size: the view and the box follow.
    void canvasResized();
    void scrollToColumn(int column);

    // The play pointer moved: the view follows it by pages, or keeps it in the middle
    // (`uniform`, when `following`). True when the view scrolled.
    bool follow(int column, bool uniform, bool following);
    // A stroke reaches column `reach` (and its left edge `left`): the view scrolls so it
    // stays in sight, and the mouse pointer moves with the canvas.
    void keepInSight(int left, int reach);

    // The note readout: `text` beside canvas point `at`, shown for the preferences'
    // lifetime (or for ever when it does not expire).
    void showReadout(QPoint at, const QString& text);
    void hideReadout();
    void setReadoutLifetime(int intervalMs, bool expires);

    // The point and eraser tools' outline around canvas rectangle `area`, round or square.
    void showBrushOutline(const QRect& area, bool round);
    void hideBrushOutline();
    // The magnifier's dotted frame around canvas rectangle `frame`, brought into sight.
    void showZoomFrame(const QRect& frame, bool shown);
    void hideZoomFrame();

signals:
    void zoomChanged(int zoom);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ScoreCanvas& m_canvas;
    CanvasView* m_view;
    QLabel* m_readout;
    QTimer* m_readoutTimer;
    QAction* m_zoomInItem = nullptr;
    QAction* m_zoomOutItem = nullptr;
    DottedOutline* m_brushOutline = nullptr;
    DottedOutline* m_zoomFrame = nullptr;
    QRect m_zoomFrameArea; // in canvas pixels
    class KeyColumn* m_keys = nullptr;
};

} // namespace lumisona::canvas
