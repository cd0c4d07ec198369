#pragma once

#include "core/MessageRing.h"
#include "core/SpscRing.h"
#include "midi/system/EventSink.h"
#include "midi/system/fluidsynth/FluidSynthDevice.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace lumisona::midi {

// The built-in synthesizer as an EventSink. Timed events wait in a queue that the
// render function drains between FluidSynth's 64-frame blocks, each at the block
// boundary nearest its time, so an event is off by at most half a block (0.73 ms at
// 44.1 kHz) instead of a whole audio period.
//
// Two time bases:
//  - offline (no clock): stream time is the synthesizer's own sample clock, which the
//    owner advances by calling render(); frame = time x sample rate, exactly;
//  - live (a clock): the audio thread renders ahead of the clock in bursts, so stream
//    time is mapped onto frames through an anchor set when the first event arrives,
//    with a fixed latency that absorbs the bursts; spacing between events is kept
//    exactly, and the anchor moves only when the audio clock has drifted away from the
//    stream clock by more than that latency.
//
// Threading contract:
//  - render() runs on one thread at a time: FluidSynth's audio thread when live, the
//    owner (a WavRenderer, a test) when offline. It is real-time safe as far as this class
//    goes: it takes none of our locks except with try-lock, never waits for another
//    thread and does not allocate. The events it applies still go through FluidSynth's
//    thread-safe API, whose own lock the immediate sends below hold for one call at a time.
//  - sendAt comes from the stream's scheduler thread (or whoever feeds an offline sink),
//    reset from the user-interface thread (a stream's reset, stop and destruction); any
//    thread may call them. They share a lock among themselves, so they may wait for each
//    other. sendAt never waits for the rendering thread except for the moment it takes to
//    swap a list (see below). reset waits, yielding, while the rendering thread hands the
//    events due at that point to the synth (never while it renders sound), so that no
//    event it drops can sound after its notes-off. Neither may be called from render()'s
//    thread while it renders (an apply observer, say).
//  - sendNow (user-interface, echo and loading threads), sendLong and setVolume: while an
//    audio thread renders (startAudio() to stopAudio()), they go to it through a lock-free
//    queue of their own (the senders share a lock among themselves, never with the audio
//    thread), and it applies them at its next step, after the events due there: FluidSynth
//    is then called from the audio thread alone. reset puts its notes-off in that queue and
//    waits for nothing. Without an audio thread (offline, or an output at rest) they act at
//    once on the calling thread, as reset does, and FluidSynth's thread-safe API orders them
//    against any rendering that is just starting or ending.
//
// Hand-over: sendAt puts each event, already turned into its frame, into a lock-free
// single-producer ring (the producers' lock makes them one producer); before every chunk
// the rendering thread moves what has arrived into a min-heap of its own. The heap's
// storage comes from the producers, which count the events not yet played and hand over
// a larger storage before the heap could fill, so the rendering thread never allocates.
// When the ring is full, nothing is lost and no producer waits for a render: events go to
// an overflow list behind a lock of its own, and keep going there until the rendering
// thread has taken the list. It takes it with a try-lock only; when that fails it renders
// a single block before it tries again, so each time it finds the lock held an event can
// come at most a block late. Ring and overflow both keep arrival order, so events of one
// frame still sound in the order they came. reset drops events by bumping a generation
// that every event carries.
class FluidSynthSink final : public EventSink {
public:
    static constexpr std::int64_t LookaheadMicros = 50'000;
    static constexpr std::int64_t LiveLatencyMicros = 25'000;
    static constexpr int BlockFrames = 64; // FluidSynth's fixed block size

    explicit FluidSynthSink(std::unique_ptr<FluidSynthDevice> device);
    FluidSynthSink(std::unique_ptr<FluidSynthDevice> device, std::shared_ptr<const StreamClock> clock,
                   std::int64_t latencyMicros = LiveLatencyMicros);
    ~FluidSynthSink() override;

    // The built-in synthesizer with its audio output running: Ok, NoSoundFont,
    // NoAudioOutput, NoMemory or Error.
    static MidiResult openLive(const SynthesizerOptions& options, std::shared_ptr<const StreamClock> clock,
                               std::shared_ptr<FluidSynthSink>& sink);

    void sendAt(std::uint32_t message, std::int64_t dueMicros) noexcept override;
    std::int64_t lookaheadMicros() const override { return LookaheadMicros; }
    bool sendNow(std::uint32_t message) override;
    bool sendLong(const QByteArray& bytes) override;
    void reset() override;
    bool setVolume(std::uint32_t leftRight) override;
    // The gain the volume scales (the loudness preference). Like setVolume, from the
    // thread that owns the sink.
    void setBaseGain(double gain);
    // The scheduling latency plus the audio driver's buffers.
    std::int64_t outputLatencyMicros() const override;

