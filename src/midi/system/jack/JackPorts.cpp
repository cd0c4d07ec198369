#include "midi/system/jack/JackPorts.h"

#include "core/MessageRing.h"
#include "core/MidiVocabulary.h"
#include "core/ThreadRole.h"
#include "midi/system/ScheduledStream.h"
#include "midi/system/jack/CycleOrder.h"

#include <QLoggingCategory>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <mutex>

namespace lumisona::midi {
namespace jack {

namespace {

Q_LOGGING_CATEGORY(lcJack, "lumisona.ports.jack", QtCriticalMsg)

// Room for a few seconds of dense playing, or one large patch dump.
constexpr std::size_t RingBytes = std::size_t(1) << 16;

jack_client_t* openClient(const std::string& name)
{
    quietJack();
    jack_status_t status{};
    return jack_client_open(name.c_str(), JackNoStartServer, &status);
}

bool connected(int result) { return result == 0 || result == EEXIST; }

// JACK's clock less the stream clock, both in microseconds: read anew in every period, so
// the two clocks need not share an origin. A thread put aside between two readings would
// make the offset wrong by as long as it waited: of three tries, the one whose readings lie
// closest together counts.
std::int64_t clockOffset(const StreamClock& clock) noexcept
{
    std::int64_t offset = 0;
    std::int64_t closest = std::numeric_limits<std::int64_t>::max();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::int64_t before = clock.nowMicros();
        const auto jackNow = std::int64_t(jack_get_time());
        const std::int64_t after = clock.nowMicros();
        if (after - before < closest) {
            closest = after - before;
            offset = jackNow - (before + after) / 2;
        }
    }
    return offset;
}

} // namespace

void quietJack()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function([](const char* text) { qCDebug(lcJack, "jack: %s", text); });
        jack_set_info_function([](const char* text) { qCDebug(lcJack, "jack: %s", text); });
    });
}

bool serverRunning()
{
    jack_client_t* probe = openClient("Lumisona-sonda");
    if (!probe)
        return false;
    jack_client_close(probe);
    return true;
}

namespace {

Listing listWith(jack_client_t* client, const std::string& leaveOut)
{
    Listing listing;
    const auto side = [&](unsigned long flags, std::vector<std::string>& into) {
        const char** names = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
        if (!names)
            return;
        for (const char** name = names; *name; ++name)
            if (std::string_view(*name).rfind(leaveOut, 0) != 0)
                into.emplace_back(*name);
        jack_free(names);
    };
    side(JackPortIsInput, listing.playable);
    side(JackPortIsOutput, listing.recordable);
    return listing;
}

} // namespace

Listing listPorts(const std::string& leaveOut)
{
    jack_client_t* client = openClient("Lumisona-lista");
    if (!client)
        return {};
    Listing listing = listWith(client, leaveOut);
    jack_client_close(client);
    return listing;
}

Lister::Lister() = default;

Lister::~Lister()
{
    if (m_client)
        jack_client_close(static_cast<jack_client_t*>(m_client));
}

Listing Lister::list(const std::string& leaveOut)
{
    if (!m_client)
        m_client = openClient("Lumisona-lista");
    if (!m_client)
        return {};
    return listWith(static_cast<jack_client_t*>(m_client), leaveOut);
}

namespace {

// One of our clients with its one MIDI port, connected to (an output) or from (an input) a
// peer port. It stops processing before it closes: a state built on it calls close() first
// in its own destructor, before the members its process callback uses are gone.
struct ClientPort {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;

    ClientPort() = default;
    ClientPort(const ClientPort&) = delete;
    ClientPort& operator=(const ClientPort&) = delete;
    ~ClientPort() { close(); }

    void close() noexcept
    {
        if (!client)
            return;
        jack_deactivate(client); // no process callback runs after this
        jack_client_close(client);
        client = nullptr;
    }

    // NoDriver (no server), BadDeviceId (no such peer) or Error.
    MidiResult open(const std::string& name, const std::string& portName, bool output, const std::string& peer,
                    JackProcessCallback process, void* arg)
    {
        client = openClient(name);
        if (!client)
            return MidiResult::NoDriver;
        if (!peer.empty() && !jack_port_by_name(client, peer.c_str()))
            return MidiResult::BadDeviceId;
        port = jack_port_register(client, portName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                  output ? JackPortIsOutput : JackPortIsInput, 0);
        if (!port)
            return MidiResult::Error;
        jack_set_process_callback(client, process, arg);
        return MidiResult::Ok;
    }

    MidiResult activateAndConnect(bool output, const std::string& peer)
    {
        if (jack_activate(client) != 0)
            return MidiResult::Error;
        if (!peer.empty() && !connect(output, peer))
            return MidiResult::BadDeviceId;
        return MidiResult::Ok;
    }

    // Also when the peer's program started again.
    bool connect(bool output, const std::string& peer)
    {
        return connected(output ? jack_connect(client, jack_port_name(port), peer.c_str())
                                : jack_connect(client, peer.c_str(), jack_port_name(port)));
    }
};

} // namespace

