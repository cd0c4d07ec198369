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

class TMidiStream;

// The process-wide table through which the input callback finds its component: 17 slots and
// a counter that starts at -1. A component takes the lowest free slot (with components made
// and destroyed in order that is the counter's next value) and clears its own slot when
// destroyed, so a slot never points at a destroyed component. An 18th component gets no
// slot: its instance index is -1, its output works, and Openin refuses with a message.
namespace ComponentTable {
constexpr int Slots = 17;
TMidiStream* at(int instanceIndex);
int counter();
} // namespace ComponentTable

// One MIDI output device played as a timed event stream fed through a ring of four event
// buffers, and independently one MIDI input device.
//
// Threading contract: everything runs on the user-interface thread, which owns the ring,
// except SMSG and SMSGW, which the echo of MIDI input calls from the input thread. Output
// notifications (OnMidiOutDone, OnMidiOutEvent, OnMidiOutOpen, OnMidiOutClose) arrive
// through the event loop of the user-interface thread, never inside a call of this class.
// Input notifications (OnMidiInData, OnMidiInError, OnMidiInOpen, OnMidiInClose) run on the
// input thread, straight from the callback; handlers must keep to work safe there.
class TMidiStream : public QObject {
    Q_OBJECT
public:
    static constexpr int BufferCount = 4;
    static constexpr int BufferEvents = 769;
    static constexpr int BufferBytes = BufferEvents * 12; // 9228
    static constexpr int HighWaterRoom = 128;
    static constexpr int LongMessageMax = 255;

    // The classic property record, {size, value}.
    struct PropertyBlock {
        std::uint32_t size = 8;
        std::uint32_t value = 0;
    };
    // What the classic buffer header carries; headers 0..3 describe the event buffers,
    // header 4 the long message.
    struct BufferHeader {
        const void* data = nullptr;
        std::uint32_t bufferLength = 0;
        std::uint32_t bytesRecorded = 0;
        std::uint32_t user = 0;
        std::uint32_t flags = 0;
    };
    static constexpr std::uint32_t StreamBufferFlag = 8;

    using NotifyEvent = std::function<void(TMidiStream* sender)>;
    using MidiInDataEvent = std::function<void(TMidiStream* sender, std::int32_t Timestamp, std::int32_t Midievent)>;

    TMidiStream(MidiSystem& system, QObject* owner);
    ~TMidiStream() override;

    void Open(std::uint8_t device);
    void Close();
    void Openin(std::uint8_t device);
    void Closein();

    bool SMSG(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    bool SMSGW(std::int32_t message);
    bool SLongMSG(const QByteArray& bytes);

    bool QueueMidiEvent(std::int32_t delta, std::int32_t event);
    void SwitchNext();
    void Send();
    std::int32_t Pos();
    void Restart();
    void Pause();
    void Stop();
    void Reset();

    void InStart();
    void InStop();
    void InReset();

    void Shut_up();
    void MidiErrorMsg(MidiResult code);
    void SetTimeDiv(std::uint32_t value);
    void SetTempo(std::uint32_t value);
    MidiResult SetVolume(std::uint32_t value);

    // Published events, in this order.
    NotifyEvent OnMidiOutDone;
    NotifyEvent OnMidiOutEvent;
    NotifyEvent OnMidiOutOpen;
    NotifyEvent OnMidiOutClose;
    MidiInDataEvent OnMidiInData;
    NotifyEvent OnMidiInError;
    NotifyEvent OnMidiInOpen;
    NotifyEvent OnMidiInClose;

    // Read access to the state, for the owner and for tests.
    int instanceIndex() const { return m_instanceIndex; }
    std::uint32_t outputDeviceId() const { return m_outputDeviceId; }
    std::uint32_t inputDeviceId() const { return m_inputDeviceId; }
    bool outputOpen() const { return m_outputOpen; }
    bool inputOpen() const { return m_inputOpen; }
    int count(int buffer) const { return m_count.at(static_cast<std::size_t>(buffer)); }
    bool isFree(int buffer) const { return m_free.at(static_cast<std::size_t>(buffer)); }
    const MidiStreamEvent& event(int buffer, int index) const;
    int sendIndex() const { return m_sendIndex; }
    int fillIndex() const { return m_fillIndex; }
    int doneIndex() const { return m_doneIndex; }
    bool canSend() const { return m_canSend; }
    bool canQueue() const { return m_canQueue; }
    bool full() const { return m_full; }
    MidiResult lastResult() const { return m_lastResult; }
    PropertyBlock timeDivisionBlock() const { return m_timeDivisionBlock; }
    PropertyBlock tempoBlock() const { return m_tempoBlock; }
    // The open stream itself, for resuming it with the ring left untouched; null when closed.
    MidiOutputStream* outputStream() const { return m_stream.get(); }

    // Where the system's input notifications for a component arrive (on the input thread).
    static void inputCallback(int instanceIndex, MidiInputNotification notification, std::uint32_t message,
                              std::uint32_t timestamp);

private:
    using EventBuffer = std::array<MidiStreamEvent, BufferEvents>;

    MidiResult store(MidiResult result);
    bool failed(MidiResult result); // stores and shows a failure
    void resetRing();
    void bufferDone();
    void attachStream();
    void fire(const NotifyEvent& handler);
    void post(const NotifyEvent TMidiStream::*handler);
    static int next(int index) { return (index + 1) % BufferCount; }

    MidiSystem& m_system;
    int m_instanceIndex = -1;
    std::uint32_t m_outputDeviceId = 0;
    std::uint32_t m_inputDeviceId = 0;
    std::atomic<bool> m_outputOpen{false};
    std::atomic<bool> m_inputOpen{false};
    std::unique_ptr<MidiOutputStream> m_stream;
    std::unique_ptr<MidiInputPort> m_input;
    mutable std::mutex m_sendMutex; // the input thread's echo against Open and Close
    PropertyBlock m_timeDivisionBlock;
    PropertyBlock m_tempoBlock;
    std::array<EventBuffer, BufferCount> m_buffers{};
    std::array<BufferHeader, BufferCount + 1> m_headers{};
    std::array<int, BufferCount> m_count{};
    std::array<bool, BufferCount> m_free{};
    int m_sendIndex = 0;
    int m_fillIndex = 0;
    int m_doneIndex = 0;
    bool m_canSend = false;
    bool m_canQueue = false;
    bool m_full = false;
    std::atomic<MidiResult> m_lastResult{midiresult::Ok};
};

unsigned OutDeviceCount(const MidiSystem& system);
unsigned InDeviceCount(const MidiSystem& system);
QString OutDeviceName(const MidiSystem& system, unsigned id);
QString InDeviceName(const MidiSystem& system, unsigned id);
