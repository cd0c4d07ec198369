#pragma once

#include <QWidget>

#include <functional>

namespace lumisona::canvas {
class ColourPanel;
} // namespace lumisona::canvas

namespace lumisona::draw {
class PaintSession;
} // namespace lumisona::draw

namespace lumisona::midi {
class ChannelBoxes;
class ChannelSetup;
class MidiPortBank;
} // namespace lumisona::midi

namespace lumisona::score {
class Score;
class SizeControls;
} // namespace lumisona::score

namespace lumisona::app {

// The row under the transport: the colour sliders with their swatch, the channel boxes,
// the size edits and the "Herramientas" and "Instrumentos" buttons. The note colour the
// sliders choose is the paint session's; the pick and listen tools choose it back.
class ControlPanel : public QWidget {
    Q_OBJECT
public:
    ControlPanel(score::Score& score, draw::PaintSession& paint, midi::ChannelSetup& channels,
                 midi::MidiPortBank& ports, std::function<int()> playColumn, QWidget* parent = nullptr);

    canvas::ColourPanel& colours() const { return *m_colours; }
    midi::ChannelBoxes& channelBoxes() const { return *m_channelBoxes; }
    score::SizeControls& sizeControls() const { return *m_sizes; }

signals:
    void instrumentsRequested();
    void toolsRequested();
    // The sliders chose another note colour (channel, velocity, saturation).
    void noteColourChanged();

private:
    canvas::ColourPanel* m_colours;
    midi::ChannelBoxes* m_channelBoxes;
    score::SizeControls* m_sizes;
};

} // namespace lumisona::app
