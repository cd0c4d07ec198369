#pragma once

#include "core/ScoreTiming.h"
#include "playback/ColumnRenderer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::events {
class SpecialEventList;
} // namespace lumisona::events

namespace lumisona::midi {
class ChannelSetup;
class MidiPortBank;
} // namespace lumisona::midi

namespace lumisona::playback {

// Playing the canvas: the streams of the selected output devices pull the music. Play
// primes four buffers per stream and starts them together; each buffer that comes back
// is refilled with further columns (whole columns, a batch ended on every device at once)
// until a buffer passes its high-water mark or the canvas ends. A 50 ms timer follows the
// reference device's stream position on screen and decides when the user sees play end.
//
// One column is 720 ticks; with the default tempo (5000 us per quarter) and time division
// (120 ticks per quarter) it lasts 30 ms.
//
// Threading: user-interface thread only. Buffer returns arrive as queued signals, so a
// feeding pass never overlaps another one or the position step.
class Player : public QObject {
    Q_OBJECT
public:
    static constexpr int TicksPerColumn = core::layout::TicksPerColumn;
    static constexpr std::uint32_t DefaultTimeDivision = core::ScoreTiming::DefaultTimeDivision;
    static constexpr std::uint32_t DefaultTempo = core::ScoreTiming::DefaultTempo;
    static constexpr int PositionIntervalMs = 50;
    // Columns rendered between two looks at the position during a long feeding pass.
    static constexpr int ColumnsPerPositionStep = 32;

    // The timing is the score's: the tempo slider changes it through setTempo().
    Player(canvas::ScoreCanvas& canvas, midi::MidiPortBank& ports, midi::ChannelSetup& channels,
           events::SpecialEventList& events, core::ScoreTiming& timing, QObject* parent = nullptr);
    ~Player() override;

    enum class StartResult { Started, NoOutputDevice };
    // Play from the current column. Programs go out first when `sendPrograms`. The window
    // shows the warning when no output device is selected; nothing plays then.
    StartResult play(bool sendPrograms);
    // Stops play, silences every device and puts the current column back where play will
    // start; also when nothing plays.
    void stop();
    // Stops, and the next play starts at column 0.
    void rewind();
    bool playing() const { return m_playing; }

    // The feeding pass: renders columns into every selected stream while they can take
    // them. Runs on every buffer returned.
    void feed();
    // The position step: follows the stream, and ends, loops or grows at the end.
    void positionStep();

    // The pointer moved by the user (scroll bar, a canvas click): play starts there. While
    // playing, the sound goes on from there at once: what was queued for the old place is
    // dropped and the notes sounding there end.
    void movePointer(int column);
    int currentColumn() const { return m_currentColumn; }
    int startColumn() const { return m_startColumn; }
    int displayedColumn() const { return m_displayedColumn; }

    void setLoop(bool on) { m_loop = on; }
    bool loop() const { return m_loop; }
    // Off: the last used column becomes the canvas width (play runs to the end).
    void setAutoStop(bool on);
    bool autoStop() const { return m_autoStop; }
    int lastUsedColumn() const { return m_lastUsedColumn; }
    void computeLastUsedColumn();

    void setPolyphonyLimit(int limit);
    // The score's colour rules, which the canvas is played with (read at every feeding pass).
    void readColoursWith(const colour::ColourRules* rules) { m_colourRules = rules; }
    int polyphonyLimit() const { return m_renderer.polyphonyLimit(); }
    // The rows as if they had held this colour: the background colour command.
    void setRowColours(std::uint32_t colourValue);

    // Tempo in microseconds per quarter note (the tempo slider's position) and ticks per
    // quarter note: on every selected stream at once, also while playing.
    void setTempo(int microsPerQuarter);
    std::uint32_t tempo() const { return m_timing.tempo; }
    void setTimeDivision(std::uint32_t ticksPerQuarter) { m_timing.timeDivision = ticksPerQuarter; }
    std::uint32_t timeDivision() const { return m_timing.timeDivision; }
    // "Velocidad :100 bpm".
    static QString tempoText(int microsPerQuarter, std::uint32_t timeDivision);
    // Left and right volume 0..255 on the reference device.
    void setVolume(int position);
    // All notes off, General MIDI System On when not playing, every channel's pan, volume
    // and program to their defaults and sent again.
    void resetDevices();

