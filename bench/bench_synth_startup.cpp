// How long the built-in synthesizer takes to start: settings, synthesizer and SoundFont
// (what opening device 0 costs before any sound can come out), then the same with the
// audio driver running; and how fast the offline renderer turns events into sound.

#include "midi/system/ScheduledStream.h"
#include "midi/system/fluidsynth/FluidSynthDevice.h"
#include "midi/system/fluidsynth/FluidSynthSink.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace lumisona::bench {

namespace {

// Returns true when findSoundFont finds a file in the default options' SoundFont folder. Otherwise
// it marks the benchmark as skipped with an error and returns false, so each benchmark returns
// before its timing loop.
bool haveSoundFont(benchmark::State& state)
{
    if (!midi::findSoundFont(midi::SynthesizerOptions{}.soundFontFolder).isEmpty())
        return true;
    state.SkipWithError("no SoundFont installed (timgm6mb-soundfont)");
    return false;
}

void BM_SynthAndSoundFont(benchmark::State& state)
{
    if (!haveSoundFont(state))
        return;
    // Each iteration both opens the device and destroys it, because the unique_ptr goes out of
    // scope at the end of the loop body, so teardown is inside the timed span too.
    for (auto _ : state) {
        std::unique_ptr<midi::FluidSynthDevice> device;
        // A failed open ends the whole benchmark with an error rather than timing the failure.
        if (midi::FluidSynthDevice::open(midi::SynthesizerOptions{}, device) != midi::MidiResult::Ok) {
            state.SkipWithError("the synthesizer did not open");
            return;
        }
        benchmark::DoNotOptimize(device.get());
    }
}
BENCHMARK(BM_SynthAndSoundFont)->Unit(benchmark::kMillisecond);

void BM_SynthWithAudioDriver(benchmark::State& state)
{
    if (!haveSoundFont(state))
        return;
    // Same measurement with the live sink on the realtime clock, so starting the audio driver is
    // included, and its release at the end of each iteration is timed as well.
    for (auto _ : state) {
        std::shared_ptr<midi::FluidSynthSink> sink;
        const midi::MidiResult result =
            midi::FluidSynthSink::openLive(midi::SynthesizerOptions{}, midi::realtimeStreamClock(), sink);
        if (result != midi::MidiResult::Ok) {
            state.SkipWithError("no audio output (start a sound server, e.g. PulseAudio with a null sink)");
            return;
        }
        benchmark::DoNotOptimize(sink.get());
    }
}
BENCHMARK(BM_SynthWithAudioDriver)->Unit(benchmark::kMillisecond);

// One second of a busy column stream (16 notes every 10 ms) rendered offline.
void BM_RenderOneSecond(benchmark::State& state)
{
    if (!haveSoundFont(state))
        return;
    // range(0) is the sample rate from Arg(44100) or Arg(96000), and frames is one second at that
    // rate: 44100 or 96000 per channel.
    const double rate = double(state.range(0));
    midi::SynthesizerOptions options;
    options.sampleRate = rate;
    const auto frames = std::size_t(rate);
    std::vector<float> left(frames), right(frames);
    for (auto _ : state) {
        // Opening the device and scheduling the 3200 events are paused out of the measurement, so
        // only the render call is timed.
        state.PauseTiming();
        std::unique_ptr<midi::FluidSynthDevice> device;
        midi::FluidSynthDevice::open(options, device);
        midi::FluidSynthSink sink(std::move(device));
        for (std::uint32_t step = 0; step < 100; ++step) {
            for (std::uint32_t voice = 0; voice < 16; ++voice) {
                // Keys stay within 36 to 95. For example, step 1, voice 2 gives 36 + (7 + 6) % 60
                // = 49.
                const std::uint32_t key = 36 + (step * 7 + voice * 3) % 60;
                // The packed message has the status plus channel (voice) in the low byte, the key
                // next, and velocity 90 above it. The last note-on falls at 990 000 and its
                // note-off at 1 070 000, past the one second rendered.
                sink.sendAt(0x90 | voice | (key << 8) | (90u << 16), step * 10'000);
                sink.sendAt(0x80 | voice | (key << 8), step * 10'000 + 80'000);
            }
        }
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        state.ResumeTiming();
        sink.render(int(left.size()), left.data(), right.data());
        benchmark::DoNotOptimize(left.data());
    }
    // The iteration count as a rate is divided by the measured time. Since each iteration renders
    // one second of sound, the counter reads as seconds of sound per second spent.
    state.counters["realtime_factor"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderOneSecond)->Arg(44100)->Arg(96000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace lumisona::bench

BENCHMARK_MAIN();
