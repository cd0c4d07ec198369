#include "canvas/view/DottedOutline.h"

#include <QPainter>

namespace lumisona::canvas {

DottedOutline::DottedOutline(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void DottedOutline::setRound(bool round)
{
    m_round = round;
    update();
}

void DottedOutline::paintEvent(QPaintEvent*)
{
    // White dots over a black line: seen on any background, black and white included.
    QPainter p(this);
    const QRect box = rect().adjusted(0, 0, -1, -1);
    for (const QPen& pen : {QPen(Qt::black, 1, Qt::SolidLine), QPen(Qt::white, 1, Qt::DotLine)}) {
        p.setPen(pen);
        if (m_round)
            p.drawEllipse(box);
        else
            p.drawRect(box);
    }
}

} // namespace lumisona::canvas
