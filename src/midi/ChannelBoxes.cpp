/*
 * Builds sixteen check boxes, one per channel, and reports changes made by the user through the
 * channelChanged callback. A left click toggles one box and reports that one. An event filter
 * takes right and middle presses before the box sees them and turns them into solo or mute,
 * setting every box without signals and reporting all sixteen. setChannel updates a box from
 * outside without triggering a report.
 */
#include "midi/ChannelBoxes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QMouseEvent>
#include <QSignalBlocker>

ChannelBoxes::ChannelBoxes(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    for (int c = 0; c < Channels; ++c) {
        auto* box = new QCheckBox(QStringLiteral("Color %1 :").arg(c + 1), this);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(9 + c));
        box->setChecked(true);
        box->installEventFilter(this);
        connect(box, &QCheckBox::clicked, this, [this, c] { CheckBox9Click(c); });
        m_boxes[std::size_t(c)] = box;
        // Two columns of eight: index c goes to row c % 8 and column c / 8, so index 9 sits in row
        // 1 of the second column.
        grid->addWidget(box, c % 8, c / 8);
    }
}

void ChannelBoxes::setChannel(int channel, bool on)
{
    QCheckBox* b = m_boxes[std::size_t(channel)];
    // Blocking signals keeps toggled and any other signal from firing while the state is set from
    // outside.
    const QSignalBlocker block(b);
    b->setChecked(on);
}

void ChannelBoxes::setChannelColour(int channel, const QColor& colour)
{
    // The style paints a check box's background only through a style sheet.
    m_boxes[std::size_t(channel)]->setStyleSheet(QStringLiteral("QCheckBox { background-color: %1; }").arg(colour.name()));
}

void ChannelBoxes::CheckBox9Click(int channel)
{
    if (channelChanged)
        channelChanged(channel, m_boxes[std::size_t(channel)]->isChecked());
}

void ChannelBoxes::CheckBox9MouseDown(int channel, Qt::MouseButton button)
{
    if (button != Qt::RightButton && button != Qt::MiddleButton)
        return;
    for (int c = 0; c < Channels; ++c) {
        // A right press leaves only this channel on; a middle press turns on every channel but
        // this one.
        const bool on = button == Qt::RightButton ? c == channel : c != channel;
        setChannel(c, on);
        if (channelChanged)
            channelChanged(c, on);
    }
}

bool ChannelBoxes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int c = 0; c < Channels; ++c) {
            if (watched != m_boxes[std::size_t(c)])
                continue;
            const auto button = static_cast<QMouseEvent*>(event)->button();
            if (button == Qt::RightButton || button == Qt::MiddleButton) {
                CheckBox9MouseDown(c, button);
                // Consumed, so the box neither toggles nor emits clicked for that press.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
