#pragma once

#include "midi/system/EventSink.h"
#include "midi/system/MidiSystem.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace lumisona::midi {

// The timed stream engine shared by every real output: plays queued buffers of stream
// events at their tick under the current tempo and time division, counts the position and
// reports buffers played and flagged events reached.
//
// An event's tick is the previous event's tick plus its delta, counted from tick 0 at the
// restart of a fresh or stopped stream. The position is anchored (anchor tick, anchor time)
// and re-anchored on every tempo or time-division change, so later events follow the new
// values at once. It advances while the stream runs, with or without buffers queued; an
// event whose tick the position has already passed (a late buffer) is sent at once.
//
// Threading contract:
//  - The object lives on the user-interface thread; all MidiOutputStream methods are called
//    there, except shortMessage() and longMessage(), which are safe from any thread (they go
//    straight to the thread-safe sink; they take the stream's lock only when a send
//    observer is set). position() never takes the lock, so the window asking where play is
//    never holds up the scheduler thread.
//  - With the OwnThread driver a scheduler thread sleeps until the next event is due and
//    sends it. Notifications are never emitted on that thread: they are posted to the
//    object's thread and emitted there, so receivers on the user-interface thread run
//    between other events of its loop, as with window messages. stop() posts its buffer
//    returns the same way, so a receiver never runs inside stop().
//  - With the Manual driver there is no thread: runDue() sends what is due at the clock's
//    current time, on the calling thread. Tests use it with a clock they advance.
class ScheduledStream final : public MidiOutputStream {
    Q_OBJECT
public:
    enum class Driver { OwnThread, Manual };

    // Called for every message that leaves the stream, with the tick and the clock time at
    // which it sounds (the due time, or the moment of sending when that is later). Runs on
    // the sending thread under the stream's lock: it must not call back into the stream.
    // Set it before the stream is used.
    using SendObserver = std::function<void(const QByteArray& bytes, std::uint32_t ticks, std::int64_t micros)>;

    ScheduledStream(std::shared_ptr<EventSink> sink, std::shared_ptr<const StreamClock> clock, Driver driver,
                    QObject* parent = nullptr);
    ~ScheduledStream() override;

    MidiResult setTimeDivision(std::uint32_t ticksPerQuarter) override;
    MidiResult setTempo(std::uint32_t microsPerQuarter) override;
    MidiResult queueBuffer(int bufferId, const MidiStreamEvent* events, int count) override;
    MidiResult restart() override;
    MidiResult pause() override;
    MidiResult stop() override;
    MidiResult position(std::uint32_t& ticks) override;

    MidiResult shortMessage(std::uint32_t message) override;
    MidiResult longMessage(const QByteArray& bytes) override;
    MidiResult reset() override;
    MidiResult setVolume(std::uint32_t leftRight) override;
    std::int64_t outputLatencyMicros() const override { return m_sink->outputLatencyMicros(); }

    // Manual driver: sends every event due at the clock's current time and posts the
    // notifications. Harmless with the OwnThread driver (the thread does the same).
    void runDue();
    // When runDue() next has work, or nothing while the stream is not running or has
    // nothing queued. May lie in the past for a late event.
    std::optional<std::int64_t> nextDueMicros() const;

    void setSendObserver(SendObserver observer);

    // Until a caller sets them, the stream uses the Standard MIDI File defaults.
    static constexpr std::uint32_t DefaultTimeDivision = 96;
    static constexpr std::uint32_t DefaultTempo = 500000;

private:
    enum class State { Stopped, Running, Paused };
    struct QueuedBuffer {
        int id = 0;
        std::vector<MidiStreamEvent> events;
        std::size_t next = 0;
    };

    // The deterministic core: everything below runs with m_mutex held.
    std::int64_t effectiveNow(std::int64_t now) const;
    std::int64_t tickAt(std::int64_t micros) const;
    std::int64_t microsAt(std::int64_t tick) const;
    void reanchor(std::int64_t now, std::uint32_t timeDivision, std::uint32_t tempo);
    std::optional<std::int64_t> nextDueLocked() const;
    void dispatchDue(std::int64_t now);
    void dispatchEvent(const MidiStreamEvent& event, std::int64_t tick, std::int64_t due, std::int64_t now);
    void observeImmediate(const QByteArray& bytes);
    void returnAllBuffers();
    void dropEventsPlacedAhead(std::int64_t now);
    void postBufferDone(int bufferId);
    void postFlaggedEvent();
    void wake();

    // The OwnThread driver.
    void schedulerLoop();
    void spinUntil(std::int64_t due, std::uint64_t generation);

    std::shared_ptr<EventSink> m_sink;
    std::shared_ptr<const StreamClock> m_clock;
    std::int64_t m_lookahead = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wakeup;
    std::atomic<std::uint64_t> m_generation{0}; // bumped by every change the scheduler must see
    // Bumped by every stop: a flagged event reached before it is not told after it.
    std::atomic<std::uint64_t> m_stops{0};
    bool m_quit = false;

    State m_state = State::Stopped;
    std::uint32_t m_timeDivision = DefaultTimeDivision;
    std::uint32_t m_tempo = DefaultTempo;
    std::int64_t m_anchorTick = 0;
    std::int64_t m_anchorMicros = 0;
    std::int64_t m_pausedAt = 0;
    std::int64_t m_lastEventTick = 0;
    std::int64_t m_placedUntil = 0; // latest due time handed to the sink
    std::deque<QueuedBuffer> m_queue;
    SendObserver m_observer;

    // The values position() needs, written under the lock by the window's thread, read
    // without it (see publishPosition).
    struct PublishedPosition {
        struct Values {
            State state = State::Stopped;
            std::int64_t anchorTick = 0;
            std::int64_t anchorMicros = 0;
            std::int64_t pausedAt = 0;
            std::uint32_t timeDivision = DefaultTimeDivision;
            std::uint32_t tempo = DefaultTempo;
        };
        Values read() const;
        std::atomic<std::uint64_t> version{0};
        std::atomic<State> state{State::Stopped};
        std::atomic<std::int64_t> anchorTick{0};
        std::atomic<std::int64_t> anchorMicros{0};
        std::atomic<std::int64_t> pausedAt{0};
        std::atomic<std::uint32_t> timeDivision{DefaultTimeDivision};
        std::atomic<std::uint32_t> tempo{DefaultTempo};
    };
    void publishPosition();
    PublishedPosition m_published;

    std::thread m_thread;
};

// The monotonic clock of real streams; sinks that place events in the future read it too.
std::shared_ptr<const StreamClock> realtimeStreamClock();

// A stream on the real clock with its own scheduler thread.
std::unique_ptr<MidiOutputStream> makeRealtimeStream(std::shared_ptr<EventSink> sink);

} // namespace lumisona::midi
