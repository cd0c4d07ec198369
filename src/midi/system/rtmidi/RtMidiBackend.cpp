#include "midi/system/rtmidi/RtMidiBackend.h"

#include "core/MidiVocabulary.h"
#include <RtMidi.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace lumisona::midi {

namespace {

const std::string ClientName = "Lumisona";
constexpr int ChannelCount = midi::Channels;

RtMidi::Api systemApi()
{
#ifdef Q_OS_LINUX
    // Left to itself RtMidi would also try JACK when ALSA has no ports, and JACK
    // complains on the terminal when no server runs.
    return RtMidi::LINUX_ALSA;
#else
    return RtMidi::UNSPECIFIED;
#endif
}

MidiResult resultFor(RtMidiError::Type type)
{
    switch (type) {
    case RtMidiError::INVALID_DEVICE:
    case RtMidiError::INVALID_PARAMETER:
    case RtMidiError::NO_DEVICES_FOUND:
        return midiresult::BadDeviceId;
    case RtMidiError::MEMORY_ERROR:
        return midiresult::NoMemory;
    case RtMidiError::DRIVER_ERROR:
        return midiresult::NoDriver;
    default:
        return midiresult::Error;
    }
}

void ignoreError(RtMidiError::Type, const std::string&, void*) {}

// Remembers the first error RtMidi reported while one call was under way.
class ErrorTrap {
public:
    template <typename Port>
    void install(Port& port)
    {
        port.setErrorCallback(&ErrorTrap::record, this);
    }
    void arm() { m_error = false; }
    bool failed() const { return m_error; }
    MidiResult result() const { return m_error ? resultFor(m_type) : midiresult::Ok; }

private:
    static void record(RtMidiError::Type type, const std::string&, void* data)
    {
        auto* trap = static_cast<ErrorTrap*>(data);
        if (!trap->m_error)
            trap->m_type = type;
        trap->m_error = true;
    }

    bool m_error = false;
    RtMidiError::Type m_type = RtMidiError::UNSPECIFIED;
};

class RtMidiOutputSink final : public EventSink {
public:
    explicit RtMidiOutputSink(std::unique_ptr<RtMidiOut> out) : m_out(std::move(out)) { m_trap.install(*m_out); }

    // A port plays what it gets when it gets it.
    void sendAt(std::uint32_t message, std::int64_t) override { sendNow(message); }

    bool sendNow(std::uint32_t message) override
    {
        const int length = midievent::shortMessageLength(message);
        if (length == 0)
            return false;
        const unsigned char bytes[3] = {static_cast<unsigned char>(message & 0xFF),
                                        static_cast<unsigned char>((message >> 8) & 0x7F),
                                        static_cast<unsigned char>((message >> 16) & 0x7F)};
        return send(bytes, std::size_t(length));
    }

    bool sendLong(const QByteArray& bytes) override
    {
        if (bytes.isEmpty())
            return false;
        return send(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
    }

    void reset() override
    {
        for (std::uint32_t channel = 0; channel < ChannelCount; ++channel) {
            sendNow(0xB0 + channel + (123u << 8));
            sendNow(0xB0 + channel + (121u << 8));
        }
    }

    // A port has no volume of its own.
    bool setVolume(std::uint32_t) override { return false; }

private:
    bool send(const unsigned char* bytes, std::size_t size)
    {
        std::lock_guard lock(m_mutex);
        m_trap.arm();
        m_out->sendMessage(bytes, size);
        return !m_trap.failed();
    }

    std::mutex m_mutex;
    ErrorTrap m_trap;
    std::unique_ptr<RtMidiOut> m_out;
};

class RtMidiInputPort final : public MidiInputPort {
public:
    RtMidiInputPort(std::unique_ptr<RtMidiIn> in, MidiInputCallback callback)
        : m_callback(std::move(callback)), m_in(std::move(in))
    {
        m_in->setErrorCallback(&RtMidiInputPort::onError, this);
        // System exclusive does not come through the short-message path.
        m_in->ignoreTypes(true, false, false);
        m_in->setCallback(&RtMidiInputPort::onMessage, this);
    }

    ~RtMidiInputPort() override
    {
        // Closing joins RtMidi's input thread, so no callback runs after this.
        m_in->closePort();
        m_callback(MidiInputNotification::Closed, 0, 0);
    }

    MidiResult start() override
    {
        m_startedAt.store(Clock::now().time_since_epoch().count());
        m_running.store(true);
        return midiresult::Ok;
    }

    MidiResult stop() override
    {
        m_running.store(false);
        return midiresult::Ok;
    }

    MidiResult reset() override { return stop(); }

private:
    using Clock = std::chrono::steady_clock;

