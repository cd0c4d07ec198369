#pragma once

#include "core/Preferences.h"
#include "score/Score.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace lumisona::draw {
class ColourChangeDialog;
class MagnifierWindow;
class PaintSession;
class ToolsPalette;
} // namespace lumisona::draw

namespace lumisona::events {
class MidiRecorder;
class InsertEventDialog;
class EventListWindow;
} // namespace lumisona::events

namespace lumisona::midi {
class ChannelSetup;
class InstrumentsDialog;
class MidiDevicesDialog;
class MidiPortBank;
class MidiSystem;
} // namespace lumisona::midi

namespace lumisona::pictures {
class PrintCommands;
class TemplateBrowser;
} // namespace lumisona::pictures

namespace lumisona::playback {
class Player;
} // namespace lumisona::playback

namespace lumisona::smf {
class MidiInfoWindow;
} // namespace lumisona::smf

namespace lumisona::app {

class MainWindow;
class MidiFileCommands;
class PictureFileCommands;
class PreferencesDialog;
class RecentFilesMenu;
class WavExportCommand;
class WorkCommands;

// The program's life: it owns the MIDI system, the eight ports, the preferences and the
// score, creates the windows once in their order, loads the settings while doing so, and
// writes them back whatever ended the message loop. The windows are views; this object
// wires their signals to the models and to each other, and runs the file commands.
class LumisonaApp : public QObject {
    Q_OBJECT
public:
    // The program runs on its own MIDI system; a test lends one it keeps watching.
    LumisonaApp(std::unique_ptr<midi::MidiSystem> midi, QString settingsPath);
    LumisonaApp(midi::MidiSystem& midi, QString settingsPath);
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
    // The file menu's commands, by job.
    MidiFileCommands& midiFiles() const { return *m_midiFiles; }
    PictureFileCommands& pictureFiles() const { return *m_pictureFiles; }
    WavExportCommand& wavExport() const { return *m_wavExport; }
    WorkCommands& work() const { return *m_work; }
    smf::MidiInfoWindow& midiInfo() const { return *m_midiInfo; }
    pictures::TemplateBrowser& templateBrowser() const { return *m_templateBrowser; }
    events::InsertEventDialog& insertEventDialog() const { return *m_insertEvent; }
    events::EventListWindow& eventList() const { return *m_eventList; }
    pictures::PrintCommands& printCommands() const { return *m_print; }
    const std::array<QString, 4>& recentFiles() const { return m_preferences.values().recentFiles; }
    QString midiFileName() const { return m_score.midiFileName(); }

    MainWindow& mainWindow() const { return *m_mainWindow; }
    PreferencesDialog& preferencesDialog() const { return *m_preferencesDialog; }
    core::Preferences& preferences() { return m_preferences; }
    score::Score& score() { return m_score; }
    midi::MidiDevicesDialog& midiDevices() const { return *m_midiDevices; }
    midi::InstrumentsDialog& instruments() const { return *m_instruments; }
    draw::ToolsPalette& toolsPalette() const { return *m_toolsPalette; }
    draw::ColourChangeDialog& colourChange() const { return *m_colourChange; }
    draw::MagnifierWindow& magnifier() const { return *m_magnifier; }
    draw::PaintSession& paint() const { return *m_paint; }
    playback::Player& player() const { return *m_player; }
    events::MidiRecorder& recorder() const { return *m_recorder; }
    canvas::ScoreCanvas& canvas() { return m_score.canvas(); }
    midi::MidiPortBank& ports() const { return *m_ports; }
    midi::ChannelSetup& channels() const { return *m_channels; }

private:
    void createFileCommands();
    void fillFileMenu();
    void connectWindows();
    void connectFiles();
    void connectPainting();
    void connectEvents();
    void connectMidi();
    void loadSettings();
    void applyPercussion(int channel, bool on);
    void applyPreferences();
    void applyPaintingPreferences();
    void followChannelDevices();
    void showToolsPalette();
    // The palette beside the main window (right of it, or below it when the screen has no
    // room there), clear of the transport controls.
    void placeToolsPaletteBeside();
    bool keptToolsPlaceHolds(const QPoint& at);
    int menuBottom() const;
    // After the main window shows: the palette as the last run left it, or on the first
    // start beside the main window.
    void showToolsPaletteAtStart();
    void showColourChange();

    bool m_exitSaveDone = false;
    bool m_toolsPalettePlaced = false;
    std::unique_ptr<midi::MidiSystem> m_ownedMidi;
    midi::MidiSystem& m_midi;
    QString m_settingsPath;
    core::Preferences m_preferences;
    // What applyPreferences() last gave the program, so that only what changed is applied.
    std::optional<core::SettingsValues> m_appliedPreferences;
    score::Score m_score{m_preferences};
    std::unique_ptr<midi::MidiPortBank> m_ports;
    std::unique_ptr<midi::ChannelSetup> m_channels;
    std::unique_ptr<draw::PaintSession> m_paint;
    std::unique_ptr<playback::Player> m_player;
    std::unique_ptr<events::MidiRecorder> m_recorder;
    // Windows last, so they go before the model they show.
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<PreferencesDialog> m_preferencesDialog;
    std::unique_ptr<midi::MidiDevicesDialog> m_midiDevices;
    std::unique_ptr<midi::InstrumentsDialog> m_instruments;
    std::unique_ptr<draw::ToolsPalette> m_toolsPalette;
    std::unique_ptr<draw::ColourChangeDialog> m_colourChange;
    std::unique_ptr<draw::MagnifierWindow> m_magnifier;
    std::unique_ptr<smf::MidiInfoWindow> m_midiInfo;
    std::unique_ptr<pictures::TemplateBrowser> m_templateBrowser;
    std::unique_ptr<events::InsertEventDialog> m_insertEvent;
    std::unique_ptr<events::EventListWindow> m_eventList;
    std::unique_ptr<RecentFilesMenu> m_recentFiles;
    std::unique_ptr<MidiFileCommands> m_midiFiles;
    std::unique_ptr<PictureFileCommands> m_pictureFiles;
    std::unique_ptr<WavExportCommand> m_wavExport;
    std::unique_ptr<WorkCommands> m_work;
    pictures::PrintCommands* m_print = nullptr; // the main window's
};

} // namespace lumisona::app
