#pragma once

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QLineEdit;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;
class QUrl;

namespace lumisona::canvas {
class CanvasScrollBox;
class CanvasView;
class ColourPanel;
class ColourSelection;
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::core {
struct SettingsValues;
} // namespace lumisona::core

namespace lumisona::draw {
class CanvasPainting;
class PaintSession;
class StampCommands;
} // namespace lumisona::draw

namespace lumisona::events {
class MarkerStripView;
} // namespace lumisona::events

namespace lumisona::midi {
class ChannelBoxes;
class ChannelSetup;
class MidiPortBank;
} // namespace lumisona::midi

namespace lumisona::playback {
class Player;
class TransportPanel;
} // namespace lumisona::playback

namespace lumisona::score {
class BackgroundMenu;
class Score;
} // namespace lumisona::score

namespace lumisona::app {

class ControlPanel;
class HelpMenu;

// The main window "Lumisona": the score canvas in its scroll box, the marker strip, the
// transport with the tempo slider, the colour sliders, the channel boxes and the menus. It
// shows the score (its caption, its canvas) and turns the user's commands into the
// score's operations; the score, the ports and the channel setup belong to the
// application.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(score::Score& score, midi::MidiPortBank& ports, midi::ChannelSetup& channels, draw::PaintSession& paint,
               playback::Player& player, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: the main window's initialisation, once all windows exist.
    void initialise();
    void applySettings(const core::SettingsValues& values);
    void collectSettings(core::SettingsValues& values) const;
    // After the settings are loaded: the background item shows the stored colour.
    void showBackgroundItem();

    // The close question: false keeps the program running. Every device is silenced.
    bool canClose();
    void undo();
    void redo();
    void redraw();
    // Redraws the special-event markers for the visible part of the canvas.
    void showMarkers();
    // How long the position message stays (the preferences' lifetime).
    void setPositionLabelTimer(int intervalMs, bool expires);
    void setSaturationMinimum(int minimum);

    // Painting on the canvas: the mouse, the readout, scrolling along a stroke.
    draw::CanvasPainting& canvasPainting() const { return *m_painting; }
    // The stamp and the clipboard commands of the palette and the edit menu.
    draw::StampCommands& stampCommands() const { return *m_stampCommands; }
    // The canvas shown 1x .. 8x ("Zoom +", "Zoom -", Ctrl and the wheel).
    void setZoom(int zoom);
    int zoom() const;
    // The first start: the window takes a good share of its screen (never less than its
    // designed size) and the canvas the largest zoom that shows every note row.
    void takeShareOfScreen();
    // The magnifier's dotted frame on the canvas.
    void showZoomFrame(const QRect& frame, bool shown);
    void setPasteAtWindow(bool atWindow) { m_pasteAtWindow = atWindow; }

    // Grows the canvas (asking past the soft limit); true when it grew.
    bool enlarge(int columns);
    // "Borrar todo": rewinds, asks when `ask` ("KaBoom!"), then empties the score (see
    // Score::clear). The blast sounds when `blast`. False when the user cancelled.
    bool clearAll(bool ask, bool blast);
    // Before another score is read into this one: play rewound, the stamp and frames
    // gone, every device silent.
    void prepareForNewScore();
    // "Color de Fondo".
    score::BackgroundMenu& backgroundMenu() const { return *m_backgroundMenu; }
    // "Ayuda".
    HelpMenu& helpMenu() const { return *m_helpMenu; }
    // After a MIDI file was read: the tempo and division it set shown, the pointer at
    // column 1.
    void scoreRead();
    // The play-position pointer's column.
    int playColumn() const;

    bool printing() const { return m_printing; }
    void setPrinting(bool printing) { m_printing = printing; }
    playback::TransportPanel& transport() const { return *m_transport; }
    // The file menu ("Archivo"), filled by the file commands.
    QMenu* fileMenu() const { return m_fileMenu; }

    const events::MarkerStripView& markerStrip() const { return *m_markerStrip; }
    const canvas::ColourSelection& colourSelection() const;
    // The picture was changed from outside the painting (the colour change): the work is
    // unsaved, and an undo snapshot kept.
    void canvasEdited();

signals:
    void instrumentsRequested();
    void preferencesRequested();
    void toolsRequested();
    // "Insertar Archivo Bitmap".
    void pictureInsertRequested();
    // "Usar Plantilla" (and "Nuevo" answered Yes, with `base`).
    void templateRequested(bool base);
    // The hidden "Información" item.
    void informationRequested();
    // "Evento especial" and the marker strip's "Insertar Evento"; "Ver Lista de eventos".
    void insertEventRequested();
    void eventListRequested();
    // The colour sliders chose another note colour (channel, velocity, saturation).
    void noteColourChanged();
    // A file dropped on the window: it opens as a recent file does.
    void fileDropped(const QString& path);
    // A key typed in the window: digits set the line width.
    void keyTyped(int key);
    // The user closed the window and the program is about to end.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildMenus();
    void buildCentralArea();
    void connectPainting();
    void showChosenInstrument();
    // The bar and beat lines follow the score's division.
    void showBeatGrid(int beatsPerBar);
    void canvasChanged();
    void showUndoState();
    void connectScore();
    void connectPlayback();
    void followPointer(int column);
    void playStopped(bool wasPlaying);
    void showPointerColour();

    score::Score& m_score;
    canvas::ScoreCanvas& m_canvas;
    midi::MidiPortBank& m_ports;
    midi::ChannelSetup& m_channels;
    draw::PaintSession& m_paint;
    playback::Player& m_player;
    draw::CanvasPainting* m_painting = nullptr;
    draw::StampCommands* m_stampCommands = nullptr;
    int firstVisibleColumn() const;
    bool m_pasteAtWindow = true;

    canvas::CanvasScrollBox* m_canvasScrollBox = nullptr;
    canvas::CanvasView* m_canvasView = nullptr;
    events::MarkerStripView* m_markerStrip = nullptr;
    canvas::ColourPanel* m_colourPanel = nullptr;
    ControlPanel* m_controls = nullptr;
    playback::TransportPanel* m_transport = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    score::BackgroundMenu* m_backgroundMenu = nullptr;
    HelpMenu* m_helpMenu = nullptr;

    bool m_printing = false;
};

} // namespace lumisona::app
