#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace lumisona::core {
class Preferences;
} // namespace lumisona::core

namespace lumisona::midi {
class ChannelSetup;
} // namespace lumisona::midi

namespace lumisona::score {
class Score;
} // namespace lumisona::score

namespace lumisona::smf {
class MidiInfoWindow;
} // namespace lumisona::smf

namespace lumisona::app {

class MainWindow;
class RecentFilesMenu;

// The MIDI file commands: "Abrir Archivo MIDI", "Guardar MIDI", "Guardar Como MIDI" and
// "Exportar MIDI al Portapapeles". Reading and writing run as jobs on a thread of their own.
class MidiFileCommands : public QObject {
    Q_OBJECT
public:
    // `mayReplaceWork` asks before unsaved work is replaced (false: leave it).
    MidiFileCommands(score::Score& score, const core::Preferences& preferences, MainWindow& window,
                     midi::ChannelSetup& channels, smf::MidiInfoWindow& midiInfo, RecentFilesMenu& recent,
                     std::function<bool()> mayReplaceWork, QObject* parent = nullptr);

    // "Guardar MIDI" / "Guardar Como MIDI": asks for a name when told to or when there is
    // none yet, then saveMidiTo(). True when the work was saved.
    bool saveMidi(bool askName);
    // Writes a snapshot of the score as a MIDI file with the "Grabando" window; tells what
    // went wrong. True when written: the work counts as saved unless it changed meanwhile.
    bool saveMidiTo(const QString& path);
    // The same bytes on the clipboard, as audio/midi and as "Standard MIDI File".
    void copyMidiToClipboard();
    // "Abrir Archivo MIDI": asks for a file, then openMidiFile().
    void openMidi();
    // Reads a MIDI file into a work of its own with the progress window and makes it the
    // score, showing its texts. "Cancelar" leaves the work as it was. False when the file
    // was not opened.
    bool openMidiFile(const QString& path);

private:
    score::Score& m_score;
    const core::Preferences& m_preferences;
    MainWindow& m_window;
    midi::ChannelSetup& m_channels;
    smf::MidiInfoWindow& m_midiInfo;
    RecentFilesMenu& m_recent;
    std::function<bool()> m_mayReplaceWork;
};

} // namespace lumisona::app