    static void onMessage(double, std::vector<unsigned char>* message, void* data)
    {
        auto* port = static_cast<RtMidiInputPort*>(data);
        if (!port->m_running.load() || !message || message->empty() || message->size() > 3)
            return;
        std::uint32_t packed = 0;
        for (std::size_t i = 0; i < message->size(); ++i)
            packed |= std::uint32_t((*message)[i]) << (8 * i);
        port->m_callback(MidiInputNotification::Data, packed, port->millisSinceStart());
    }

    static void onError(RtMidiError::Type, const std::string&, void* data)
    {
        static_cast<RtMidiInputPort*>(data)->m_callback(MidiInputNotification::Error, 0, 0);
    }

    std::uint32_t millisSinceStart() const
    {
        const Clock::duration elapsed = Clock::now().time_since_epoch() - Clock::duration(m_startedAt.load());
        return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }

    MidiInputCallback m_callback;
    std::atomic<bool> m_running{false};
    std::atomic<Clock::rep> m_startedAt{0};
    std::unique_ptr<RtMidiIn> m_in;
};

template <typename Port>
std::unique_ptr<Port> createPort(MidiResult& result)
{
    // Constructors report through exceptions: the error callback can only be
    // installed on an object that exists.
    try {
        result = midiresult::Ok;
        return std::make_unique<Port>(systemApi(), ClientName);
    } catch (const RtMidiError& error) {
        result = resultFor(error.getType());
    } catch (const std::bad_alloc&) {
        result = midiresult::NoMemory;
    }
    return nullptr;
}

template <typename Port>
MidiResult openPort(Port& port, unsigned number)
{
    ErrorTrap trap;
    trap.install(port);
    if (number >= port.getPortCount())
        return midiresult::BadDeviceId;
    trap.arm();
    port.openPort(number, ClientName);
    port.setErrorCallback(&ignoreError, nullptr);
    return trap.result();
}

template <typename Port>
QString portName(Port* lister, unsigned number)
{
    if (!lister || number >= lister->getPortCount())
        return {};
    return QString::fromStdString(lister->getPortName(number));
}

} // namespace

RtMidiBackend::RtMidiBackend() = default;
RtMidiBackend::~RtMidiBackend() = default;

bool RtMidiBackend::sequencerAccessible()
{
#ifdef Q_OS_LINUX
    return ::access("/dev/snd/seq", R_OK | W_OK) == 0;
#else
    return true;
#endif
}

RtMidiOut* RtMidiBackend::outputLister() const
{
    inputLister();
    return m_outputLister.get();
}

RtMidiIn* RtMidiBackend::inputLister() const
{
    if (!m_listersTried) {
        m_listersTried = true;
        if (sequencerAccessible()) {
            MidiResult ignored;
            m_outputLister = createPort<RtMidiOut>(ignored);
            m_inputLister = createPort<RtMidiIn>(ignored);
            if (m_outputLister)
                m_outputLister->setErrorCallback(&ignoreError, nullptr);
            if (m_inputLister)
                m_inputLister->setErrorCallback(&ignoreError, nullptr);
        }
    }
    return m_inputLister.get();
}

unsigned RtMidiBackend::outputCount() const
{
    RtMidiOut* lister = outputLister();
    return lister ? lister->getPortCount() : 0;
}

QString RtMidiBackend::outputName(unsigned port) const { return portName(outputLister(), port); }

unsigned RtMidiBackend::inputCount() const
{
    RtMidiIn* lister = inputLister();
    return lister ? lister->getPortCount() : 0;
}

QString RtMidiBackend::inputName(unsigned port) const { return portName(inputLister(), port); }

MidiResult RtMidiBackend::openOutput(unsigned port, std::shared_ptr<EventSink>& sink)
{
    if (!sequencerAccessible())
        return midiresult::BadDeviceId;
    MidiResult result;
    std::unique_ptr<RtMidiOut> out = createPort<RtMidiOut>(result);
    if (!out)
        return result;
    if (result = openPort(*out, port); result != midiresult::Ok)
        return result;
    sink = std::make_shared<RtMidiOutputSink>(std::move(out));
    return midiresult::Ok;
}

MidiResult RtMidiBackend::openInput(unsigned port, MidiInputCallback callback, std::unique_ptr<MidiInputPort>& input)
{
    if (!sequencerAccessible())
        return midiresult::BadDeviceId;
    MidiResult result;
    std::unique_ptr<RtMidiIn> in = createPort<RtMidiIn>(result);
    if (!in)
        return result;
    if (result = openPort(*in, port); result != midiresult::Ok)
        return result;
    callback(MidiInputNotification::Opened, 0, 0);
    input = std::make_unique<RtMidiInputPort>(std::move(in), std::move(callback));
    return midiresult::Ok;
}

} // namespace lumisona::midi
