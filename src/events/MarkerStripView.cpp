/*
 * Widget that keeps the marker strip as an image and copies it to the screen on each paint. The
 * image is redrawn only when ShowMarkers() is called. A resize gives it a new, blank picture of
 * the new width, and any mouse release opens the context menu. The menu's two entries are created
 * disabled.
 */
#include "events/MarkerStripView.h"

#include "events/MarkerStrip.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

MarkerStripView::MarkerStripView(const SpecialEventList& list, QWidget* parent)
    : QWidget(parent), m_list(list), m_picture(724, markerstrip::Height, QImage::Format_RGB32)
{
    setObjectName(QStringLiteral("Image3"));
    setFixedHeight(markerstrip::Height);
    m_picture.fill(QColor(192, 192, 192));
    PopupMenu = new QMenu(this);
    InsertEvent1 = PopupMenu->addAction(QStringLiteral("Insertar Evento"));
    InsertEvent1->setObjectName(QStringLiteral("InsertEvent1"));
    ViewEvents1 = PopupMenu->addAction(QStringLiteral("Ver Lista de eventos"));
    ViewEvents1->setObjectName(QStringLiteral("ViewEvents1"));
    // Their windows come later; until then the entries show but cannot be chosen.
    InsertEvent1->setEnabled(false);
    ViewEvents1->setEnabled(false);
}

void MarkerStripView::ShowMarkers(int scrollPosition, int canvasWidth, bool playingWithUniformFollow)
{
    if (playingWithUniformFollow)
        return;
    // The canvas width in pixels is passed as the number of visible columns, and render() is left
    // at its zoom of 1.
    markerstrip::render(m_picture, m_list, scrollPosition, canvasWidth);
    update();
}

void MarkerStripView::resizeEvent(QResizeEvent*)
{
    // A new width gets a blank silver picture, and the markers return only with the next
    // ShowMarkers().
    if (width() != m_picture.width()) {
        // At least one pixel wide, so a collapsed widget never asks for an empty image.
        m_picture = QImage(std::max(width(), 1), markerstrip::Height, QImage::Format_RGB32);
        m_picture.fill(QColor(192, 192, 192));
    }
}

void MarkerStripView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
}

// Any button opens the menu, at the release point in screen coordinates.
void MarkerStripView::mouseReleaseEvent(QMouseEvent* event) { PopupMenu->popup(event->globalPosition().toPoint()); }
