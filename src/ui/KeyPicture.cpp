/*
 * Draws a tiny four-key keyboard and turns mouse presses and releases into pressed(button) and
 * released() signals.
 */
#include "ui/KeyPicture.h"

#include <QMouseEvent>
#include <QPainter>

namespace lumisona::ui {

KeyPicture::KeyPicture(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void KeyPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    const int keys = 4;
    const int w = width() / keys;
    for (int k = 0; k <= keys; ++k)
        p.drawLine(k * w, 0, k * w, height() - 1);
    p.drawRect(0, 0, width() - 1, height() - 1);
    for (int k = 1; k < keys; ++k)
        if (k != 3)
            p.fillRect(k * w - w / 4, 0, w / 2, height() * 3 / 5, Qt::black);
}

void KeyPicture::mousePressEvent(QMouseEvent* event) { emit pressed(event->button()); }

void KeyPicture::mouseReleaseEvent(QMouseEvent*) { emit released(); }

} // namespace lumisona::ui
