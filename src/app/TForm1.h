#pragma once

#include "app/SettingsValues.h"
#include "canvas/ScoreCanvas.h"
#include "canvas/UndoRing.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class CanvasView;
class ChannelBoxes;
class ColourPanel;
class MarkerStripView;
class MidiPorts;
class MidiSystem;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QScrollArea;
class QSlider;
class QTimer;
class TForm6;

// The main window "Lumisona": the score canvas in its scroll box, the colour sliders,
// the menus. It owns the canvas, the current colour and the undo ring; the work of
// each subsystem lives in that subsystem's classes, this window only wires them.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(MidiSystem& midi, QWidget* parent = nullptr);
    ~TForm1() override;

    void setPreferences(TForm6* preferences);

    // Start-up: the main window's initialisation, once all windows exist.
    void InitMainWindow();
    // Settings: each window reads and writes only the values of its own controls.
    void applySettings(const SettingsValues& values);
    void collectSettings(SettingsValues& values) const;
    // After the settings are loaded: the background radio item and the loaded state.
    void checkBackgroundItem();

    bool FormCloseQuery();
    // The main window closes: MIDI input stops on every input device in use.
    void FormClose();
    void Exit1Click();
    void Undo1Click();
    void Redo1Click();
    void Redraw1Click();
    void TakeSnapshot();
    void Configurar1Click();
    void Instrumentos1Click();

    // The tempo slider: shows the speed and gives the tempo to every device in use.
    void TrackBar2Change();
    // Redraws the special-event markers for the visible part of the canvas.
    void ShowMarkers();

    ScoreCanvas& canvas() { return m_canvas; }
    MidiPorts& ports() { return *m_ports; }
    ChannelBoxes* channelBoxes() const { return m_channelBoxes; }
    MarkerStripView* markerStrip() const { return Image3; }
    UndoRing& undoRing() { return m_undo; }
    ColourPanel* colourPanel() const { return m_colourPanel; }

    bool WorkSaved = true;
    bool printing = false;
    bool playing = false;
    std::uint32_t timeDivision = 120; // ticks per quarter note on every stream
    std::uint32_t tempo = 5000;       // microseconds per quarter note
    // Silences every output device in use.
    std::function<void()> silenceAllNotes;
    // Shows the instruments window ("Instrumentos", key I).
    std::function<void()> showInstruments;

    // Controls other windows and tests reach by name.
    QScrollArea* ScrollBox1 = nullptr;
    CanvasView* Image1 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QLabel* Label1 = nullptr;
    MarkerStripView* Image3 = nullptr;
    QLabel* NoteLabel = nullptr;
    QTimer* Timer1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* Redraw1 = nullptr;
    QAction* Configurar1 = nullptr;
    QAction* Instrumentos1 = nullptr;
    class QPushButton* Button3 = nullptr; // "Instrumentos"
    QAction* Black1 = nullptr;
    QAction* White1 = nullptr;
    QAction* Other1 = nullptr;
    QMenu* Archivo1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildCentralArea();
    void setPositionLabelTimer(int intervalMs, bool enabled);
    void canvasChanged();
    void showUndoState();
    void loadSnapshot(bool (UndoRing::*step)(QImage&));

    ScoreCanvas m_canvas;
    std::unique_ptr<MidiPorts> m_ports;
    ChannelBoxes* m_channelBoxes = nullptr;
    UndoRing m_undo;
    ColourPanel* m_colourPanel = nullptr;
    TForm6* m_preferences = nullptr;
};
