#pragma once

#include "core/MidiVocabulary.h"

#include "events/EchoRelay.h"
#include "events/InputQueue.h"

#include <QObject>
#include <QRect>

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::midi {
class MidiPortBank;
} // namespace lumisona::midi

namespace lumisona::events {

class SpecialEventList;

// What arrives from the MIDI inputs: echoed at once to the output device of its channel,
// and while recording drawn into the canvas (a held note is a line growing with the play
// position) or kept as a special event at the column where it arrived.
//
// Threads: receive() and receiveLong() run on the input threads. They read only atomics
// set by the user-interface thread and hand what is to be echoed and what is to be
// recorded over through queues that never wait: they never lock, never allocate and never
// send. The echo is sent by a thread of its own. Everything else, the canvas, the held
// notes and the special events, is done on the user-interface thread in step().
class MidiRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int Rows = 128;
    static constexpr int Channels = midi::Channels;

    MidiRecorder(canvas::ScoreCanvas& canvas, midi::MidiPortBank& ports, SpecialEventList& events,
                 QObject* parent = nullptr);

    // Input thread of `device` only: one short message, status in the low byte,
    // `timestamp` in milliseconds since the input was started.
    void receive(int device, std::uint32_t timestamp, std::uint32_t message) noexcept;
    // Input thread of `device` only: a whole system-exclusive message (a patch dump, a
    // universal message). It is not recorded; with echo on it goes unchanged to every
    // device the channels use, once each, as through a MIDI thru.
    void receiveLong(int device, std::span<const std::uint8_t> bytes) noexcept;
    // Any thread but the echo's: until what was received so far has been echoed.
    void waitForEcho() const { m_echoRelay.waitUntilSent(); }
    // Any thread: the input of `device` closed or went away. The notes it held end at the
    // column shown at the next step. Never waits.
    void inputClosed(int device) noexcept;

    // Set on the user-interface thread, read by the input threads.
    void setEcho(bool on);
    bool echo() const { return m_echo.load(std::memory_order_relaxed); }
    // "Usar información de Canal MIDI": off, every message takes the channel slider's channel.
    void setUseInputChannel(bool on) { m_useInputChannel.store(on, std::memory_order_relaxed); }
    void setChannel(int channel) { m_channel.store(channel & 0x0F, std::memory_order_relaxed); }
    // The output device 0..7 of each channel (-1 none): where its echo goes.
    void setChannelDevice(int channel, int device);

    // Recording, on the user-interface thread. `offset` is the canvas column of input time 0.
    void start(int offset);
    // Recording ends; held notes are let go (no line is drawn after this).
    void stop();
    bool recording() const { return m_recording.load(std::memory_order_relaxed); }
    int offset() const { return m_offset; }

    struct Timing {
        std::uint32_t tempo = 0;        // microseconds per quarter note
        std::uint32_t timeDivision = 0; // ticks per quarter note
    };
    // The saturation of drawn notes: the main window's saturation slider.
    void setSaturation(int saturation) { m_saturation = saturation; }
    // Each position step: what arrived is stored, and held notes are drawn up to the
    // displayed column. Returns the part of the canvas that changed.
    QRect step(int displayedColumn, const Timing& timing);
    // Play looped back to the left edge from `loopEnd`, the first column that does not
    // sound: what arrived is stored, held notes are drawn up to the loop's end and go on
    // from column 0, and input time goes on from there. Returns the part that changed.
    QRect wrap(int loopEnd, const Timing& timing);
    // The user moved the pointer while playing: input time goes on `columns` further along
    // the canvas (back when negative), held notes with it.
    void shift(int columns);
    // The canvas column of an input time.
    int column(std::uint32_t timestamp, const Timing& timing) const;

    // Messages lost because the user-interface thread did not take them in time.
    std::uint64_t lost() const { return m_queue.lost(); }
    // Messages not echoed because the echo's thread did not take them in time.
    std::uint64_t echoLost() const { return m_echoRelay.lost(); }

signals:
    // The special-event list refused an event (full); shown once until it has room again.
    void refused(const QString& text);
    // Special events were stored: the markers are to be drawn again.
    void eventsStored();

private:
    struct Held {
        std::uint8_t status = 0; // of the last note message for the row; 0 none
        int noteStart = 0;       // where the held note starts
        int lineStart = 0;       // drawn up to here
        int velocity = 0;        // as received, 1..127
        int device = -1;         // the input it came from
        int endedStart = 0;      // the row's last ended note, [endedStart, endedEnd); endedEnd -1: none
        int endedEnd = -1;
        std::uint32_t endedColour = 0;
    };
    void take(const InputQueue::Message& m, const Timing& timing, QRect& changed, bool& stored);
    // The held note of `row` ends at `column`, or a column after its start if that is later:
    // every press is drawn.
    void endNote(int row, int column, QRect& changed);
    void drawLine(int row, int from, int to, QRect& changed);
    std::uint32_t noteColour(const Held& h) const;
    // The echo's thread: one message received, sent where it goes.
    void echo(std::span<const std::uint8_t> message);
    // The echo's thread: `send` once to each output device the channels use.
    template <typename Send>
    void toEveryChannelDevice(Send&& send);

    canvas::ScoreCanvas& m_canvas;
    midi::MidiPortBank& m_ports;
    SpecialEventList& m_events;
    InputQueue m_queue;
    std::atomic<bool> m_echo{false};
    std::atomic<bool> m_useInputChannel{false};
    std::atomic<int> m_channel{0};
    std::atomic<bool> m_recording{false};
    std::array<std::atomic<int>, Channels> m_channelDevice;
    std::atomic<unsigned> m_closedInputs{0}; // a bit per device, set by inputClosed()
    int m_offset = 0;
    int m_saturation = 120;
    std::array<Held, Rows> m_held{};
    EchoRelay m_echoRelay; // last: its thread (started with the first echo) goes before what it sends with
};

} // namespace lumisona::events
