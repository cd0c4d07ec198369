#pragma once

#include "app/SettingsValues.h"

#include <QString>

#include <memory>

class MidiSystem;
class TForm1;
class TForm6;
class TMididevices;
class TSelInst;

// The program's life: windows created once in their order, settings loaded while the
// instruments window is created, the main window initialised, the message loop, and
// the settings written back whatever ended the loop.
class LumisonaApp {
public:
    LumisonaApp(MidiSystem& midi, QString settingsPath);
    ~LumisonaApp();

    void createWindows();
    void LoadSettings();
    void InitMainWindow();
    // Writes the settings; false (and a message) when the file could not be written.
    bool SaveSettings();

    TForm1* form1() const { return m_form1.get(); }
    TForm6* form6() const { return m_form6.get(); }
    TMididevices* mididevices() const { return m_mididevices.get(); }
    TSelInst* selInst() const { return m_selInst.get(); }
    const SettingsValues& loadedValues() const { return m_values; }

private:
    void connectWindows();
    void applyLoadedState();

    MidiSystem& m_midi;
    QString m_settingsPath;
    SettingsValues m_values;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TMididevices> m_mididevices;
    std::unique_ptr<TForm6> m_form6;
    std::unique_ptr<TSelInst> m_selInst;
};
