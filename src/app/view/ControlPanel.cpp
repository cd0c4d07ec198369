/*
 * Builds the control row and wires it. The colour panel, channel boxes and size controls sit side
 * by side with a column holding the size edits and the two buttons, whose clicks are re-emitted as
 * signals. The colour panel and the paint session are linked both ways. The session's channel,
 * velocity and picked-colour choices set the panel, and each colour change on the panel is written
 * into the session and announced as noteColourChanged. Pressing the swatch sounds a note on the
 * current channel's device, and releasing it asks the port bank for all notes off.
 */
#include "app/view/ControlPanel.h"

#include "canvas/ColourSelection.h"
#include "canvas/view/ColourPanel.h"
#include "core/MidiVocabulary.h"
#include "draw/PaintSession.h"
#include "midi/ChannelSetup.h"
#include "midi/MidiPortBank.h"
#include "midi/view/ChannelBoxes.h"
#include "score/view/SizeControls.h"
#include "ui/Accessible.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lumisona::app {

ControlPanel::ControlPanel(score::Score& score, draw::PaintSession& paint, midi::ChannelSetup& channels,
                           midi::MidiPortBank& ports, std::function<int()> playColumn, QWidget* parent)
    : QWidget(parent), m_colours(new canvas::ColourPanel(this)), m_channelBoxes(new midi::ChannelBoxes(channels, this)),
      m_sizes(new score::SizeControls(score, std::move(playColumn), this))
{
    setObjectName(QStringLiteral("controlPanel"));
    m_colours->setObjectName(QStringLiteral("colourPanel"));
    m_channelBoxes->setObjectName(QStringLiteral("channelBoxes"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_colours);
    row->addWidget(m_channelBoxes);
    // The stretch pushes the button column to the right and leaves the panels at their own widths.
    row->addStretch();

    auto* instruments = new QPushButton(QStringLiteral("Instrumentos"), this);
    instruments->setObjectName(QStringLiteral("instrumentsButton"));
    ui::accessible::describe(instruments, QStringLiteral("Instrumentos"),
                             QStringLiteral("Instrumento, volumen, panorama y salida de cada canal (I)"));
    connect(instruments, &QPushButton::clicked, this, &ControlPanel::instrumentsRequested);
    auto* tools = new QPushButton(QStringLiteral("Herramientas"), this);
    tools->setObjectName(QStringLiteral("toolsButton"));
    ui::accessible::describe(tools, QStringLiteral("Herramientas"),
                             QStringLiteral("Lápices, formas, relleno, selección y demás herramientas de dibujo (H)"));
    connect(tools, &QPushButton::clicked, this, &ControlPanel::toolsRequested);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_sizes);
    buttons->addWidget(tools);
    buttons->addWidget(instruments);
    row->addLayout(buttons);

    // The swatch sounds the current colour: higher up, higher notes.
    connect(m_colours, &canvas::ColourPanel::swatchPressed, this, [this, &channels](int y) {
        const canvas::ColourSelection& s = m_colours->selection();
        // The note number comes from the press height: 110 - 2*y clamped to 0..127. So y = 0 gives
        // 110, y = 10 gives 90, y = 55 or more gives 0, and y = -10 clamps to 127. The velocity is
        // velocityPosition / 2, so 200 gives 100.
        channels.sendOnChannelDevice(s.currentChannel, midi::status(midi::NoteOn, s.currentChannel),
                                     std::uint8_t(std::clamp(110 - 2 * y, 0, 127)),
                                     std::uint8_t(s.velocityPosition / 2));
    });
    // The release stops every note the port bank is sounding, not only the swatch note.
    connect(m_colours, &canvas::ColourPanel::swatchReleased, this, [&ports] { ports.allNotesOff(); });
    // These three links run from the canvas to the panel: the choices the session makes there
    // update the sliders.
    connect(&paint, &draw::PaintSession::channelChosen, m_colours, &canvas::ColourPanel::chooseChannel);
    connect(&paint, &draw::PaintSession::velocityChosen, m_colours, &canvas::ColourPanel::chooseVelocity);
    connect(&paint, &draw::PaintSession::colourPicked, m_colours, &canvas::ColourPanel::pickColour);
    // The session receives the whole selection each time: colour, channel, velocity and the
    // velocity slider's position. Listeners are told afterwards.
    connect(m_colours, &canvas::ColourPanel::colourChanged, this, [this, &paint] {
        const canvas::ColourSelection& s = m_colours->selection();
        paint.setColour(s.currentColour, s.currentChannel, s.currentVelocity, s.velocityPosition);
        emit noteColourChanged();
    });
}

} // namespace lumisona::app
