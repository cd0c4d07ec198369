#pragma once

#include <QObject>
#include <QString>

#include <array>

class QAction;
class QMenu;

namespace lumisona::core {
class Preferences;
class Result;
} // namespace lumisona::core

namespace lumisona::midi {
class ChannelSetup;
class MidiSystem;
} // namespace lumisona::midi

namespace lumisona::pictures {
class PrintCommands;
class TemplateBrowser;
struct SettingsRowRead;
} // namespace lumisona::pictures

namespace lumisona::playback {
class Player;
} // namespace lumisona::playback

namespace lumisona::score {
class Score;
} // namespace lumisona::score

namespace lumisona::smf {
class MidiInfoWindow;
} // namespace lumisona::smf

namespace lumisona::app {

// The save dialogs ask before replacing the file named as typed; when the program adds the
// extension afterwards, replacing that file is asked here (No by default). False when the
// user says no.
bool mayReplaceWithExtension(const QString& path);

class MainWindow;

// The file menu's commands: MIDI files, pictures, templates, the WAV export and the recent
// files. Each asks what it must (names, questions), goes through the score to read or
// write, and tells the user what went wrong.
class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(score::Score& score, core::Preferences& preferences, MainWindow& window, midi::ChannelSetup& channels,
                 playback::Player& player, midi::MidiSystem& midi, smf::MidiInfoWindow& midiInfo,
                 pictures::TemplateBrowser& templates, QObject* parent = nullptr);

    // The items of the file menu ("Archivo"), and "Guardar Bitmap" (Ctrl+G) in the window.
    void fillMenu(QMenu* file, pictures::PrintCommands& printing);

    // "Exportar WAV...": asks for a file name, then exportWavTo().
    void exportWav();
    // Renders the canvas into a WAV file with a progress window that can cancel; tells
    // the user what went wrong. True when the file was written.
    bool exportWavTo(const QString& path);
    // "Guardar MIDI" / "Guardar Como MIDI": asks for a name when told to or when there is
    // none yet, then saveMidiTo(). True when the work was saved.
    bool saveMidi(bool askName);
    // Writes the score as a MIDI file with the "Grabando" window; tells what went wrong.
    // True when written: the work counts as saved.
    bool saveMidiTo(const QString& path);
    // The same bytes on the clipboard, as audio/midi and as "Standard MIDI File".
    void copyMidiToClipboard();
    // "Abrir Archivo MIDI": asks for a file, then openMidiFile().
    void openMidi();
    // Reads a MIDI file into the score with the progress window ("Cancelar" keeps what was
    // read so far) and shows its texts. False when the file could not be opened.
    bool openMidiFile(const QString& path);

    // How a picture is opened: from "Abrir Archivo Bitmap", "Insertar Archivo Bitmap", or a
    // recent file (also the start-up argument), which replaces the canvas whatever its height.
    enum class PictureOpen { Open, Insert, Recent };
    void openPicture(PictureOpen how);
    // False when nothing was opened (no such file, or not a picture: then it says why).
    bool openPictureFile(const QString& path, PictureOpen how);
    // "Guardar Como Bitmap" / "Guardar Bitmap".
    void savePicture(bool askName);
    // Writes the settings row and saves the canvas; an empty canvas is not saved. False
    // (with a message) when nothing was written: the work then stays unsaved.
    bool savePictureTo(const QString& path);
    // A recent file: MIDI by its extension, otherwise a picture.
    void openRecentFile(const QString& path);
    // "Nuevo": clears after " Destruccion Total !" and asks "Quiere utilizar una plantilla?".
    void newScore();
    // "Usar Plantilla" and "Nuevo": the template browser, "Plantilla Base" checked for `base`.
    void showTemplates(bool base);
    // "Abrir" in the browser: the picture becomes the canvas (`base`) or the stamp. False,
    // and the loader's message, when it could not be read.
    bool useTemplate(const QString& path, bool base);

    // "Guardar" (Ctrl+S): the work goes where it was last saved or opened, in that file's
    // format (a MIDI file or a picture); the first time it asks as "Guardar Como MIDI".
    // True when the work was saved.
    bool save();
    // Before anything replaces the work: unsaved work is not replaced without the question
    // "¿Guardar los cambios de X?". "Guardar" saves as "Guardar" does and goes on when that
    // saved the work; "Descartar" goes on; "Cancelar" changes nothing. True: go on.
    bool mayReplaceWork();
    // "Abrir..." (Ctrl+O): one dialog for MIDI files and pictures; each opens as its own
    // command opens it.
    void openAny();
    // Where "Guardar" saves; empty before the work was saved or opened.
    QString workFile() const;

private:
    void addRecent(const QString& path);
    void becameTheWork(const QString& path);
    void showRecentFiles();
    void sendLoadedChannels(const pictures::SettingsRowRead& row);
    bool told(const core::Result& result) const;

    score::Score& m_score;
    core::Preferences& m_preferences;
    MainWindow& m_window;
    midi::ChannelSetup& m_channels;
    playback::Player& m_player;
    midi::MidiSystem& m_midi;
    smf::MidiInfoWindow& m_midiInfo;
    pictures::TemplateBrowser& m_templates;
    std::array<QAction*, 4> m_recentFileActions{};
};

} // namespace lumisona::app
