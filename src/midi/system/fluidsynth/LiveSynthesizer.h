#pragma once

#include "core/SpscRing.h"
#include "midi/system/EventSink.h"
#include "midi/system/MidiSystem.h"
#include "midi/system/SynthesizerOptions.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace lumisona::midi {

class FluidSynthSink;

// The built-in synthesizer as the program plays it, around a FluidSynthSink:
//  - its SoundFont loads on a thread of its own, so opening it never keeps a window
//    waiting; what is sent meanwhile waits and goes to the synthesizer, in order, once it
//    is ready (nothing is lost: a play that started meanwhile sounds that much later);
//  - another SoundFont loads beside the one in use, which plays on until the new one takes
//    over with the channels' programs, controllers and pitch wheel as they were; a file
//    that does not load is told and the one in use stays;
//  - the audio output is let go once no stream plays, nothing has been sent and no voice
//    has sounded for a while (SynthesizerOptions::idleReleaseMicros), and taken again by
//    the next message or the next stream that starts;
//  - the output is started and let go on that thread too, never by a sender: what is sent
//    while it starts (or is still being let go) waits, and goes to the synthesizer once the
//    output renders, timed events keeping their spacing (the play they belong to sounds
//    that much later, and outputLatencyMicros() says so), so nothing is lost or cut;
//  - when it goes, its output is let go on a thread of its own: a sound server can take
//    a second or two to let a stream go, and quitting does not wait for that.
//
// Threading: every method is safe from any thread; they share one lock, which the loading
// thread never holds while it loads, starts or lets go of the output. The problem handler
// runs on the loading thread without the lock: it must hand its text to the
// user-interface thread itself.
class LiveSynthesizer final : public EventSink {
public:
    using ProblemHandler = std::function<void(const QString& title, const QString& text)>;
    enum class State { Loading, Ready, Failed };

    LiveSynthesizer(SynthesizerOptions options, std::shared_ptr<const StreamClock> clock, ProblemHandler problems);
    ~LiveSynthesizer() override;
    LiveSynthesizer(const LiveSynthesizer&) = delete;
    LiveSynthesizer& operator=(const LiveSynthesizer&) = delete;

    State state() const;
    // Outputs of synthesizers that went, still being let go on their own threads. A program
    // that ends while there are some ends without tearing down what they still use.
    static int outputsBeingLetGo();
    // Loads this SoundFont (empty: the one found in the SoundFont folder) in the
    // background; the one in use plays until it is ready. A later call overtakes an
    // earlier one still loading.
    void switchSoundFont(const QString& path);
    // The SoundFont of the synthesizer in use; empty before the first one is ready.
    QString soundFontPath() const;
    void setBaseGain(double gain);
    // The output renders what is sent.
    bool audioRunning() const;
    // A synthesizer is ready and its output is let go (not merely being let go).
    bool audioReleased() const;
    // Until nothing is left to load, or the time is over; true when nothing is.
    bool waitUntilLoaded(std::chrono::milliseconds timeout) const;
    // The synthesizer in use (for tests: what it holds and sounds); empty before the first
    // one is ready.
    std::shared_ptr<FluidSynthSink> synthesizer() const;

    // The scheduler's thread: never waits for another thread. When another thread holds
    // the synthesizer's lock just then, the message is left in a lock-free backlog that the
    // next holder of the lock (the synthesizer's own thread, woken for it) hands on, in order.
    void sendAt(std::uint32_t message, std::int64_t dueMicros) noexcept override;
    // Timed messages that went through the backlog since the start (for tests).
    std::uint64_t backloggedSends() const { return m_backlogged.load(std::memory_order_relaxed); }
    std::int64_t lookaheadMicros() const override;
    bool sendNow(std::uint32_t message) override;
    bool sendLong(const QByteArray& bytes) override;
    void reset() override;
    bool setVolume(std::uint32_t leftRight) override;
    std::int64_t outputLatencyMicros() const override;
    void setStreaming(bool playing) override;

private:
    struct Waiting {
        enum class Kind { At, Now, Long } kind;
        std::uint32_t message;
        std::int64_t dueMicros; // At: when it is to sound; Now: when it came
        QByteArray bytes;
    };
    // What the channels were last told that a new synthesizer must be told again.
    struct ChannelMemory {
        std::array<std::array<std::int16_t, 120>, 16> controllers; // -1: never sent
        std::array<std::int16_t, 16> programs;
        std::array<std::int32_t, 16> pitchWheels;
        std::array<std::int16_t, 16> pressures;
        ChannelMemory();
        void remember(std::uint32_t message);
        void forgetAll();
        std::vector<std::uint32_t> messages() const;
    };

    // Where the audio output of the synthesizer in use is.
    enum class Output { Resting, Starting, Sounding, Stopping };

    void loadingLoop();
    void takeOver(std::shared_ptr<FluidSynthSink> fresh, std::unique_lock<std::mutex>& lock);
    // Under the lock, with a synthesizer: where a message goes. When the output is not
    // sounding it is asked for, and the message waits for it.
    enum class Route { Now, Wait, Nowhere };
    Route route();
    void startOutput(std::unique_lock<std::mutex>& lock);
    void sendWaiting(std::unique_lock<std::mutex>& lock);
    void noteActivity();
    void sendAtLocked(std::uint32_t message, std::int64_t dueMicros);
    void takeBacklog();
    void releaseWhenIdle(std::unique_lock<std::mutex>& lock);
    void tell(std::unique_lock<std::mutex>& lock, const QString& text);

    SynthesizerOptions m_options;
    const std::shared_ptr<const StreamClock> m_clock;
    const ProblemHandler m_problems;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    struct Backlogged {
        std::uint32_t message = 0;
        std::int64_t dueMicros = 0;
    };
    // The scheduler's thread to whoever holds the lock next (see sendAt).
    core::SpscRing<Backlogged, 1024> m_backlog;
    std::atomic<std::uint64_t> m_backlogged{0};
    std::shared_ptr<FluidSynthSink> m_sink;
    State m_state = State::Loading;
    std::optional<QString> m_wanted; // a SoundFont to load (empty string: the folder's)
    bool m_loading = false;
    std::atomic<bool> m_quit{false}; // also read while the output starts, without the lock
    std::vector<Waiting> m_waiting;
    ChannelMemory m_channels;
    double m_baseGain;
    std::optional<std::uint32_t> m_volume;
    int m_streaming = 0;
    std::int64_t m_delayMicros = 0;  // how much later than asked the present play sounds
    std::int64_t m_lastActivity = 0; // clock micros of the last message
    std::int64_t m_silentSince = -1; // clock micros since when no voice sounds
    bool m_audioProblemTold = false;
    Output m_output = Output::Resting;
    bool m_audioWanted = false;        // asked for while being let go: started again right after
    std::int64_t m_audioFailedAt = -1; // clock micros of the last failed start; -1: none since
    std::thread m_thread;
};

} // namespace lumisona::midi
