/*
 * Shows each colour channel's on/off state as a grid of check boxes painted in the channel's
 * colour, and turns presses on them into ChannelSetup calls. A left click switches the channel
 * through the box's clicked signal. An event filter on every box catches right and middle presses
 * before the box sees them, and solos or mutes the channel instead. The view follows the setup
 * through channelChanged, which rewrites one box with its signals blocked.
 */
#include "midi/view/ChannelBoxes.h"

#include "colour/ColourModel.h"
#include "core/ColourValue.h"
#include "midi/ChannelSetup.h"
#include "ui/Accessible.h"

#include <QCheckBox>
#include <QColor>
#include <QGridLayout>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace lumisona::midi {

ChannelBoxes::ChannelBoxes(ChannelSetup& channels, QWidget* parent) : QWidget(parent), m_channels(channels)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    for (int c = 0; c < Channels; ++c) {
        auto* box = new QCheckBox(QStringLiteral("Color %1 :").arg(c + 1), this);
        box->setObjectName(QStringLiteral("channelBox%1").arg(c + 1));
        // The caption changes with the statistics; the name stays.
        ui::accessible::describe(box, QStringLiteral("Canal %1 activado").arg(c + 1),
                                 QStringLiteral("Activa o desactiva el canal %1 (botón derecho: sólo él; botón "
                                                "central: silenciarlo)")
                                     .arg(c + 1));
        // Painted in the channel's colour, like its instrument list; the style paints a
        // check box's background only through a style sheet.
        const QColor colour(core::colourvalue::toRgb(colour::channelMarkColour(c)));
        box->setStyleSheet(QStringLiteral("QCheckBox { background-color: %1; }").arg(colour.name()));
        box->installEventFilter(this);
        // clicked rather than toggled, because clicked comes only from the user, so showChannel's
        // setChecked never writes the state back to the setup.
        connect(box, &QCheckBox::clicked, this, [this, c](bool on) { m_channels.setEnabled(c, on); });
        m_boxes[std::size_t(c)] = box;
        // Eight boxes to a column, filled down then across: index 9 goes to row 1, column 1.
        grid->addWidget(box, c % 8, c / 8);
        // Reads the setup before channelChanged is connected below, so the first state is shown
        // without a round trip.
        showChannel(c);
    }
    connect(&m_channels, &ChannelSetup::channelChanged, this, &ChannelBoxes::showChannel);
}

void ChannelBoxes::setCaptions(const QStringList& captions)
{
    // Captions past the last box are ignored, and boxes past the end of a short list keep their
    // current text.
    for (int c = 0; c < Channels && c < captions.size(); ++c)
        m_boxes[std::size_t(c)]->setText(captions[c]);
}

void ChannelBoxes::showChannel(int channel)
{
    QCheckBox* b = m_boxes[std::size_t(channel)];
    // Blocked so that listeners of the box's toggled signal do not take a change that came from
    // the setup for a user's edit.
    const QSignalBlocker block(b);
    b->setChecked(m_channels.channel(channel).enabled);
}

bool ChannelBoxes::eventFilter(QObject* watched, QEvent* event)
{
    // Right and middle presses return true, so the box is never pressed and does not toggle; left
    // presses and every other event go on to the default handling.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        for (int c = 0; c < Channels; ++c) {
            if (watched != m_boxes[std::size_t(c)])
                continue;
            if (button == Qt::RightButton) {
                m_channels.solo(c);
                return true;
            }
            if (button == Qt::MiddleButton) {
                m_channels.mute(c);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumisona::midi
