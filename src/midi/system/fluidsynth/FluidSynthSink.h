#pragma once

#include "midi/system/EventSink.h"
#include "midi/system/fluidsynth/FluidSynthDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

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
// Threading: sendAt, sendNow, sendLong, reset and setVolume may be called from any
// thread; they take a lock. render() runs on one thread (FluidSynth's audio thread or
// the offline owner) and holds the lock only while it hands due events to the synth.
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
    static MidiResult openLive(const FluidSynthOptions& options, std::shared_ptr<const StreamClock> clock,
                               std::shared_ptr<FluidSynthSink>& sink);

    void sendAt(std::uint32_t message, std::int64_t dueMicros) override;
    std::int64_t lookaheadMicros() const override { return LookaheadMicros; }
    bool sendNow(std::uint32_t message) override;
    bool sendLong(const QByteArray& bytes) override;
    void reset() override;
    bool setVolume(std::uint32_t leftRight) override;

    // Adds `frames` frames of sound to both buffers (zero them first).
    void render(int frames, float* left, float* right);
    std::int64_t renderedFrames() const { return m_renderedFrames.load(std::memory_order_acquire); }
    double sampleRate() const { return m_device->sampleRate(); }
    const FluidSynthDevice& device() const { return *m_device; }

private:
    struct PendingEvent {
        std::int64_t frame;
        std::uint64_t order; // keeps events of one frame in the order they came
        std::uint32_t message;
    };

    static bool laterThan(const PendingEvent& a, const PendingEvent& b);
    std::int64_t framesFor(std::int64_t micros) const;
    std::int64_t liveFrameFor(std::int64_t dueMicros);
    void applyDueEvents(std::int64_t position);
    bool applyMessage(std::uint32_t message);

    std::unique_ptr<FluidSynthDevice> m_device;
    fluid_synth_t* m_synth;
    const std::shared_ptr<const StreamClock> m_clock;
    const std::int64_t m_latencyFrames;
    const float m_baseGain;

    std::mutex m_mutex; // guards everything below and our calls into the synth
    std::vector<PendingEvent> m_pending; // a min-heap on (frame, order)
    std::uint64_t m_nextOrder = 0;
    bool m_anchored = false;
    std::int64_t m_anchorMicros = 0;
    std::int64_t m_anchorFrame = 0;

    std::atomic<std::int64_t> m_renderedFrames{0};
};
