/*
 * Draws a strip that numbers the bars along the canvas's columns and turns left clicks and
 * left-button drags into a chosen column. setGrid, setZoom and setScrolled store the grid, the
 * time zoom and the horizontal scroll offset, and each one repaints. paintEvent and columnAt
 * convert between ruler x and canvas columns with those same two numbers, so the ticks line up
 * with the canvas only while the setters are kept in step with it.
 */
#include "canvas/view/BarRuler.h"

#include "ui/Accessible.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumisona::canvas {

BarRuler::BarRuler(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("barRuler"));
    setFixedHeight(Height);
    setCursor(Qt::PointingHandCursor);
    ui::accessible::describe(this, QStringLiteral("Compases"),
                             QStringLiteral("El número de cada compás; un clic pone ahí la posición de reproducción"));
}

void BarRuler::setGrid(const core::BeatGrid& grid)
{
    m_grid = grid;
    update();
}

void BarRuler::setZoom(int zoom)
{
    // A zoom below 1 becomes 1, so the divisions in columnAt and paintEvent never divide by zero.
    m_zoom = std::max(1, zoom);
    update();
}

void BarRuler::setScrolled(int pixels)
{
    if (pixels == m_scrolled)
        return;
    m_scrolled = pixels;
    update();
}

// The scroll offset and x are in view pixels, divided by the zoom, floored and kept at 0 or more:
// x 10, scrolled 30, zoom 4 gives column 10.
int BarRuler::columnAt(int x) const { return std::max(0, int(std::floor(double(x + m_scrolled) / m_zoom))); }

void BarRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().windowText().color());
    p.drawLine(0, height() - 1, width(), height() - 1);
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    // barPixels is the screen width of one bar; if it is 8, every doubles to 4 (8, 16, then 32 ≥
    // 28), so bars 1, 5, 9, … get numbers.
    const int barPixels = int(m_grid.columnsPerBeat * m_grid.beatsPerBar * m_zoom);
    // Numbers far apart enough to read: every bar, or every 2nd, 4th, ... when they crowd.
    int every = 1;
    while (barPixels * every < 28)
        every *= 2;
    // Beat ticks appear only when beats lie at least 6 pixels apart.
    const bool beats = m_grid.columnsPerBeat * m_zoom >= 6;
    // The loop runs one beat past the one under the right edge, so the last partly shown beat is
    // drawn.
    const long last = m_grid.beatAt(columnAt(width())) + 1;
    for (long beat = m_grid.beatAt(columnAt(0)); beat <= last; ++beat) {
        const int x = m_grid.columnOf(beat) * m_zoom - m_scrolled;
        const bool bar = m_grid.startsBar(beat);
        if (bar) {
            // Bars are numbered from 1: with 4 beats to the bar, beat 8 starts bar 3.
            const long number = beat / m_grid.beatsPerBar + 1;
            p.drawLine(x, 2, x, height() - 1);
            if ((number - 1) % every == 0)
                p.drawText(QRect(x + 2, 0, 60, height() - 1), Qt::AlignLeft | Qt::AlignVCenter,
                           QString::number(number));
        } else if (beats) {
            p.drawLine(x, height() - 5, x, height() - 1);
        }
    }
}

void BarRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit columnChosen(columnAt(int(event->position().x())));
}

void BarRuler::mouseMoveEvent(QMouseEvent* event)
{
    // While the left button is held, each move chooses a column again.
    if (event->buttons() & Qt::LeftButton)
        emit columnChosen(columnAt(int(event->position().x())));
}

} // namespace lumisona::canvas
