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
class FileCommands;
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
    // The file menu's commands.
    FileCommands& files() const { return *m_files; }
    MidiInfoWindow& midiInfo() const { return *m_midiInfo; }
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
    std::unique_ptr<FileCommands> m_files;
    PrintCommands* m_print = nullptr; // the main window's
};
