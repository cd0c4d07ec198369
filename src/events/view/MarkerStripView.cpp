/*
 * Keeps the special-event markers in an off-screen image that showMarkers redraws from the event
 * list and paintEvent copies to the screen. Each paint also draws a one-pixel play-pointer line
 * over the image. A resize replaces the image at the new width and emits resized, so the owner
 * calls showMarkers again. Releasing a mouse button opens the strip's menu, and its two actions
 * are passed on as signals.
 */
#include "events/view/MarkerStripView.h"

#include "core/Layout.h"
#include "events/MarkerStrip.h"
#include "ui/Accessible.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace lumisona::events {

MarkerStripView::MarkerStripView(const SpecialEventList& list, QWidget* parent)
    : QWidget(parent), m_list(list), m_picture(core::layout::VisibleColumns, markerstrip::Height, QImage::Format_RGB32)
{
    setObjectName(QStringLiteral("markerStrip"));
    setFixedHeight(markerstrip::Height);
    ui::accessible::describe(this, QStringLiteral("Marcas de eventos especiales"),
                             QStringLiteral("Dónde están los eventos especiales; un clic abre su menú"));
    // The grey fill gives the strip a plain background before the first showMarkers call.
    m_picture.fill(QColor(192, 192, 192));
    m_popupMenu = new QMenu(this);
    m_insertEventAction = m_popupMenu->addAction(QStringLiteral("Insertar Evento"));
    m_insertEventAction->setObjectName(QStringLiteral("insertEventAction"));
    m_viewEventsAction = m_popupMenu->addAction(QStringLiteral("Ver Lista de eventos"));
    m_viewEventsAction->setObjectName(QStringLiteral("viewEventsAction"));
    connect(m_insertEventAction, &QAction::triggered, this, &MarkerStripView::insertEventRequested);
    connect(m_viewEventsAction, &QAction::triggered, this, &MarkerStripView::eventListRequested);
}

void MarkerStripView::showMarkers(int scrollPosition, int canvasWidth, bool playingWithUniformFollow, int zoom)
{
    // While playback follows uniformly the image is not redrawn; the old markers stay until the
    // next call.
    if (playingWithUniformFollow)
        return;
    markerstrip::render(m_picture, m_list, scrollPosition, canvasWidth, zoom);
    update();
}

void MarkerStripView::resizeEvent(QResizeEvent*)
{
    if (width() != m_picture.width()) {
        // The width is kept at 1 or more so a zero-width strip still gets a valid image; the old
        // markers are lost, hence the resized signal.
        m_picture = QImage(std::max(width(), 1), markerstrip::Height, QImage::Format_RGB32);
        m_picture.fill(QColor(192, 192, 192));
        emit resized();
    }
}

void MarkerStripView::setPointerColour(const QColor& colour)
{
    m_pointerColour = colour;
    update();
}

void MarkerStripView::setPointerMark(int x)
{
    // Repaints only when the mark actually moves.
    if (x == m_pointerX)
        return;
    m_pointerX = x;
    update();
}

void MarkerStripView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
    // A negative x or an x past the right edge draws no line.
    if (m_pointerX >= 0 && m_pointerX < width())
        p.fillRect(m_pointerX, 0, 1, height(), m_pointerColour);
}

// The release of any button opens the menu at the pointer's position on the screen.
void MarkerStripView::mouseReleaseEvent(QMouseEvent* event) { m_popupMenu->popup(event->globalPosition().toPoint()); }

} // namespace lumisona::events
