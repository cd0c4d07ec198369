#pragma once

#include <QByteArray>

#include <cstdint>

namespace lumisona::midi {

// Where a scheduled output stream delivers its messages: the built-in synthesizer or a
// system MIDI port. Implementations are thread-safe: the scheduler thread calls sendAt,
// any thread may call the immediate sends.
class EventSink {
public:
    virtual ~EventSink() = default;

    // A short message (status in the low byte) that is due at dueMicros on the stream
    // clock (see StreamClock). The scheduler calls this at most lookaheadMicros() before
    // the due time; a sink that cannot place events in the future sends at once.
    // The scheduler's thread (a real-time one): nothing may escape from here, and a sink
    // that can wait here for another thread says how long.
    virtual void sendAt(std::uint32_t message, std::int64_t dueMicros) noexcept = 0;
    // How early sendAt may be called. 0 for sinks that send at once.
    virtual std::int64_t lookaheadMicros() const { return 0; }

    virtual bool sendNow(std::uint32_t message) = 0;
    virtual bool sendLong(const QByteArray& bytes) = 0;
    // All notes off on every channel and controllers reset; events placed in the
    // future and not yet sounded are dropped.
    virtual void reset() = 0;
    virtual bool setVolume(std::uint32_t leftRight) = 0;
    // How long after its due time a message is heard: the sink's own scheduling delay and
    // the audio buffers behind it. 0 for sinks that hand messages straight on.
    virtual std::int64_t outputLatencyMicros() const { return 0; }
    // A stream that feeds the sink starts (true) or stops or pauses (false) playing; each
    // stream says each change once. A sink may rest only while none plays.
    virtual void setStreaming(bool playing) { static_cast<void>(playing); }
};

// The time base of scheduled streams, in microseconds. The real clock is monotonic;
// tests use a manual clock that they advance themselves.
class StreamClock {
public:
    virtual ~StreamClock() = default;
    virtual std::int64_t nowMicros() const = 0;
};

} // namespace lumisona::midi
