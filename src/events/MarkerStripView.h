#pragma once

#include <QImage>
#include <QWidget>

class QAction;
class QMenu;
class SpecialEventList;

// Image3: the marker strip below the canvas, drawn off-screen and copied to the screen.
// Releasing a mouse button over it opens its menu with "Insertar Evento" and "Ver Lista de eventos".
class MarkerStripView : public QWidget {
    Q_OBJECT
public:
    MarkerStripView(const SpecialEventList& list, QWidget* parent = nullptr);

    // Redraws the markers for the canvas scrolled to scrollPosition; does nothing while
    // playback runs with uniform follow.
    void ShowMarkers(int scrollPosition, int canvasWidth, bool playingWithUniformFollow = false);
    const QImage& picture() const { return m_picture; }

    QMenu* PopupMenu = nullptr;
    QAction* InsertEvent1 = nullptr; // "Insertar Evento"
    QAction* ViewEvents1 = nullptr;  // "Ver Lista de eventos"

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const SpecialEventList& m_list;
    QImage m_picture;
};
