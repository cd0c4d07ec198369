#pragma once

#include <QWidget>

#include <cstdint>

class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QSlider;
class QToolButton;

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::core {
class Preferences;
} // namespace lumisona::core

namespace lumisona::events {
class MidiRecorder;
} // namespace lumisona::events

namespace lumisona::midi {
class ChannelSetup;
class MidiPortBank;
} // namespace lumisona::midi

namespace lumisona::playback {

class MediaPlayback;
class Player;
class PresentationWindow;

// The transport the user steers play with: play and rewind, loop and automatic stop, the
// tempo, reset, full screen, the position pointer and its field; and the same commands
// with the presentation's options in the menu they are put into. It shows the player's
// state and plays the files of media events.
class TransportPanel : public QWidget {
    Q_OBJECT
public:
    TransportPanel(Player& player, const canvas::ScoreCanvas& canvas, midi::ChannelSetup& channels,
                   QWidget* parent = nullptr);
    ~TransportPanel() override;

    // Adds the play commands and the presentation options to a menu.
    void fillMenu(QMenu* menu);

    // "Reproducir": plays, or stops when playing.
    void playCommand();
    void stopCommand();
    void rewindCommand();
    // "Grabar MIDI": starts recording (and play, when stopped), or ends it; play goes on.
    void recordCommand();
    // "MIDI Echo": the inputs start (or stop) and what arrives is sent on.
    void setEcho(bool on);
    // The recorder the record button and the echo box steer, and the ports whose inputs
    // they start and stop.
    void setRecorder(events::MidiRecorder* recorder, midi::MidiPortBank* ports);

    // The pointer moved by the window (a canvas click): play starts there; the canvas does
    // not follow.
    void setPointer(int column);
    int pointer() const;
    bool followEnabled() const { return m_followEnabled; }
    bool uniformFollow() const;
    void setCanvasWidth(int width);
    // Applies the tempo slider: speed label and every device.
    void applyTempo();
    // The tempo slider moved to a position (kept within its range) and applied.
    void setTempoPosition(int microsPerQuarter);
    // A file set its time division: the label follows.
    void setTimeDivision(std::uint32_t ticksPerQuarter);
    void focusTempo();

    // The controls the settings keep (automatic stop, echo, the presentation's choices)
    // are views of the preferences: what the user changes is written there.
    void bindPreferences(core::Preferences& preferences);
    // The controls show the preferences (after they were loaded).
    void showStored();

    PresentationWindow& presentation() const { return *m_presentation; }
    MediaPlayback& media() const { return *m_media; }

signals:
    // The pointer's column changed, by the user or by play.
    void pointerChanged(int column);
    // Rewind: the canvas goes back to its left edge.
    void rewound();
    // Recording drew into the canvas here.
    void recorded(const QRect& area);
    // A take begins (the record button went down) and ends (the button came up, or play
    // stopped): the take is one undo step.
    void recordingStarted();
    void recordingEnded();
    // The user moved the tempo slider (not the score setting it).
    void tempoChosen();

private:
    void buildControls();
    void buildActions();
    void pointerScrolled(int column);
    void showPlaying(bool playing);
    void showDisplayedColumn(int column);
    void preparePresentation();
    void playVideo(const QString& path);
    // While recording: what arrived is stored and held notes drawn up to the column.
    void recordUpTo(int column);

    Player& m_player;
    const canvas::ScoreCanvas& m_canvas;
    midi::ChannelSetup& m_channels;
    PresentationWindow* m_presentation = nullptr;
    MediaPlayback* m_media = nullptr;

    QToolButton* m_playButton = nullptr;
    QToolButton* m_rewindButton = nullptr;
    QCheckBox* m_loopBox = nullptr;
    QCheckBox* m_autoStopBox = nullptr;
    QCheckBox* m_fullScreenBox = nullptr;
    QCheckBox* m_echoBox = nullptr;
    QToolButton* m_recordButton = nullptr;
    QAction* m_recordAction = nullptr;
    events::MidiRecorder* m_recorder = nullptr;
    midi::MidiPortBank* m_ports = nullptr;
    QScrollBar* m_positionBar = nullptr;
    QLineEdit* m_positionField = nullptr;
    QSlider* m_tempoSlider = nullptr;
    QLabel* m_tempoLabel = nullptr;
    QSlider* m_volumeSlider = nullptr;

    QAction* m_playAction = nullptr;
    QAction* m_stopAction = nullptr;
    QAction* m_rewindAction = nullptr;
    QAction* m_resetAction = nullptr;
    QAction* m_normalAction = nullptr;
    QAction* m_chordsAction = nullptr;
    QAction* m_pageFollowAction = nullptr;
    QAction* m_uniformFollowAction = nullptr;
    QActionGroup* m_zoomGroup = nullptr;
    QAction* m_clearPreviousAction = nullptr;
    QAction* m_centreLineAction = nullptr;
    core::Preferences* m_preferences = nullptr;
    std::uint8_t m_storedZoom = 3; // kept as read when it names no zoom item

    bool m_userPointerChange = true;
    bool m_followEnabled = true;
    bool m_showingTempo = false; // the score is setting the tempo slider
};

} // namespace lumisona::playback
