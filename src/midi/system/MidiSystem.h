#pragma once

#include "core/MidiVocabulary.h"
#include "core/Result.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace lumisona::midi {

// The program's view of the MIDI service: output devices opened as timed event streams,
// immediate short and long messages, and input devices that deliver time-stamped
// messages. The port component (MidiPort) is written against this and nothing else.
//
// Threading contract:
//  - MidiSystem and MidiOutputStream methods are called from the user-interface thread,
//    except shortMessage() and longMessage(), which are safe from any thread (MIDI echo
//    sends from the input thread).
//  - MidiOutputStream signals are emitted from the stream's scheduler thread and reach
//    receivers living on the user-interface thread through queued connections.
//  - The input callback runs on the backend's input thread; it must not block.

// Result codes. The numbers follow the classic multimedia codes so that stored or
// reported numbers keep one meaning (number() gives it).
enum class MidiResult : std::uint32_t {
    Ok = 0,
    Error = 1,         // unspecified error
    BadDeviceId = 2,   // device number out of range
    NotEnabled = 3,    // driver failed to enable
    Allocated = 4,     // device already in use
    InvalidHandle = 5, // stream or port not open
    NoDriver = 6,      // no driver / backend available
    NoMemory = 7,
    NotSupported = 8,
    BadErrorNumber = 9, // errorText() has no text for the code
    InvalidFlag = 10,
    InvalidParam = 11,
    Unprepared = 64, // buffer not queued
    StillPlaying = 65,
    NotReady = 67,
    NoSoundFont = 512,   // built-in synthesizer: no SoundFont found
    NoAudioOutput = 513, // built-in synthesizer: no audio driver works
};
constexpr std::uint32_t number(MidiResult result) { return static_cast<std::uint32_t>(result); }

// One event of a stream buffer, laid out like the classic stream event (12 bytes).
struct MidiStreamEvent {
    std::uint32_t delta = 0;    // ticks since the previous event of this stream
    std::uint32_t streamId = 0; // always 0
    std::uint32_t event = 0;    // bits 0-23 message, bits 24-31 type and flags
};
static_assert(sizeof(MidiStreamEvent) == 12);

namespace midievent {
constexpr std::uint32_t TypeShortMessage = 0x00;
constexpr std::uint32_t TypeNop = 0x02;
constexpr std::uint32_t CallbackFlag = 0x40000000u; // bit 30: notify when played
inline std::uint32_t type(std::uint32_t word) { return (word >> 24) & 0x3F; }
inline std::uint32_t message(std::uint32_t word) { return word & 0x00FFFFFFu; }
} // namespace midievent

class MidiOutputStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MidiOutputStream() override = default;

    virtual MidiResult setTimeDivision(std::uint32_t ticksPerQuarter) = 0;
    virtual MidiResult setTempo(std::uint32_t microsPerQuarter) = 0;
    // Copies the events; the buffer id comes back with bufferDone when it was played
    // or returned by stop(). Buffers play in the order they were queued.
    virtual MidiResult queueBuffer(int bufferId, const MidiStreamEvent* events, int count) = 0;
    // Starts a freshly opened or stopped stream from tick 0; resumes a paused one.
    virtual MidiResult restart() = 0;
    // Freezes the position; queued buffers stay queued.
    virtual MidiResult pause() = 0;
    // Returns every queued buffer (each with bufferDone, in order) and sets position to 0.
    virtual MidiResult stop() = 0;
    virtual MidiResult position(std::uint32_t& ticks) = 0;

    // Immediate messages, thread-safe. message: status in the low byte.
    virtual MidiResult shortMessage(std::uint32_t message) = 0;
    virtual MidiResult longMessage(const QByteArray& bytes) = 0;
    // All notes off on every channel, controllers reset.
    virtual MidiResult reset() = 0;
    virtual MidiResult setVolume(std::uint32_t leftRight) = 0;
    // How long after the stream position a message is heard (0 when unknown or none).
    virtual std::int64_t outputLatencyMicros() const { return 0; }