// ---- Output -------------------------------------------------------------------------------

struct OutputSink::State : ClientPort {
    ~State() { close(); }

    struct Due {
        std::int64_t micros = 0;
        std::uint32_t generation = 0;
    };

    std::shared_ptr<const StreamClock> clock = realtimeStreamClock();
    std::atomic<jack_nframes_t> periodFrames{256};
    std::atomic<jack_nframes_t> sampleRate{48000};

    core::MessageRing<RingBytes, Due> scheduled; // the scheduler's thread to JACK's
    std::mutex immediateSenders;                 // among the immediate senders only
    core::MessageRing<RingBytes> immediate;      // immediate senders to JACK's thread
    // Bumped by every reset: what was handed over ahead before it is dropped.
    std::atomic<std::uint32_t> generation{0};
    std::atomic<std::uint64_t> lost{0};

    // JACK's thread: writes what is due in this period at its frame.
    static int process(jack_nframes_t frames, void* arg) noexcept
    {
        core::sayThreadRole(core::ThreadRole::PortOutput);
        auto* self = static_cast<State*>(arg);
        void* buffer = jack_port_get_buffer(self->port, frames);
        bufferTaken(buffer);
        self->fill(buffer, frames);
        bufferDone(buffer);
        return 0;
    }

    void fill(void* buffer, jack_nframes_t frames) noexcept
    {
        jack_midi_clear_buffer(buffer);
        jack_nframes_t written = 0; // JACK wants the events of a period in order of frame
        const auto write = [&](jack_nframes_t offset, const auto& message) {
            offset = std::clamp(offset, written, frames - 1);
            jack_midi_data_t* at = jack_midi_event_reserve(buffer, offset, message.size());
            if (!at)
                return false; // the period's buffer is full: it goes in the next one
            message.copyTo(at);
            written = offset;
            return true;
        };
        // Immediate messages at the start of the period.
        while (const auto message = immediate.peek()) {
            if (!write(0, *message))
                return;
            immediate.pop();
        }
        // Messages handed over ahead, each in the period that holds its time, at its frame;
        // one that came too late for its period goes at once.
        const std::uint32_t current = generation.load(std::memory_order_acquire);
        const jack_nframes_t periodStart = jack_last_frame_time(client);
        const std::int64_t offset = clockOffset(*clock);
        while (const auto message = scheduled.peek()) {
            if (message->stamp.generation != current) {
                scheduled.pop();
                continue;
            }
            const std::int64_t jackTime = std::max<std::int64_t>(0, message->stamp.micros + offset);
            const jack_nframes_t frame = jack_time_to_frames(client, jack_time_t(jackTime));
            const auto intoPeriod = std::int32_t(frame - periodStart);
            if (intoPeriod >= std::int32_t(frames))
                break; // a later period's
            if (!write(jack_nframes_t(std::max(0, intoPeriod)), *message))
                return;
            scheduled.pop();
        }
    }

    static int bufferSizeChanged(jack_nframes_t frames, void* arg) noexcept
    {
        static_cast<State*>(arg)->periodFrames.store(frames);
        return 0;
    }
};

MidiResult openOutput(const std::string& client, const std::string& port, const std::string& target,
                      std::shared_ptr<OutputSink>& sink)
{
    auto state = std::make_unique<OutputSink::State>();
    if (const MidiResult opened = state->open(client, port, true, target, &OutputSink::State::process, state.get());
        opened != MidiResult::Ok)
        return opened;
    state->periodFrames.store(jack_get_buffer_size(state->client));
    state->sampleRate.store(jack_get_sample_rate(state->client));
    jack_set_buffer_size_callback(state->client, &OutputSink::State::bufferSizeChanged, state.get());
    if (const MidiResult connected = state->activateAndConnect(true, target); connected != MidiResult::Ok)
        return connected;
    sink.reset(new OutputSink(std::move(state)));
    return MidiResult::Ok;
}

OutputSink::OutputSink(std::unique_ptr<State> state) : m_state(std::move(state)) {}

OutputSink::~OutputSink() = default;

void OutputSink::sendAt(std::uint32_t message, std::int64_t dueMicros) noexcept
{
    LUMISONA_EXPECT_THREAD(core::onThreadOf(core::ThreadRole::Scheduler));
    const midi::WireBytes wire = midi::wireBytes(message);
    if (wire.length == 0)
        return;
    const State::Due due{dueMicros, m_state->generation.load(std::memory_order_relaxed)};
    if (!m_state->scheduled.tryPush(due, wire.view()))
        m_state->lost.fetch_add(1, std::memory_order_relaxed);
}

std::int64_t OutputSink::lookaheadMicros() const
{
    // Written in the period that holds its time, a message must be there when that period is
    // processed, up to a period before its time; a second period and a little more leave room
    // for a scheduler that wakes late.
    const std::int64_t period = std::int64_t(m_state->periodFrames.load()) * 1'000'000 /
                                std::max<jack_nframes_t>(1, m_state->sampleRate.load());
    return 2 * period + 10'000;
}

