#pragma once

#include "midi/system/MidiSystem.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace lumisona::midi {

class MidiPort;

// At most 17 ports can take MIDI input at once, as the program always allowed: a port takes
// the lowest free input slot when made and gives it back when destroyed. An 18th port gets
// no slot: its instance index is -1, its output works, and openInput() refuses with a
// message. The input callback holds its port itself; the slots only count.
namespace PortInputSlots {
constexpr int Count = 17;
} // namespace PortInputSlots

// One MIDI output device played as a timed event stream fed through a ring of four event
// buffers, and independently one MIDI input device.
//
// Threading contract:
//  - Everything runs on the user-interface thread, which owns the ring, except
//    sendShort(), sendShortWord() and passOnLong(), which are safe from any thread but a
//    real-time one: the echo of MIDI input sends them from its own thread (the input
//    thread only hands the echo over, see EchoRelay).
//  - The output signals (bufferDone, flaggedEventReached, outputOpened, outputClosed)
//    are emitted on the user-interface thread through its event loop, never inside a call
//    of this class.
//  - The input callback runs on the input thread, straight from the system. It must not
//    block and must not touch widgets: whatever it has for the user-interface thread it
//    hands over (a queued call or a lock-free queue). Set it before openInput().
//  - failed() is emitted on the thread that met the failure; connect to it with an
//    automatic or queued connection, so a failure met on the input thread reaches the
//    user-interface thread as a queued call.
class MidiPort : public QObject {
    Q_OBJECT
public:
    static constexpr int BufferCount = 4;
    static constexpr int BufferEvents = 769;
    static constexpr int BufferBytes = BufferEvents * 12; // 9228
    static constexpr int HighWaterRoom = 128;
    static constexpr int LongMessageMax = 255;

    // Runs on the input thread: Opened (inside openInput), Data (timestamp in ms since
    // startInput, message with the status in the low byte), LongData (a system-exclusive
    // message in `bytes`, valid during the call), Error, Closed.
    using InputCallback = std::function<void(MidiPort& port, MidiInputNotification kind, std::int32_t timestamp,
                                             std::int32_t message, MidiInputBytes bytes)>;

    MidiPort(MidiSystem& system, QObject* owner);
    ~MidiPort() override;

    // Every call that reaches the system returns its result; a failure is also told
    // through failed() with the text for the user.
    MidiResult openOutput(std::uint8_t device);
    MidiResult closeOutput();
    MidiResult openInput(std::uint8_t device);
    void closeInput();
    void setInputCallback(InputCallback callback) { m_inputCallback = std::move(callback); }

    // Sends at once. False when the port is closed or the system refused. The window's
    // thread or the echo's; never throws.
    bool sendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;
    bool sendShortWord(std::int32_t message) noexcept;
    bool sendLong(const QByteArray& bytes);
    // The echo's thread (or the window's): a received system-exclusive message passed on
    // unchanged, of any length, as a MIDI thru passes a patch dump. Allocates nothing here;
    // never throws.
    bool passOnLong(MidiInputBytes bytes) noexcept;
    // All notes off on the sixteen channels, when the output is open.
    void allNotesOff();

    // The ring of four buffers. queueEvent refuses (false, nothing stored) when the fill
    // buffer is full or still with the system.
    bool queueEvent(std::int32_t delta, std::int32_t event);
    void switchToNextBuffer();
    void sendBuffer();
    std::int32_t position();
    void restart();
    void pause();
    void stop();
    void reset();

    void startInput();
    void stopInput();
    void resetInput();

    void setTimeDivision(std::uint32_t ticksPerQuarter);
    void setTempo(std::uint32_t microsPerQuarter);
    // The result only: a refused volume is not an error the user needs to see.
    MidiResult setVolume(std::uint32_t value);

    // How long after the stream position the sound is heard; 0 when closed.
    std::int64_t outputLatencyMicros() const { return m_stream ? m_stream->outputLatencyMicros() : 0; }

    // The text the user sees for a result code.
    QString errorText(MidiResult code) const;

    // Read access to the state, for the owner and for tests.
    int instanceIndex() const { return m_instanceIndex; }
    std::uint32_t outputDeviceId() const { return m_outputDeviceId; }
    std::uint32_t inputDeviceId() const { return m_inputDeviceId; }
    bool outputOpen() const { return m_outputOpen; }
    bool inputOpen() const { return m_inputOpen; }
    int count(int buffer) const { return m_count.at(static_cast<std::size_t>(buffer)); }
    bool isFree(int buffer) const { return m_free.at(static_cast<std::size_t>(buffer)); }
    const MidiStreamEvent& queuedEvent(int buffer, int index) const;
    int sendIndex() const { return m_sendIndex; }
    int fillIndex() const { return m_fillIndex; }
    int doneIndex() const { return m_doneIndex; }
    bool canSend() const { return m_canSend; }
    bool canQueue() const { return m_canQueue; }
    bool full() const { return m_full; }
    MidiResult lastResult() const { return m_lastResult; }
    // The tempo last given to the open stream (0 before any).
    std::uint32_t tempo() const { return m_tempo; }
    // The open stream itself, for resuming it with the ring left untouched; null when closed.
    MidiOutputStream* outputStream() const { return m_stream.get(); }

    // Where the system's input notifications for a port arrive (on the input thread).
    void deliverInput(MidiInputNotification notification, std::uint32_t message, std::uint32_t timestamp,
                      MidiInputBytes bytes = {});

signals:
    void bufferDone();
    void flaggedEventReached();
    void outputOpened();
    void outputClosed();
    // A call failed; title and text are what the user is told.
    void failed(const QString& title, const QString& text);

private:
    using EventBuffer = std::array<MidiStreamEvent, BufferEvents>;

    MidiResult store(MidiResult result);
    // Any thread: a long message to the open stream, under the send lock.
    MidiResult sendLongNow(const QByteArray& bytes);
    MidiResult check(MidiResult result); // stores, and tells a failure
    void tell(const QString& title, const QString& text);
    void rewindRing();
    void resetRing(bool readyToSend);
    void returnBuffer();
    void attachStream();
    static int next(int index) { return (index + 1) % BufferCount; }

    MidiSystem& m_system;
    int m_instanceIndex = -1;
    std::uint32_t m_outputDeviceId = 0;
    std::uint32_t m_inputDeviceId = 0;
    std::atomic<bool> m_outputOpen{false};
    std::atomic<bool> m_inputOpen{false};
    std::unique_ptr<MidiOutputStream> m_stream;
    std::unique_ptr<MidiInputPort> m_input;
    InputCallback m_inputCallback;
    mutable std::mutex m_sendMutex; // the input thread's echo against opening and closing
    std::uint32_t m_tempo = 0;
    std::array<EventBuffer, BufferCount> m_buffers{};
    std::array<int, BufferCount> m_count{};
    std::array<bool, BufferCount> m_free{};
    int m_sendIndex = 0;
    int m_fillIndex = 0;
    int m_doneIndex = 0;
    // Buffers handed to the stream and not yet back; a stop makes their returns stale.
    int m_inFlight = 0;
    int m_staleReturns = 0;
    bool m_canSend = false;
    bool m_canQueue = false;
    bool m_full = false;
    std::atomic<MidiResult> m_lastResult{MidiResult::Ok};
};

} // namespace lumisona::midi