    // The presentation shows: the position step reports columns played to it.
    void setPresenting(bool on) { m_presenting = on; }
    bool presenting() const { return m_presenting; }
    // MIDI echo: the inputs start again after a stop.
    void setEcho(bool on) { m_echo = on; }
    // Recording: at the end of the canvas it grows instead of stopping (the automatic stop
    // does not end a recording). When the window does not grow it (the user refused to go
    // past the size limit), play stops there; the question is asked once at a time.
    void setRecording(bool on) { m_recording = on; }
    bool recording() const { return m_recording; }

    // A video holds play: every selected stream is paused until resumeAfterMedia().
    bool heldByMedia() const { return m_heldByMedia; }
    void resumeAfterMedia();

    // The column the sound has reached, from the reference stream, allowing for the
    // output's latency.
    int playedColumn();

signals:
    void playingChanged(bool playing);
    // The position step moved the pointer (a timer change, not the user's).
    void displayedColumnChanged(int column);
    // Columns played since the last step, for the presentation.
    void columnsPlayed(int displayedColumn, int delta);
    // Play looped back to the start of the canvas from `loopEnd`, the first column that
    // does not sound (the sound went back by that many columns).
    void wrapped(int loopEnd);
    // A long feeding pass lets the window repaint.
    void repaintRequested();
    // Recording reached the end: the canvas should grow by this many columns.
    void growthRequested(int columns);
    // While playing, the user moved the pointer: the sound jumped by this many columns.
    void jumped(int columns);
    // After every stop, also when nothing played; wasPlaying tells which.
    void stopped(bool wasPlaying);
    // A special event with a file was reached: play it. A video holds play meanwhile.
    void soundRequested(const QString& path);
    void videoRequested(const QString& path);
    // A sound event is a couple of seconds ahead: its file can be opened now, so that it
    // starts at once when it is requested.
    void soundAhead(const QString& path);

private:
    class StreamOutput;
    struct PendingEvent {
        int column;
        std::uint32_t word;
    };

    void routeChannels();
    int endColumn() const;
    void startStreams();
    void silenceStreams();
    void continueFrom(int column);
    bool growForRecording();
    bool allSelectedCanQueue() const;
    bool anySelectedFull() const;
    void queueAt(int device, int column, std::uint32_t word);
    bool flushPending(int device);
    void queueSpecialEvents();
    void endBatch();
    void mediaEventReached();
    int firstEventFrom(int column) const;
    void followEventChanges();
    void announceSoundsAhead();

    canvas::ScoreCanvas& m_canvas;
    midi::MidiPortBank& m_ports;
    midi::ChannelSetup& m_channels;
    events::SpecialEventList& m_events;
    ColumnRenderer m_renderer;
    const colour::ColourRules* m_colourRules = nullptr;
    QTimer m_positionTimer;

    std::array<int, 16> m_referenceColumn{};
    // Events a full buffer could not take; they go first into the device's next buffer.
    std::array<std::vector<PendingEvent>, 8> m_pending;
    // The sound and video events handed to a stream, in order, with their files: each
    // flagged event a stream reaches is the first of them.
    struct QueuedMedia {
        bool video;
        QString path;
    };
    std::deque<QueuedMedia> m_mediaQueued;
    int m_currentColumn = 0;
    int m_startColumn = 0;
    int m_displayedColumn = 0;
    int m_lastPlayedColumn = 0;
    int m_lastUsedColumn = 0;
    int m_feedCursor = 0;
    int m_aheadCursor = 0;              // the next event soundAhead() may tell
    int m_announcedThrough = -1;        // the last column whose sounds soundAhead() has looked at
    std::uint64_t m_eventsRevision = 0; // the list's revision the cursors were placed at
    core::ScoreTiming& m_timing;
    bool m_playing = false;
    bool m_feeding = false;
    bool m_priming = false;
    bool m_loop = false;
    bool m_autoStop = false;
    bool m_presenting = false;
    bool m_echo = false;
    bool m_recording = false;
    bool m_heldByMedia = false;
    bool m_askingToGrow = false;
};

} // namespace lumisona::playback
