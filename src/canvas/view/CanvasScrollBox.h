#pragma once

#include "core/BeatGrid.h"

#include <QScrollArea>

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace lumisona::canvas {

class BarRuler;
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
    int timeZoom() const;
    // Keeps the first visible column where it was. setZoom sets both zooms alike.
    void setZoom(int zoom) { setZooms(zoom, zoom); }
    void setZooms(int pitchZoom, int timeZoom);
    int firstVisibleColumn() const;
    // Columns the box shows at once.
    int visibleColumns() const;
    // The canvas changed size: the view and the box follow.
    void canvasResized();
    void scrollToColumn(int column);

    // Bars and beats: the lines over the canvas and the numbered ruler above it, shown
    // together ("Compases y tiempos" in the view menu, with "Tiempos por compás").
    void setBeatGrid(const core::BeatGrid& grid);
    void setBeatGridShown(bool shown);
    bool beatGridShown() const;
    const core::BeatGrid& beatGrid() const;
    // The ruler, for the window to place right above the box's columns.
    BarRuler& ruler() const { return *m_ruler; }
    // "Ajustar al tiempo": lines, rectangles, the selection and the stamp land on the
    // boundaries of beats split in `parts` (1, 2 or 4); 0: they land where the mouse is.
    void setSnapParts(int parts);
    int snapParts() const { return m_snapParts; }
    // A column moved to the nearest boundary, when snapping.
    int snapColumn(int column) const;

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
    void zoomChanged(int zoom, int timeZoom);
    // A click on the ruler: the play position goes there.
    void columnChosen(int column);
    // Shown or hidden, or another number of beats to the bar, from the view menu.
    void beatGridChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showZoomItems();
    ScoreCanvas& m_canvas;
    CanvasView* m_view;
    QLabel* m_readout;
    QTimer* m_readoutTimer;
    QAction* m_zoomInItem = nullptr;
    QAction* m_zoomOutItem = nullptr;
    QAction* m_timeZoomInItem = nullptr;
    QAction* m_timeZoomOutItem = nullptr;
    QAction* m_beatGridItem = nullptr;
    class QActionGroup* m_beatsPerBarItems = nullptr;
    BarRuler* m_ruler = nullptr;
    class QActionGroup* m_snapItems = nullptr;
    int m_snapParts = 0;
    DottedOutline* m_brushOutline = nullptr;
    DottedOutline* m_zoomFrame = nullptr;
    QRect m_zoomFrameArea; // in canvas pixels
    class KeyColumn* m_keys = nullptr;
};

} // namespace lumisona::canvas
