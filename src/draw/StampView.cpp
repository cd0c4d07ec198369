/*
 * Shows a picture as a floating widget over the canvas view, with a red dashed border. A right
 * press, or a right-button drag, asks for a stamp at the widget's current geometry through
 * stampRequested. A left press near the right or bottom edge resizes the widget; a left press
 * elsewhere drags it. The shown image is rebuilt from the stored picture whenever the picture or
 * the transparency changes. Every release ends any drag or resize and emits released.
 */
#include "draw/StampView.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int EdgeReach = 5; // how near an edge a press resizes

} // namespace

StampView::StampView(QWidget* canvasView) : QWidget(canvasView)
{
    setObjectName(QStringLiteral("stamp"));
    setToolTip(QStringLiteral("Aprete el boton derecho, para estampar."));
    setMouseTracking(true);
    hide();
}

void StampView::showPicture(const QImage& picture, QPoint topLeft)
{
    // Storing as RGB32 makes every pixel opaque, so the transparency key below can compare whole
    // pixels including alpha.
    m_picture = picture.convertToFormat(QImage::Format_RGB32);
    setGeometry(QRect(topLeft, m_picture.size()));
    refreshShown();
    setEnabled(true);
    show();
    raise();
}

void StampView::setTransparency(bool transparent, QRgb transparentColour)
{
    m_transparent = transparent;
    m_transparentColour = transparentColour;
    refreshShown();
}

void StampView::hideStamp()
{
    hide();
    setEnabled(false);
    m_dragging = m_resizingWidth = m_resizingHeight = false;
}

void StampView::refreshShown()
{
    m_shown = m_picture.convertToFormat(QImage::Format_ARGB32);
    if (m_transparent) {
        // The key is forced opaque so that a colour given without alpha still matches the opaque
        // pixels; matching pixels become 0, fully transparent.
        const QRgb key = m_transparentColour | 0xff000000u;
        for (int y = 0; y < m_shown.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_shown.scanLine(y));
            for (int x = 0; x < m_shown.width(); ++x)
                if (line[x] == key)
                    line[x] = 0;
        }
    }
    update();
}

void StampView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The image is scaled to the widget's rectangle, so resizing stretches the picture rather than
    // cropping it.
    p.drawImage(rect(), m_shown);
    p.setPen(QPen(Qt::red, 1, Qt::DashLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void StampView::showCursorFor(QPoint at)
{
    const bool right = at.x() >= width() - EdgeReach, bottom = at.y() >= height() - EdgeReach;
    setCursor(right && bottom ? Qt::SizeFDiagCursor
              : right         ? Qt::SizeHorCursor
              : bottom        ? Qt::SizeVerCursor
                              : Qt::ArrowCursor);
}

void StampView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    m_grab = at;
    m_startGeometry = geometry();
    // A right press stamps at once, and a right drag stamps again at each move.
    if (event->buttons() & Qt::RightButton) {
        m_dragging = true;
        emit stampRequested(geometry());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Within EdgeReach of an edge resizes: on a 40-pixel-wide stamp, a press at x >= 35
        // resizes the width.
        m_resizingWidth = at.x() >= width() - EdgeReach;
        m_resizingHeight = at.y() >= height() - EdgeReach;
        m_dragging = !m_resizingWidth && !m_resizingHeight;
    }
}

void StampView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->buttons() == Qt::NoButton) {
        showCursorFor(at);
        return;
    }
    if ((m_resizingWidth || m_resizingHeight) && (event->buttons() & Qt::LeftButton)) {
        const QPoint delta = at - m_grab;
        // Sizes are worked out from the geometry at the press, so the change follows the total
        // pointer movement since the press.
        QRect g = m_startGeometry;
        if (m_resizingWidth && m_resizingHeight) {
            // A corner drag adds the vertical movement to both sides: 30 pixels down on a 40x20
            // stamp gives 70x50. Each side stays at least one pixel.
            g.setWidth(std::max(1, g.width() + delta.y()));
            g.setHeight(std::max(1, g.height() + delta.y()));
        } else if (m_resizingWidth) {
            g.setWidth(std::max(1, g.width() + delta.x()));
        } else {
            g.setHeight(std::max(1, g.height() + delta.y()));
        }
        setGeometry(g);
        update();
        return;
    }
    if (m_dragging) {
        // The position inside the widget is relative to the moved widget, so adding its offset
        // from the grab point keeps that point under the pointer.
        move(pos() + (at - m_grab)); // the grab point stays under the pointer
        if (event->buttons() & Qt::RightButton)
            emit stampRequested(geometry());
    }
}

void StampView::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = m_resizingWidth = m_resizingHeight = false;
    emit released();
}
