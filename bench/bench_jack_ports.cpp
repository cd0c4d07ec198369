// MIDI through a JACK server (scripts/test.sh starts one with the dummy driver at 48 kHz
// with periods of 256 frames): how far from their columns' times the notes of a played
// phrase reach another JACK client, and how long Lumisona's input takes to come back out
// of its output (the echo's path: input callback, then the output port).

#include "midi/system/ScheduledStream.h"
#include "midi/system/platform/PlatformMidiSystem.h"
#include "midi/system/rtmidi/RtMidiBackend.h"

#include <QThread>

#include <RtMidi.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

namespace lumisona::bench {

namespace {

using Clock = std::chrono::steady_clock;

// A JACK client that notes when each message reaches it.
class Arrivals {
public:
    Arrivals(const std::string& client, const std::string& from) : m_in(RtMidi::UNIX_JACK, client)
    {
        m_in.ignoreTypes(false, true, true);
        m_in.setCallback(&Arrivals::received, this);
        if (from.empty()) {
            m_in.openVirtualPort("grabar");
            return;
        }
        for (unsigned i = 0; i < m_in.getPortCount(); ++i)
            if (m_in.getPortName(i) == from)
                m_in.openPort(i, "grabar");
    }
    std::vector<Clock::time_point> times()
    {
        std::lock_guard lock(m_mutex);
        return m_times;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_times.clear();
    }

private:
    // Note-ons only: what else reaches the port (the silencing after a phrase) is not timed.
    static void received(double, std::vector<unsigned char>* message, void* data)
    {
        if (message->empty() || (message->front() & 0xF0) != 0x90)
            return;
        auto* self = static_cast<Arrivals*>(data);
        std::lock_guard lock(self->m_mutex);
        self->m_times.push_back(Clock::now());
    }
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_times;
    RtMidiIn m_in;
};

void spread(benchmark::State& state, std::vector<double> values)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    state.counters["median_ms"] = values[values.size() / 2];
    state.counters["worst_ms"] = values.back();
}

int outputNamed(midi::MidiSystem& system, const QString& name)
{
    for (unsigned i = 0; i < system.outputDeviceCount(); ++i)
        if (system.outputDeviceName(i) == name)
            return int(i);
    return -1;
}

} // namespace

// Notes one column (20 ms) apart, played to another JACK client: the error of each note's
// arrival against its column's time, counted from the first note.
void BM_JackNoteTiming(benchmark::State& state)
{
    if (!midi::RtMidiBackend::jackRunning()) {
        state.SkipWithError("no JACK server (jackd -d dummy -r 48000 -p 256)");
        return;
    }
    Arrivals other("Medidor", {});
    midi::PlatformMidiSystem system;
    system.refreshDevices();
    const int device = outputNamed(system, QStringLiteral("JACK: Medidor:grabar"));
    std::unique_ptr<midi::MidiOutputStream> stream;
    if (device < 0 || system.openOutput(unsigned(device), stream) != midi::midiresult::Ok) {
        state.SkipWithError("the JACK port did not open");
        return;
    }
    constexpr int Notes = 100;
    constexpr int ColumnMillis = 20;
    std::vector<midi::MidiStreamEvent> events;
    for (int i = 0; i < Notes; ++i)
        events.push_back(
            {i == 0 ? 0u : std::uint32_t(ColumnMillis), 0, 0x90 | std::uint32_t(48 + i % 40) << 8 | 90u << 16});
    stream->setTimeDivision(1000);
    stream->setTempo(1'000'000);
    std::vector<double> errors;
    for (auto _ : state) {
        other.clear();
        stream->stop();
        stream->queueBuffer(1, events.data(), int(events.size()));
        stream->restart();
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (other.times().size() < std::size_t(Notes) && Clock::now() < deadline)
            QThread::msleep(10);
        const std::vector<Clock::time_point> times = other.times();
        if (times.size() < std::size_t(Notes)) {
            state.SkipWithError(
                ("notes were lost: " + std::to_string(times.size()) + " of " + std::to_string(Notes) + " arrived")
                    .c_str());
            return;
        }
        for (int i = 1; i < Notes; ++i) {
            const double late = std::chrono::duration<double, std::milli>(times[std::size_t(i)] - times[0]).count() -
                                double(i * ColumnMillis);
            errors.push_back(std::abs(late));
        }
        stream->shortMessage(0xB0 | 123u << 8);
    }
    spread(state, errors);
}
BENCHMARK(BM_JackNoteTiming)->Iterations(3)->Unit(benchmark::kMillisecond);

// A note played into Lumisona's own input and sent on by its input callback to its own
// output, as the echo does, until another client has it.
void BM_JackEchoThroughLumisona(benchmark::State& state)
{
    if (!midi::RtMidiBackend::jackRunning()) {
        state.SkipWithError("no JACK server (jackd -d dummy -r 48000 -p 256)");
        return;
    }
    midi::PlatformMidiSystem system;
    system.refreshDevices();
    std::unique_ptr<midi::MidiOutputStream> out;
    std::unique_ptr<midi::MidiInputPort> in;
    if (system.openOutput(system.outputDeviceCount() - 1, out) != midi::midiresult::Ok) {
        state.SkipWithError("Lumisona's output did not open");
        return;
    }
    midi::MidiOutputStream* echo = out.get();
    if (system.openInput(
            system.inputDeviceCount() - 1,
            [echo](midi::MidiInputNotification kind, std::uint32_t message, std::uint32_t, midi::MidiInputBytes) {
                if (kind == midi::MidiInputNotification::Data)
                    echo->shortMessage(message);
            },
            in) != midi::midiresult::Ok) {
        state.SkipWithError("Lumisona's input did not open");
        return;
    }
    in->start();
    Arrivals listener("Oyente", "Lumisona-salida:midi");
    RtMidiOut keyboard(RtMidi::UNIX_JACK, "Teclado");
    for (unsigned i = 0; i < keyboard.getPortCount(); ++i)
        if (keyboard.getPortName(i) == "Lumisona-entrada:midi")
            keyboard.openPort(i, "tocar");
    if (!keyboard.isPortOpen()) {
        state.SkipWithError("Lumisona's input is not on the server");
        return;
    }
    const std::vector<unsigned char> note{0x90, 60, 100};
    std::vector<double> delays;
    for (auto _ : state) {
        listener.clear();
        const Clock::time_point sent = Clock::now();
        keyboard.sendMessage(&note);
        const auto deadline = sent + std::chrono::seconds(2);
        while (listener.times().empty() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (listener.times().empty()) {
            state.SkipWithError("the echo never came");
            return;
        }
        delays.push_back(std::chrono::duration<double, std::milli>(listener.times().front() - sent).count());
        QThread::msleep(30);
    }
    spread(state, delays);
}
BENCHMARK(BM_JackEchoThroughLumisona)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace lumisona::bench
