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
    QPainter p(this);
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    const QRect box = rect().adjusted(0, 0, -1, -1);
    if (m_round)
        p.drawEllipse(box);
    else
        p.drawRect(box);
}

} // namespace lumisona::canvas
