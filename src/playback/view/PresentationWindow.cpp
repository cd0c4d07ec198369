/*
 * Draws the played canvas into an off-screen RGB32 picture held by the window, and paint events
 * copy the exposed part of that picture to the screen. prepare() sizes the picture to the screen
 * area and must run before columnsPlayed(), which does nothing while the picture is null.
 * columnsPlayed() copies the columns just played in one of three ways: stretched over the whole
 * picture in chords mode, centred on the pointer in uniform mode, or appended at the page column
 * otherwise. restartPage() and the page overflow reset the page column. A mouse press or a key
 * press only emits stopRequested.
 */
#include "playback/view/PresentationWindow.h"

#include "canvas/ScoreCanvas.h"
#include "core/ColourValue.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace lumisona::playback {

PresentationWindow::PresentationWindow(const canvas::ScoreCanvas& canvas, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_canvas(canvas)
{
    setObjectName(QStringLiteral("presentationWindow"));
    setWindowTitle(QStringLiteral("Pantalla completa"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::BlankCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void PresentationWindow::prepare(const Options& options, const QRect& screenArea)
{
    m_options = options;
    // Zoom is a divisor in the page and uniform arithmetic, so it is kept in 2..5: for example 0
    // becomes 2 and 7 becomes 5.
    m_options.zoom = std::clamp(options.zoom, 2, 5);
    m_pageColumn = 0;
    setGeometry(screenArea);
    m_picture = QImage(screenArea.size(), QImage::Format_RGB32);
    // Chords mode starts on black; the other modes start on the canvas background colour,
    // converted through core::colourvalue::toRgb.
    m_picture.fill(m_options.chords ? Qt::black
                                    : QColor::fromRgb(core::colourvalue::toRgb(m_canvas.backgroundColour())));
    showFullScreen();
    raise();
    activateWindow();
    setFocus();
}

void PresentationWindow::resizeEvent(QResizeEvent*)
{
    // After prepare() the sizes usually match and the picture stays as it is.
    if (m_picture.size() == size())
        return;
    // The window manager gave another size than asked: keep what is drawn, fill the rest.
    QImage resized(size(), QImage::Format_RGB32);
    resized.fill(Qt::black);
    QPainter(&resized).drawImage(0, 0, m_picture);
    m_picture = resized;
}

void PresentationWindow::clearPicture() { m_picture.fill(Qt::black); }

void PresentationWindow::restartPage()
{
    m_pageColumn = 0;
    if (m_options.clearPrevious)
        clearPicture();
    update();
}

void PresentationWindow::columnsPlayed(int displayedColumn, int delta)
{
    if (delta <= 0 || m_picture.isNull())
        return;
    const QImage& canvas = m_canvas.image();
    // The bottom two canvas rows are left out of every copy.
    const int rows = m_canvas.height() - 2;
    const int width = m_picture.width();
    const int height = m_picture.height();
    const int zoom = m_options.zoom;
    // These are the delta columns just before displayedColumn: displayedColumn 40 with delta 3
    // gives columns 37, 38 and 39.
    const QRect played(displayedColumn - delta, 0, delta, rows);
    QPainter p(&m_picture);
    if (m_options.chords) {
        // The played columns are stretched over the whole picture, so a delta of 1 fills the full
        // screen width.
        p.drawImage(m_picture.rect(), canvas, played);
    } else {
        // With width 1920 and zoom 3, a page holds 640 columns; once the page column passes that,
        // drawing starts again at the left edge.
        if (width / zoom < m_pageColumn) {
            m_pageColumn = 0;
            if (m_options.clearPrevious)
                p.fillRect(m_picture.rect(), Qt::black);
        }
        if (m_options.uniform) {
            // With width 1920 and zoom 3, half is 320, and `around` spans 640 columns ending at
            // displayedColumn + 320, which keeps the pointer in the middle.
            const int half = width / (2 * zoom);
            const QRect around(displayedColumn - half + 1, 0, 2 * half, rows);
            // Columns outside the canvas show as black.
            p.fillRect(m_picture.rect(), Qt::black);
            const QRect inside = around.intersected(canvas.rect());
            if (!inside.isEmpty()) {
                // Here sx is 1920 / 640 = 3, the zoom; sy stretches the canvas rows to the full
                // picture height.
                const double sx = double(width) / around.width();
                const double sy = double(height) / rows;
                // When `around` starts left of column 0, the target is shifted right:
                // displayedColumn 100 gives around.left -219 and x = 219 * 3 = 657, leaving black
                // to the left.
                const QRectF target((inside.left() - around.left()) * sx, 0, inside.width() * sx, inside.height() * sy);
                p.drawImage(target, canvas, inside);
            }
            if (m_options.centreLine) {
                p.setPen(QColor(0x80, 0x80, 0x80));
                p.drawLine(width / 2, 0, width / 2, height - 1);
            }
        } else {
            // Page mode places the delta columns at pageColumn * zoom, each one zoom pixels wide.
            p.drawImage(QRect(m_pageColumn * zoom, 0, delta * zoom, height - 1), canvas, played);
        }
        // The page column advances in both normal sub-modes; chords mode never moves it.
        m_pageColumn += delta;
    }
    // The painter is ended before update() so the picture is complete when it is painted.
    p.end();
    update();
}

void PresentationWindow::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // The picture matches the window size, so the exposed rect is copied one to one.
    p.drawImage(event->rect(), m_picture, event->rect());
}

void PresentationWindow::mousePressEvent(QMouseEvent*) { emit stopRequested(); }

void PresentationWindow::keyPressEvent(QKeyEvent*) { emit stopRequested(); }

} // namespace lumisona::playback