bool OutputSink::sendNow(std::uint32_t message)
{
    const midi::WireBytes wire = midi::wireBytes(message);
    return wire.length > 0 && sendBytes(wire.view());
}

bool OutputSink::sendLong(const QByteArray& bytes)
{
    return sendBytes(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
}

bool OutputSink::sendBytes(std::span<const std::uint8_t> bytes)
{
    LUMISONA_EXPECT_THREAD(!core::onThreadOf(core::ThreadRole::Scheduler) || core::onWindowThread());
    if (bytes.empty())
        return false;
    std::lock_guard lock(m_state->immediateSenders);
    if (!m_state->immediate.tryPush(0, bytes))
        m_state->lost.fetch_add(1, std::memory_order_relaxed);
    // A port plays what reaches it; one whose program went away is found by the watch.
    return true;
}

void OutputSink::reset()
{
    m_state->generation.fetch_add(1, std::memory_order_release);
    for (std::uint32_t channel = 0; channel < std::uint32_t(midi::Channels); ++channel) {
        sendNow(midi::word(midi::status(midi::ControlChange, int(channel)), midi::cc::AllNotesOff, 0));
        sendNow(midi::word(midi::status(midi::ControlChange, int(channel)), midi::cc::ResetAllControllers, 0));
    }
}

bool OutputSink::reconnect(const std::string& target) { return m_state->connect(true, target); }

std::uint64_t OutputSink::lostMessages() const { return m_state->lost.load(std::memory_order_relaxed); }

// ---- Input --------------------------------------------------------------------------------

struct InputPort::State : ClientPort {
    ~State() { close(); }

    std::shared_ptr<const StreamClock> clock = realtimeStreamClock();
    MidiInputCallback callback;
    std::atomic<bool> running{false};
    std::atomic<std::int64_t> startedAt{0}; // stream clock, microseconds

    // JACK's thread: every message of the period, with the time of its frame.
    static int process(jack_nframes_t frames, void* arg) noexcept
    {
        core::sayThreadRole(core::ThreadRole::MidiInput);
        auto* self = static_cast<State*>(arg);
        void* buffer = jack_port_get_buffer(self->port, frames);
        bufferTaken(buffer);
        if (self->running.load(std::memory_order_acquire))
            self->read(buffer);
        bufferDone(buffer);
        return 0;
    }

    void read(void* buffer) noexcept
    {
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        if (count == 0)
            return;
        const jack_nframes_t periodStart = jack_last_frame_time(client);
        const std::int64_t offset = clockOffset(*clock);
        const std::int64_t started = startedAt.load(std::memory_order_relaxed);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0)
                continue;
            const std::int64_t at = std::int64_t(jack_frames_to_time(client, periodStart + event.time)) - offset;
            const auto millis = std::uint32_t(std::max<std::int64_t>(0, at - started) / 1000);
            const std::span<const std::uint8_t> bytes(event.buffer, event.size);
            if (bytes.front() == midi::SystemExclusive) {
                // Only a whole message is passed on.
                if (bytes.size() >= 2 && bytes.back() == midi::EndOfExclusive)
                    callback(MidiInputNotification::LongData, midi::SystemExclusive, millis, bytes);
                continue;
            }
            if (bytes.size() > 3)
                continue;
            callback(MidiInputNotification::Data, midi::packedWord(bytes), millis, {});
        }
    }
};

MidiResult openInput(const std::string& client, const std::string& port, const std::string& source,
                     MidiInputCallback callback, std::unique_ptr<InputPort>& input)
{
    auto state = std::make_unique<InputPort::State>();
    state->callback = std::move(callback);
    if (const MidiResult opened = state->open(client, port, false, source, &InputPort::State::process, state.get());
        opened != MidiResult::Ok)
        return opened;
    if (const MidiResult connected = state->activateAndConnect(false, source); connected != MidiResult::Ok)
        return connected;
    state->callback(MidiInputNotification::Opened, 0, 0, {});
    input.reset(new InputPort(std::move(state)));
    return MidiResult::Ok;
}

InputPort::InputPort(std::unique_ptr<State> state) : m_state(std::move(state)) {}

InputPort::~InputPort()
{
    const MidiInputCallback callback = m_state->callback;
    m_state.reset(); // deactivated and closed: no process callback runs any more
    callback(MidiInputNotification::Closed, 0, 0, {});
}

MidiResult InputPort::start()
{
    m_state->startedAt.store(m_state->clock->nowMicros(), std::memory_order_relaxed);
    m_state->running.store(true, std::memory_order_release);
    return MidiResult::Ok;
}

MidiResult InputPort::stop()
{
    m_state->running.store(false, std::memory_order_release);
    return MidiResult::Ok;
}

bool InputPort::reconnect(const std::string& source) { return m_state->connect(false, source); }

} // namespace jack
} // namespace lumisona::midi
