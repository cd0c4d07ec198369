#pragma once

#include <QWidget>

#include <functional>

class ChannelBoxes;
class ChannelSetup;
class ColourPanel;
class MidiPortBank;
class PaintSession;
class Score;
class SizeControls;

// The row under the transport: the colour sliders with their swatch, the channel boxes,
// the size edits and the "Herramientas" and "Instrumentos" buttons. The note colour the
// sliders choose is the paint session's; the pick and listen tools choose it back.
class ControlPanel : public QWidget {
    Q_OBJECT
public:
    ControlPanel(Score& score, PaintSession& paint, ChannelSetup& channels, MidiPortBank& ports,
                 std::function<int()> playColumn, QWidget* parent = nullptr);

    ColourPanel& colours() const { return *m_colours; }
    ChannelBoxes& channelBoxes() const { return *m_channelBoxes; }
    SizeControls& sizeControls() const { return *m_sizes; }

signals:
    void instrumentsRequested();
    void toolsRequested();
    // The sliders chose another note colour (channel, velocity, saturation).
    void noteColourChanged();

private:
    ColourPanel* m_colours;
    ChannelBoxes* m_channelBoxes;
    SizeControls* m_sizes;
};
