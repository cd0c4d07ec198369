#pragma once

#include "core/Preferences.h"
#include "score/Score.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class ChannelSetup;
class ColourChangeDialog;
class MagnifierWindow;
class InstrumentsDialog;
class MainWindow;
class MidiDevicesDialog;
class MidiRecorder;
class InsertEventDialog;
class EventListWindow;
class MidiInfoWindow;
class MidiPortBank;
class MidiSystem;
class PaintSession;
class Player;
class PreferencesDialog;
class PrintCommands;
class TemplateBrowser;
class ToolsPalette;

// The program's life: it owns the MIDI system, the eight ports, the preferences and the
// score, creates the windows once in their order, loads the settings while doing so, and
// writes them back whatever ended the message loop. The windows are views; this object
// wires their signals to the models and to each other, and runs the file commands.
class LumisonaApp : public QObject {
    Q_OBJECT
public:
    // The program runs on its own MIDI system; a test lends one it keeps watching.
    LumisonaApp(std::unique_ptr<MidiSystem> midi, QString settingsPath);
    LumisonaApp(MidiSystem& midi, QString settingsPath);
    ~LumisonaApp() override;

    // Creates the windows, loads the settings, opens the saved devices and sets up every
    // channel on them.
    void createWindows();
    void initialiseMainWindow();
    // Writes the settings; false (and a message) when the file could not be written.
    bool saveSettings();
    // The settings written once when the program ends: when the main window closes, or
    // after the message loop for whatever else ended it.
    void saveSettingsAtExit();
    // "Exportar WAV...": asks for a file name, then exportWavTo().
    void exportWav();
    // Renders the canvas into a WAV file with a progress window that can cancel; tells
    // the user what went wrong. True when the file was written.
    bool exportWavTo(const QString& path);
    // "Guardar MIDI" / "Guardar Como MIDI": asks for a name when told to or when there is
    // none yet, then saveMidiTo().
    void saveMidi(bool askName);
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
    MidiInfoWindow& midiInfo() const { return *m_midiInfo; }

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
    TemplateBrowser& templateBrowser() const { return *m_templateBrowser; }
    InsertEventDialog& insertEventDialog() const { return *m_insertEvent; }
    EventListWindow& eventList() const { return *m_eventList; }
    PrintCommands& printCommands() const { return *m_print; }
    const std::array<QString, 4>& recentFiles() const { return m_preferences.values().recentFiles; }
    QString midiFileName() const { return m_score.midiFileName(); }

    MainWindow& mainWindow() const { return *m_mainWindow; }
    PreferencesDialog& preferencesDialog() const { return *m_preferencesDialog; }
    Preferences& preferences() { return m_preferences; }
    Score& score() { return m_score; }
    MidiDevicesDialog& midiDevices() const { return *m_midiDevices; }
    InstrumentsDialog& instruments() const { return *m_instruments; }
    ToolsPalette& toolsPalette() const { return *m_toolsPalette; }
    ColourChangeDialog& colourChange() const { return *m_colourChange; }
    MagnifierWindow& magnifier() const { return *m_magnifier; }
    PaintSession& paint() const { return *m_paint; }
    Player& player() const { return *m_player; }
    MidiRecorder& recorder() const { return *m_recorder; }
    ScoreCanvas& canvas() { return m_score.canvas(); }
    MidiPortBank& ports() const { return *m_ports; }
    ChannelSetup& channels() const { return *m_channels; }

private:
    void connectWindows();
    void addRecent(const QString& path);
    void showRecentFiles();
    void sendLoadedChannels(const SettingsRowRead& row);
    bool told(const Result& result) const;
    void loadSettings();
    void applyPercussion(int channel, bool on);
    void applyPreferences();
    void applyPaintingPreferences();
    void followChannelDevices();
    void showToolsPalette();
    void showColourChange();

    bool m_exitSaveDone = false;
    std::unique_ptr<MidiSystem> m_ownedMidi;
    MidiSystem& m_midi;
    QString m_settingsPath;
    Preferences m_preferences;
    // What applyPreferences() last gave the program, so that only what changed is applied.
    std::optional<SettingsValues> m_appliedPreferences;
    Score m_score{m_preferences};
    std::unique_ptr<MidiPortBank> m_ports;
    std::unique_ptr<ChannelSetup> m_channels;
    std::unique_ptr<PaintSession> m_paint;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<MidiRecorder> m_recorder;
    // Windows last, so they go before the model they show.
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<PreferencesDialog> m_preferencesDialog;
    std::unique_ptr<MidiDevicesDialog> m_midiDevices;
    std::unique_ptr<InstrumentsDialog> m_instruments;
    std::unique_ptr<ToolsPalette> m_toolsPalette;
    std::unique_ptr<ColourChangeDialog> m_colourChange;
    std::unique_ptr<MagnifierWindow> m_magnifier;
    std::unique_ptr<MidiInfoWindow> m_midiInfo;
    std::unique_ptr<TemplateBrowser> m_templateBrowser;
    std::unique_ptr<InsertEventDialog> m_insertEvent;
    std::unique_ptr<EventListWindow> m_eventList;
    PrintCommands* m_print = nullptr; // the main window's
};
