#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QAction;
class QMenu;

namespace lumisona::events {

class SpecialEventList;

// The marker strip below the canvas, drawn off-screen and copied to the screen.
// Releasing a mouse button over it opens its menu with "Insertar Evento" and "Ver Lista de eventos".
class MarkerStripView : public QWidget {
    Q_OBJECT
public:
    MarkerStripView(const SpecialEventList& list, QWidget* parent = nullptr);

    // Redraws the markers for the canvas scrolled to scrollPosition; does nothing while
    // playback runs with uniform follow.
    void showMarkers(int scrollPosition, int canvasWidth, bool playingWithUniformFollow = false, int zoom = 1);
    const QImage& picture() const { return m_picture; }
    // The play pointer's mark: a one-pixel line at x, none when x is negative.
    void setPointerMark(int x);
    int pointerMark() const { return m_pointerX; }
    // The mark's colour, chosen to stand out from the canvas background.
    void setPointerColour(const QColor& colour);
    QColor pointerColour() const { return m_pointerColour; }

signals:
    // The strip changed its width: the markers are to be drawn again.
    void resized();
    // "Insertar Evento" and "Ver Lista de eventos" from its menu.
    void insertEventRequested();
    void eventListRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const SpecialEventList& m_list;
    QImage m_picture;
    int m_pointerX = 0;
    QColor m_pointerColour = Qt::white;
    QMenu* m_popupMenu = nullptr;
    QAction* m_insertEventAction = nullptr; // "Insertar Evento"
    QAction* m_viewEventsAction = nullptr;  // "Ver Lista de eventos"
};

} // namespace lumisona::events
