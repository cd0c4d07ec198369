#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace lumisona::core {
class Preferences;
} // namespace lumisona::core

namespace lumisona::midi {
class ChannelSetup;
class MidiSystem;
} // namespace lumisona::midi

namespace lumisona::playback {
class Player;
} // namespace lumisona::playback

namespace lumisona::score {
class Score;
} // namespace lumisona::score

namespace lumisona::app {

// "Exportar WAV...": the score rendered by the built-in synthesizer into a WAV file, as the
// channels and devices would play it.
class WavExportCommand : public QObject {
    Q_OBJECT
public:
    WavExportCommand(const score::Score& score, const core::Preferences& preferences, QWidget& window,
                     const midi::ChannelSetup& channels, playback::Player& player, midi::MidiSystem& midi,
                     QObject* parent = nullptr);

    // Asks for a file name, then exportWavTo().
    void exportWav();
    // Renders a snapshot of the score on a thread of its own, with a progress window whose
    // "Cancelar" stops it (an earlier file of that name stays); tells the user what went
    // wrong. True when the file was written.
    bool exportWavTo(const QString& path);

private:
    const score::Score& m_score;
    const core::Preferences& m_preferences;
    QWidget& m_window;
    const midi::ChannelSetup& m_channels;
    playback::Player& m_player;
    midi::MidiSystem& m_midi;
};

} // namespace lumisona::app
