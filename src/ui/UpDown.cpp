/*
 * Builds a two-arrow spinner whose integer stays inside [minimum, maximum]. Each arrow click steps
 * it by one through setPosition() and then emits clicked(), and the owner reads position() to
 * refresh its edit box.
 */
#include "ui/UpDown.h"

#include "ui/Accessible.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lumisona::ui {

UpDown::UpDown(int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)), m_min(minimum), m_max(maximum),
      m_position(std::clamp(position, minimum, maximum))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    // Auto-repeat makes a held arrow click again and again, so one long press steps several times.
    m_up->setAutoRepeat(true);
    m_down->setAutoRepeat(true);
    for (QToolButton* b : {m_up, m_down})
        b->setFixedSize(18, 12);
    m_up->setObjectName(QStringLiteral("upArrow"));
    m_down->setObjectName(QStringLiteral("downArrow"));
    describeArrows(QStringLiteral("Aumentar"), QStringLiteral("Sube el valor en uno"), QStringLiteral("Disminuir"),
                   QStringLiteral("Baja el valor en uno"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(m_down, &QToolButton::clicked, this, &UpDown::stepDown);
}

void UpDown::describeArrows(const QString& upName, const QString& upHint, const QString& downName,
                            const QString& downHint)
{
    accessible::describe(m_up, upName, upHint);
    accessible::describe(m_down, downName, downHint);
}

void UpDown::setPosition(int position) { m_position = std::clamp(position, m_min, m_max); }

void UpDown::stepUp()
{
    setPosition(m_position + 1);
    // clicked() is emitted even at the end of the range, where the clamp left the position
    // unchanged.
    emit clicked();
}

void UpDown::stepDown()
{
    setPosition(m_position - 1);
    emit clicked();
}

} // namespace lumisona::ui
