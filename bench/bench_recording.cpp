// MIDI input: how long a received message takes to leave again as echo (on the test
// system and on the built-in synthesizer), a flood of input while recording, and the
// special-event table of a full list.

#include "canvas/ScoreCanvas.h"
#include "events/MidiRecorder.h"
#include "events/SpecialEventList.h"
#include "events/view/EventListWindow.h"
#include "midi/MidiPortBank.h"
#include "midi/system/MidiSystemFactory.h"
#include "midi/system/test/TestMidiSystem.h"

#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace lumisona::bench {

namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t word(int status, int data1, int data2 = 0) { return std::uint32_t(status | data1 << 8 | data2 << 16); }

// A received note, from the input callback's call until its echo is handed to the echo's
// own thread (which sends it to the output port); and how many found no room there.
void echoBenchmark(benchmark::State& state, midi::MidiSystem& system)
{
    midi::MidiPortBank ports(system);
    ports.useDevice(midi::MidiPortBank::Side::Output, 0, true);
    if (!ports.isOpen(midi::MidiPortBank::Side::Output, 0)) {
        state.SkipWithError("output device 0 did not open (for the synthesizer: start a sound server)");
        return;
    }
    canvas::ScoreCanvas canvas;
    events::SpecialEventList events;
    events::MidiRecorder recorder(canvas, ports, events);
    for (int c = 0; c < 16; ++c)
        recorder.setChannelDevice(c, 0);
    recorder.setEcho(true);
    recorder.setUseInputChannel(true);
    std::uint32_t t = 0;
    std::vector<float> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        const auto start = Clock::now();
        recorder.receive(0, t, word(t % 2 ? 0x80 : 0x90, 60 + int(t % 24), 100));
        micros.push_back(std::chrono::duration<float, std::micro>(Clock::now() - start).count());
        ++t;
    }
    recorder.waitForEcho();
    state.counters["echo_lost"] = double(recorder.echoLost());
    // The slowest message of every thousand and the slowest of all.
    std::sort(micros.begin(), micros.end());
    state.counters["p999_us"] = micros.empty() ? 0.0 : micros[micros.size() * 999 / 1000];
    state.counters["worst_us"] = micros.empty() ? 0.0 : micros.back();
}

void BM_EchoOnTheTestSystem(benchmark::State& state)
{
    midi::TestMidiSystem system({QStringLiteral("Salida")}, {QStringLiteral("Entrada")});
    echoBenchmark(state, system);
}
BENCHMARK(BM_EchoOnTheTestSystem);

void BM_EchoOnTheBuiltInSynthesizer(benchmark::State& state)
{
    const std::unique_ptr<midi::MidiSystem> system = midi::createMidiSystem();
    echoBenchmark(state, *system);
}
BENCHMARK(BM_EchoOnTheBuiltInSynthesizer);

// 10000 messages a second from an input thread (held notes and controllers, on all
// channels) for state.range(0) seconds while recording; the window's position step runs
// every 50 ms as its timer would. Counters: messages lost, controllers kept and refused,
// the longest step and the resident memory growth after the first second.
void BM_RecordingFlood(benchmark::State& state)
{
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        midi::TestMidiSystem system({QStringLiteral("Salida")}, {QStringLiteral("Entrada")});
        midi::MidiPortBank ports(system);
        ports.useDevice(midi::MidiPortBank::Side::Output, 0, true);
        canvas::ScoreCanvas canvas(seconds * 34 + 200);
        events::SpecialEventList events;
        events::MidiRecorder recorder(canvas, ports, events);
        recorder.setUseInputChannel(true);
        int refusals = 0;
        QObject::connect(&recorder, &events::MidiRecorder::refused, [&refusals] { ++refusals; });
        recorder.start(0);
        const events::MidiRecorder::Timing timing{5000, 120}; // 30 ms a column
        std::atomic<bool> done{false};
        std::atomic<long> sent{0}, controllers{0};
        const auto begin = Clock::now();
        std::thread input([&] {
            long n = 0;
            for (int ms = 0; ms < seconds * 1000; ++ms) {
                std::this_thread::sleep_until(begin + std::chrono::milliseconds(ms));
                for (int i = 0; i < 10; ++i, ++n) {
                    const int channel = int(n % 16);
                    std::uint32_t m;
                    if (n % 2 == 0) {
                        m = word((n / 2) % 2 ? 0x80 | channel : 0x90 | channel, 36 + int(n / 32 % 60), 90);
                    } else {
                        m = word(0xB0 | channel, 1 + int(n % 100), int(n % 128));
                        ++controllers;
                    }
                    recorder.receive(0, std::uint32_t(ms), m);
                }
            }
            sent = n;
            done = true;
        });
        double longestStep = 0;
        long afterFirstSecond = 0;
        for (int step = 0; !done; ++step) {
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(50 * step));
            const int displayed = int(std::chrono::duration<double, std::milli>(Clock::now() - begin).count() / 30);
            const auto start = Clock::now();
            recorder.step(displayed, timing);
            longestStep =
                std::max(longestStep, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (step == 20)
                afterFirstSecond = bench::residentKilobytes();
        }
        input.join();
        recorder.step(seconds * 34, timing);
        state.counters["messages"] = double(sent.load());
        state.counters["lost"] = double(recorder.lost());
        state.counters["controllers"] = double(controllers.load());
        state.counters["kept_events"] = double(events.count());
        state.counters["refusals_told"] = double(refusals);
        state.counters["longest_step_ms"] = longestStep;
        state.counters["rss_growth_kB"] = double(bench::residentKilobytes() - afterFirstSecond);
    }
}
BENCHMARK(BM_RecordingFlood)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

// The table of a full list: made from the list, then a screenful of rows read at places
// all over it, as scrolling does.
void BM_FullEventListScroll(benchmark::State& state)
{
    events::SpecialEventList events;
    for (int i = 0; i < events::SpecialEventList::MaxEvents; ++i)
        events.insert(1, word(0xB0 | (i % 16), 7, i % 128), i, {}, true);
    events::EventListModel model(events);
    std::mt19937 random(7);
    for (auto _ : state) {
        model.rebuild();
        const int top = int(random() % std::uint32_t(events::SpecialEventList::MaxEvents - 40));
        for (int row = top; row < top + 40; ++row)
            for (int c = 0; c < events::EventListModel::ColumnCount; ++c)
                benchmark::DoNotOptimize(model.data(model.index(row, c), Qt::DisplayRole));
    }
}
BENCHMARK(BM_FullEventListScroll)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace lumisona::bench
