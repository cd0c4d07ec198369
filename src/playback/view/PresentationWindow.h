#pragma once

#include <QImage>
#include <QWidget>

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::playback {

// "Pantalla completa": the canvas played full screen, black and borderless, on top of
// everything. Normal mode draws the columns as they are played, page by page or following
// uniformly with the pointer in the middle; chords mode stretches the columns just played
// over the whole screen. A click or any key asks to stop.
class PresentationWindow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool chords = false;        // "Acordes (una columna estirada)"
        bool uniform = false;       // "Seguimiento uniforme" rather than "Seguimiento por pagina"
        int zoom = 3;               // screen pixels per canvas column, 2..5
        bool clearPrevious = false; // "Borrar pantalla anterior"
        bool centreLine = false;    // "Linea vertical al centro"
    };

    explicit PresentationWindow(const canvas::ScoreCanvas& canvas, QWidget* parent = nullptr);

    // Shows the window over the whole of `screenArea` and starts a fresh page.
    void prepare(const Options& options, const QRect& screenArea);
    // The position step: `delta` columns were played up to `displayedColumn`.
    void columnsPlayed(int displayedColumn, int delta);
    // Play looped to the start: a new page, cleared when asked.
    void restartPage();
    const QImage& picture() const { return m_picture; }
    int pageColumn() const { return m_pageColumn; }

signals:
    void stopRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void clearPicture();

    const canvas::ScoreCanvas& m_canvas;
    Options m_options;
    QImage m_picture;
    int m_pageColumn = 0;
};

} // namespace lumisona::playback