    // The audio output of a live sink: started by openLive(), stopped and started again
    // by its owner (an idle synthesizer lets the sound server rest). From the thread that
    // owns the sink, never from render().
    MidiResult startAudio();
    void stopAudio();
    bool audioRunning() const { return m_device->audioRunning(); }
    // Voices sounding now (a note's release included).
    int activeVoices() const;

    // Rendering thread (FluidSynth's audio thread when live): adds `frames` frames of sound
    // to both buffers (zero them first). Never waits, never allocates, never throws.
    void render(int frames, float* left, float* right) noexcept;
    // Events the rendering thread had no room for (never expected: the producers hand it
    // room before each event).
    std::uint64_t lostEvents() const { return m_lost.load(std::memory_order_relaxed); }
    std::int64_t renderedFrames() const { return m_renderedFrames.load(std::memory_order_acquire); }
    double sampleRate() const { return m_device->sampleRate(); }
    const FluidSynthDevice& device() const { return *m_device; }

    // Called on the rendering thread with every timed event as it goes to the synth and
    // the frame it goes at. For tests of the hand-over: set it before the first render();
    // it must not call back into the sink.
    using ApplyObserver = std::function<void(std::uint32_t message, std::int64_t frame)>;
    void setApplyObserver(ApplyObserver observer) { m_applyObserver = std::move(observer); }

    // How many events the ring holds before sendAt turns to the overflow list, and how
    // many the heap holds before it needs larger storage.
    static constexpr std::size_t RingCapacity = 1024;
    static constexpr std::size_t InitialHeapCapacity = 1024;

private:
    struct PendingEvent {
        std::int64_t frame;
        std::uint64_t order; // keeps events of one frame in the order they came
        std::uint32_t message;
    };
    struct HandedEvent {
        std::int64_t frame;
        std::uint64_t generation; // resets before it: one placed before the latest is dropped
        std::uint32_t message;
    };
    using Heap = std::vector<PendingEvent>;

    static bool laterThan(const PendingEvent& a, const PendingEvent& b);
    std::int64_t framesFor(std::int64_t micros) const;
    std::int64_t liveFrameFor(std::int64_t dueMicros);
    void handOver(const HandedEvent& event);
    void provideStorage();
    bool takeHandedEvents() noexcept;
    void take(const HandedEvent& event) noexcept;
    void dropPending() noexcept;
    void applyDueEvents(std::int64_t position) noexcept;
    bool applyMessage(std::uint32_t message);
    bool queueImmediate(std::span<const std::uint8_t> bytes);
    void applyImmediate() noexcept;
    void stopRendering();
    void applyGain();

    std::unique_ptr<FluidSynthDevice> m_device;
    fluid_synth_t* m_synth;
    const std::shared_ptr<const StreamClock> m_clock;
    const std::int64_t m_latencyFrames;
    float m_baseGain;
    float m_volumeLevel = 1.0f;

    // Producers' side, under m_sendMutex.
    std::mutex m_sendMutex;
    bool m_anchored = false;
    std::int64_t m_anchorMicros = 0;
    std::int64_t m_anchorFrame = 0;
    bool m_handedAny = false; // since the start or the last reset
    std::int64_t m_lastHandedDue = 0;
    std::int64_t m_lastHandedFrame = 0;
    std::uint64_t m_handedOver = 0;
    std::size_t m_storageCapacity = InitialHeapCapacity; // of the newest storage handed over
    std::vector<std::unique_ptr<Heap>> m_storages;       // all of them, kept until the end

    // Between the two sides.
    core::SpscRing<HandedEvent, RingCapacity> m_ring;
    std::mutex m_overflowMutex; // the rendering thread only ever try-locks it
    std::vector<HandedEvent> m_overflow;
    std::atomic<bool> m_overflowing{false}; // m_overflow has events: the ring must wait
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<bool> m_applying{false};
    std::atomic<Heap*> m_spareStorage{nullptr};
    std::atomic<std::uint64_t> m_played{0}; // events handed over that left the heap or were dropped

    // The rendering thread's side.
    Heap* m_pending; // a min-heap on (frame, order)
    std::vector<HandedEvent> m_overflowTaken;
    std::uint64_t m_nextOrder = 0;
    std::uint64_t m_seenGeneration = 0;
    std::uint64_t m_playedHere = 0;
    ApplyObserver m_applyObserver;

    std::atomic<std::int64_t> m_renderedFrames{0};
    std::atomic<std::uint64_t> m_lost{0};

    // What is sent at once while an audio thread renders (see the class comment).
    static constexpr std::size_t ImmediateBytes = std::size_t(1) << 16;
    using ImmediateRing = core::MessageRing<ImmediateBytes>;
    std::mutex m_immediateMutex; // among the senders, never taken by the audio thread
    std::atomic<bool> m_rendering{false};
    std::unique_ptr<ImmediateRing> m_immediate;
    std::unique_ptr<std::uint8_t[]> m_longScratch; // a system exclusive that wraps the ring's end
    std::atomic<float> m_wantedGain{1.0f};
    float m_appliedGain = 1.0f; // the rendering thread's
};

} // namespace lumisona::midi
