// MIDI through a JACK server (start one with the dummy driver at 48 kHz with periods of 256
// frames: jackd -d dummy -r 48000 -p 256): how far from their frames the notes of a played
// phrase reach another JACK client, and how long Lumisona's input takes to come back out of
// its output (the echo's path: input callback, then the output port). Both are read on the
// server's frame clock, by clients that note the frame of every message.

#include "midi/system/ScheduledStream.h"
#include "midi/system/platform/PlatformMidiSystem.h"
#include "midi/system/rtmidi/RtMidiBackend.h"

#include <QThread>

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

namespace lumisona::bench {

namespace {

using Clock = std::chrono::steady_clock;

// A JACK client with one MIDI port: as an input it notes the frame at which each note-on
// reaches it; as an output it plays a note-on at the start of its next period and notes that
// period's first frame.
class FrameClient {
public:
    FrameClient(const char* name, bool input, const char* connectTo = nullptr) : m_input(input)
    {
        m_client = jack_client_open(name, JackNoStartServer, nullptr);
        if (!m_client)
            return;
        m_port = jack_port_register(m_client, input ? "grabar" : "tocar", JACK_DEFAULT_MIDI_TYPE,
                                    input ? JackPortIsInput : JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &FrameClient::process, this);
        if (!m_port || jack_activate(m_client) != 0) {
            m_port = nullptr;
            return;
        }
        if (connectTo) {
            const int connected = input ? jack_connect(m_client, connectTo, jack_port_name(m_port))
                                        : jack_connect(m_client, jack_port_name(m_port), connectTo);
            if (connected != 0)
                m_port = nullptr;
        }
    }
    ~FrameClient()
    {
        if (!m_client)
            return;
        jack_deactivate(m_client);
        jack_client_close(m_client);
    }
    bool ready() const { return m_port != nullptr; }
    double framesPerMilli() const { return jack_get_sample_rate(m_client) / 1000.0; }
    jack_nframes_t periodFrames() const { return jack_get_buffer_size(m_client); }

    std::vector<jack_nframes_t> frames()
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_frames.clear();
    }
    void playNote() { m_play.store(true); }

private:
    static int process(jack_nframes_t count, void* arg)
    {
        auto* self = static_cast<FrameClient*>(arg);
        void* buffer = jack_port_get_buffer(self->m_port, count);
        const jack_nframes_t start = jack_last_frame_time(self->m_client);
        if (!self->m_input) {
            jack_midi_clear_buffer(buffer);
            if (self->m_play.exchange(false)) {
                const jack_midi_data_t note[3] = {0x90, 60, 100};
                jack_midi_event_write(buffer, 0, note, 3);
                std::lock_guard lock(self->m_mutex);
                self->m_frames.push_back(start);
            }
            return 0;
        }
        const jack_nframes_t events = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < events; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) == 0 && event.size == 3 && (event.buffer[0] & 0xF0) == 0x90) {
                std::lock_guard lock(self->m_mutex);
                self->m_frames.push_back(start + event.time);
            }
        }
        return 0;
    }

    bool m_input;
    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    std::atomic<bool> m_play{false};
    std::mutex m_mutex;
    std::vector<jack_nframes_t> m_frames;
};

void spread(benchmark::State& state, std::vector<double> values, const char* unit)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    state.counters[std::string("median_") + unit] = values[values.size() / 2];
    state.counters[std::string("worst_") + unit] = values.back();
}

int outputNamed(midi::MidiSystem& system, const QString& name)
{
    for (unsigned i = 0; i < system.outputDeviceCount(); ++i)
        if (system.outputDeviceName(i) == name)
            return int(i);
    return -1;
}

} // namespace

// Notes one column (20 ms) apart, played to another JACK client: the error, in frames, of
// each note's frame against its time, counted from the second note (the first is due the
// moment play starts, and goes out in the next period).
void BM_JackNoteTiming(benchmark::State& state)
{
    if (!midi::RtMidiBackend::jackRunning()) {
        state.SkipWithError("no JACK server (jackd -d dummy -r 48000 -p 256)");
        return;
    }
    FrameClient other("Medidor", true);
    midi::PlatformMidiSystem system;
    system.refreshDevices();
    const int device = outputNamed(system, QStringLiteral("JACK: Medidor:grabar"));
    std::unique_ptr<midi::MidiOutputStream> stream;
    if (!other.ready() || device < 0 || system.openOutput(unsigned(device), stream) != midi::MidiResult::Ok) {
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
        while (other.frames().size() < std::size_t(Notes) && Clock::now() < deadline)
            QThread::msleep(10);
        const std::vector<jack_nframes_t> frames = other.frames();
        if (frames.size() < std::size_t(Notes)) {
            state.SkipWithError(
                ("notes were lost: " + std::to_string(frames.size()) + " of " + std::to_string(Notes) + " arrived")
                    .c_str());
            return;
        }
        for (int i = 2; i < Notes; ++i) {
            const double apart = double(std::int32_t(frames[std::size_t(i)] - frames[1]));
            errors.push_back(std::abs(apart - (i - 1) * ColumnMillis * other.framesPerMilli()));
        }
        stream->shortMessage(0xB0 | 123u << 8);
    }
    spread(state, errors, "frames");
    state.counters["period_frames"] = other.periodFrames();
}
BENCHMARK(BM_JackNoteTiming)->Iterations(3)->Unit(benchmark::kMillisecond);

// A note played into Lumisona's own input and sent on by its input callback to its own
// output, as the echo does, until another client has it: from the frame it was played at to
// the frame it arrived at, in milliseconds.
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
    if (system.openOutput(system.outputDeviceCount() - 1, out) != midi::MidiResult::Ok) {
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
            in) != midi::MidiResult::Ok) {
        state.SkipWithError("Lumisona's input did not open");
        return;
    }
    in->start();
    FrameClient listener("Oyente", true, "Lumisona-salida:midi");
    FrameClient keyboard("Teclado", false, "Lumisona-entrada:midi");
    if (!listener.ready() || !keyboard.ready()) {
        state.SkipWithError("Lumisona's ports are not on the server");
        return;
    }
    std::vector<double> delays;
    for (auto _ : state) {
        listener.clear();
        keyboard.clear();
        keyboard.playNote();
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (listener.frames().empty() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (listener.frames().empty() || keyboard.frames().empty()) {
            state.SkipWithError("the echo never came");
            return;
        }
        delays.push_back(double(std::int32_t(listener.frames().front() - keyboard.frames().front())) /
                         listener.framesPerMilli());
        QThread::msleep(30);
    }
    spread(state, delays, "ms");
    state.counters["period_ms"] = listener.periodFrames() / listener.framesPerMilli();
}
BENCHMARK(BM_JackEchoThroughLumisona)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace lumisona::bench