signals:
    void bufferDone(int bufferId);
    void flaggedEventReached();
};

// Input notifications, as the port component's input callback sees them. Data is a short
// message; LongData a whole system-exclusive message, F0 to F7, in the callback's bytes.
enum class MidiInputNotification { Opened, Closed, Data, Error, LongData };

// kind, message (status in the low byte), milliseconds since the input was started, and
// the bytes of a long message (empty otherwise; valid during the call only).
using MidiInputBytes = std::span<const std::uint8_t>;
using MidiInputCallback = std::function<void(MidiInputNotification, std::uint32_t, std::uint32_t, MidiInputBytes)>;

class MidiInputPort {
public:
    virtual ~MidiInputPort() = default;
    virtual MidiResult start() = 0;
    virtual MidiResult stop() = 0;
    virtual MidiResult reset() = 0;
};

class OfflineRenderer;
struct SynthesizerOptions;

class MidiSystem {
public:
    virtual ~MidiSystem() = default;

    // Lists the devices again (a port that came or went since); a device keeps its number
    // while it is there.
    virtual void refreshDevices() {}
    // Names that tell the devices apart from one run to the next (the settings keep them).
    virtual QString outputDeviceId(unsigned device) const { return outputDeviceName(device); }
    virtual QString inputDeviceId(unsigned device) const { return inputDeviceName(device); }
    struct RememberedDevice {
        QString id; // empty: nothing known of that number
        bool chosen = false;
    };
    // Before the devices are first listed: what devices 0, 1, ... were the last time, so that
    // each keeps its number when it is there again, wherever the system lists it now. A
    // chosen device that is gone keeps its number, named missing; another's number goes to
    // a port that is new.
    virtual void rememberDevices(const std::vector<RememberedDevice>& outputs,
                                 const std::vector<RememberedDevice>& inputs)
    {
        static_cast<void>(outputs);
        static_cast<void>(inputs);
    }
    virtual unsigned outputDeviceCount() const = 0;
    virtual QString outputDeviceName(unsigned device) const = 0;
    virtual unsigned inputDeviceCount() const = 0;
    virtual QString inputDeviceName(unsigned device) const = 0;

    virtual MidiResult openOutput(unsigned device, std::unique_ptr<MidiOutputStream>& stream) = 0;
    // The callback gets Opened before openInput returns successfully and Closed when
    // the port is destroyed.
    virtual MidiResult openInput(unsigned device, MidiInputCallback callback, std::unique_ptr<MidiInputPort>& port) = 0;

    // Text for a result code, or nothing when the code is unknown.
    virtual std::optional<QString> errorText(MidiResult code) const;

    // The loudness of a built-in synthesizer, now and when it opens next (0..1 and a
    // little beyond). A system without one has nothing to set.
    virtual void setSynthesizerGain(double gain) { static_cast<void>(gain); }
    // Where problems met outside any call are told (a SoundFont that failed to load in the
    // background, say). The handler may run on any thread, and must not call back.
    using ProblemHandler = std::function<void(const QString& title, const QString& text)>;
    virtual void setProblemHandler(ProblemHandler handler) { static_cast<void>(handler); }
    // The built-in synthesizer's SoundFont, now and for what opens next; empty: the one
    // found in the SoundFont folder. A file that is no SoundFont is refused with the reason
    // and changes nothing. A system without a synthesizer accepts any.
    virtual core::Result setSoundFont(const QString& path);
    // The built-in synthesizer rendering into a sound file (see OfflineRenderer). A system
    // without one makes none and says so in `error`.
    virtual std::shared_ptr<OfflineRenderer>
    createOfflineRenderer(const QString& path, const SynthesizerOptions& options, core::Result& failure);
};

// Spanish texts of the codes above; shared by every implementation.
std::optional<QString> standardMidiErrorText(MidiResult code);

} // namespace lumisona::midi
