/*
 * Lists and opens MIDI ports on ALSA through RtMidi and on JACK through the jack:: helpers,
 * showing each as its system's prefix followed by the port's name; that shown name is the device
 * id. The lists are built lazily and kept until refresh. Outputs become EventSinks and inputs
 * MidiInputPorts. Each port opened to another program is handed to watch, and a thread started by
 * the constructor relists every WatchInterval: it marks a port gone the first time it is missing,
 * telling the user and an input's callback, and reopens an output or a JACK input when it is
 * listed again. An open port owns its gone flag and the watch holds it weakly, dropping the entry
 * once it expires; Lumisona's own ports, virtual ports or JACK clients on the last system present,
 * are never watched.
 */
#include "midi/system/rtmidi/RtMidiBackend.h"

#include "core/MidiVocabulary.h"
#include "core/ThreadRole.h"
#include "midi/system/jack/JackPorts.h"
#include <RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace lumisona::midi {

namespace {

// Every client of ours has a name that starts with this (JACK numbers clients of the same
// name), and is left out of the lists. Lumisona's own ports are clients of their own,
// named so that other programs find them: "Lumisona-salida:midi", "Lumisona-entrada:midi".
const std::string ClientName = "Lumisona";
// Both names start with ClientName, so portNames and jack::listPorts leave these clients out of
// the lists.
const std::string OwnOutputClient = "Lumisona-salida";
const std::string OwnInputClient = "Lumisona-entrada";
const std::string OwnPort = "midi";
constexpr int ChannelCount = midi::Channels;
// The watch's round: it waits this long between listings unless it is told to quit.
constexpr auto WatchInterval = std::chrono::milliseconds(500);

// Every api other than JACK is shown as ALSA, which holds because systemsPresent yields only those
// two. Ids are matched whole, so "JACK: x" never opens an ALSA port named x.
const char* prefixOf(int api) { return api == RtMidi::UNIX_JACK ? "JACK: " : "ALSA: "; }

QString shownName(const RtMidiBackend::Port& port)
{
    return QString::fromLatin1(prefixOf(port.api)) + QString::fromStdString(port.name);
}

bool compiled(RtMidi::Api api)
{
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

// Errors about the device or its number read as BadDeviceId; any type not listed here, warnings
// included, reads as Error.
MidiResult resultFor(RtMidiError::Type type)
{
    switch (type) {
    case RtMidiError::INVALID_DEVICE:
    case RtMidiError::INVALID_PARAMETER:
    case RtMidiError::NO_DEVICES_FOUND:
        return MidiResult::BadDeviceId;
    case RtMidiError::MEMORY_ERROR:
        return MidiResult::NoMemory;
    case RtMidiError::DRIVER_ERROR:
        return MidiResult::NoDriver;
    default:
        return MidiResult::Error;
    }
}

// Installed whenever no trap is in place, so errors reported outside a trapped call are dropped
// rather than left to RtMidi's own handling.
void ignoreError(RtMidiError::Type, const std::string&, void*) {}

// Remembers the first error RtMidi reported while one call was under way.
class ErrorTrap {
public:
    // The trap must outlive this installation. Local traps therefore put ignoreError back before
    // they end, and RtMidiOutputSink keeps its trap as a member.
    template <typename Port>
    void install(Port& port)
    {
        port.setErrorCallback(&ErrorTrap::record, this);
    }
    // Clears the flag only. The stored type is overwritten by the first report after this, so
    // result and failedHard speak of the call that follows.
    void arm() { m_error = false; }
    // A failure that is more than a warning (a full buffer is one: the port is still there).
    bool failedHard() const
    {
        // Only the first report's type counts: a warning followed by a driver error still reads as
        // a warning.
        return m_error && m_type != RtMidiError::WARNING && m_type != RtMidiError::DEBUG_WARNING;
    }
    MidiResult result() const { return m_error ? resultFor(m_type) : MidiResult::Ok; }

private:
    // Later reports while the flag is set keep the first type and only set the flag again.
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

QString goneText(const QString& shown)
{
    return QStringLiteral("El dispositivo MIDI %1 ya no está: el programa que lo ofrecía terminó o se desconectó. "
                          "Lumisona sigue con los demás dispositivos.")
        .arg(shown);
}

// Declared here because RtMidiOutputSink::reconnect uses it before its definition below.
template <typename Port>
MidiResult openNamed(Port& port, const std::string& name);

QString backText(const QString& shown)
{
    return QStringLiteral("El dispositivo MIDI %1 volvió a estar disponible: Lumisona lo usa de nuevo.").arg(shown);
}

// Sends straight to an RtMidi output. m_mutex keeps the sending threads and the watch's reconnect
// off the port at the same time, and m_gone, which the watch shares weakly, stops sends while the
// port is away.
class RtMidiOutputSink final : public EventSink {
public:
    RtMidiOutputSink(std::unique_ptr<RtMidiOut> out, std::shared_ptr<std::atomic<bool>> gone,
                     std::function<void()> tellGone)
        : m_gone(std::move(gone)), m_tellGone(std::move(tellGone)), m_out(std::move(out))
    {
        m_trap.install(*m_out);
    }

    // A port plays what it gets when it gets it.
    void sendAt(std::uint32_t message, std::int64_t) noexcept override { sendNow(message); }

    bool sendNow(std::uint32_t message) override
    {
        // A word that packs into no wire bytes is refused.
        const midi::WireBytes wire = midi::wireBytes(message);
        if (wire.length == 0)
            return false;
        return send(wire.bytes.data(), wire.length);
    }

    bool sendLong(const QByteArray& bytes) override
    {
        if (bytes.isEmpty())
            return false;
        return send(reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()));
    }

    // Sends controller 123 (All Notes Off) and then 121 (Reset All Controllers) on each channel as
    // control-change words: status in the low byte, controller in the next, value 0. For channel 2
    // the first word is 0xB2 + (123 << 8) = 0x7BB2.
    void reset() override
    {
        for (std::uint32_t channel = 0; channel < ChannelCount; ++channel) {
            sendNow(0xB0 + channel + (123u << 8));
            sendNow(0xB0 + channel + (121u << 8));
        }
    }

    // A port has no volume of its own.
    bool setVolume(std::uint32_t) override { return false; }

    // The watch's thread: the port is listed again after it went away (its program
    // started again). It is opened anew; what is sent goes to it again.
    bool reconnect(const std::string& name)
    {
        // Holding m_mutex keeps every send off the port while it is closed and reopened. openNamed
        // finds the name in the current listing, since the port may sit at another number now, and
        // leaves ignoreError installed, so the trap goes back before sends resume. On failure the
        // port stays closed and the flag stays set.
        std::lock_guard lock(m_mutex);
        m_out->closePort();
        if (openNamed(*m_out, name) != MidiResult::Ok)
            return false;
        m_trap.install(*m_out);
        m_gone->store(false);
        return true;
    }

private:
    // Returns true in every case: a full buffer, a lost message or a port gone are not reported to
    // the caller.
    bool send(const unsigned char* bytes, std::size_t size)
    {
        // A port that went away was told once; what is sent to it now goes nowhere.
        if (m_gone->load())
            return true;
        std::lock_guard lock(m_mutex);
        m_trap.arm();
        m_out->sendMessage(bytes, size);
        // A warning (a buffer that was full) loses that message, not the port; a port that
        // went away is also found by the watch, which tells it and plays to it again when
        // it comes back.
        if (!m_trap.failedHard())
            return true;
        // exchange lets only the first hard failure since the last reconnect tell. tellGone runs
        // on the sending thread with m_mutex held.
        if (!m_gone->exchange(true) && m_tellGone)
            m_tellGone();
        return true;
    }

    // Owned here and held weakly by the watch, so the watch entry lasts as long as this sink.
    std::shared_ptr<std::atomic<bool>> m_gone;
    std::function<void()> m_tellGone;
    std::mutex m_mutex;
    ErrorTrap m_trap;
    // Declared last, so it is destroyed first, while m_trap, its error callback's target, still
    // exists.
    std::unique_ptr<RtMidiOut> m_out;
};

class RtMidiInputPort final : public MidiInputPort {
public:
    RtMidiInputPort(std::unique_ptr<RtMidiIn> in, MidiInputCallback callback,
                    std::shared_ptr<std::atomic<bool>> gone = {})
        : m_gone(std::move(gone)), m_callback(std::move(callback)), m_in(std::move(in))
    {
        // The error callback goes in before the message callback.
        m_in->setErrorCallback(&RtMidiInputPort::onError, this);
        // System exclusive comes whole (RtMidi gathers its parts), as a long message.
        m_in->ignoreTypes(false, false, false);
        // Set last, after the error callback and the type filter; nothing passes on until start.
        m_in->setCallback(&RtMidiInputPort::onMessage, this);
    }

    ~RtMidiInputPort() override
    {
        // Closing joins RtMidi's input thread, so no callback runs after this.
        m_in->closePort();
        // Closed is told after closePort, so it comes after every message. It is told here whether
        // or not the watch has already told it for a source that vanished.
        m_callback(MidiInputNotification::Closed, 0, 0, {});
    }

    MidiResult start() override
    {
        // The start time is stored before running is set, so a callback that sees running also
        // sees this start. Timestamps count from the latest start.
        m_startedAt.store(Clock::now().time_since_epoch().count());
        m_running.store(true);
        return MidiResult::Ok;
    }

    MidiResult stop() override
    {
        m_running.store(false);
        return MidiResult::Ok;
    }

    MidiResult reset() override { return stop(); }

private:
    using Clock = std::chrono::steady_clock;

    // RtMidi's delta time is ignored. Each message is stamped with milliseconds since start; any
    // message that is not system exclusive and is longer than three bytes is dropped.
    static void onMessage(double, std::vector<unsigned char>* message, void* data)
    {
        // Names the calling thread's role as MidiInput on every message.
        core::sayThreadRole(core::ThreadRole::MidiInput);
        auto* port = static_cast<RtMidiInputPort*>(data);
        if (!port->m_running.load() || !message || message->empty())
            return;
        if (message->front() == midi::SystemExclusive) {
            // Only a whole message is passed on: one cut short by the system is dropped.
            if (message->size() >= 2 && message->back() == midi::EndOfExclusive)
                port->m_callback(MidiInputNotification::LongData, midi::SystemExclusive, port->millisSinceStart(),
                                 *message);
            return;
        }
        if (message->size() > 3)
            return;
        port->m_callback(MidiInputNotification::Data, midi::packedWord(*message), port->millisSinceStart(), {});
    }

    // Every report, warnings too, reaches the callback as an Error notification with no data.
    static void onError(RtMidiError::Type, const std::string&, void* data)
    {
        static_cast<RtMidiInputPort*>(data)->m_callback(MidiInputNotification::Error, 0, 0, {});
    }

    std::uint32_t millisSinceStart() const
    {
        // Both values are steady_clock ticks. The difference is cut to milliseconds and then to 32
        // bits, so it wraps 2^32 ms, about 49.7 days, after start.
        const Clock::duration elapsed = Clock::now().time_since_epoch() - Clock::duration(m_startedAt.load());
        return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }

    std::shared_ptr<std::atomic<bool>> m_gone; // watched while this port lives
    MidiInputCallback m_callback;
    std::atomic<bool> m_running{false};
    std::atomic<Clock::rep> m_startedAt{0};
    std::unique_ptr<RtMidiIn> m_in;
};

// result is set to Ok first and changed only on a throw, so a null return always comes with a
// failure result. `client` names the RtMidi client; its port is named separately when it is
// opened.
template <typename Port>
std::unique_ptr<Port> createPort(int api, MidiResult& result, const std::string& client = ClientName)
{
    // Constructors report through exceptions: the error callback can only be
    // installed on an object that exists.
    try {
        result = MidiResult::Ok;
        auto port = std::make_unique<Port>(RtMidi::Api(api), client);
        port->setErrorCallback(&ignoreError, nullptr);
        return port;
    } catch (const RtMidiError& error) {
        result = resultFor(error.getType());
    } catch (const std::bad_alloc&) {
        result = MidiResult::NoMemory;
    }
    return nullptr;
}

// The system's own listing of one side: every port but Lumisona's own.
template <typename Port>
std::vector<std::string> portNames(Port& lister)
{
    std::vector<std::string> names;
    const unsigned count = lister.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        std::string name = lister.getPortName(i);
        // rfind from 0 is a starts-with test: ports whose name begins with ClientName are left
        // out, Lumisona's own included, and so are empty names.
        if (!name.empty() && name.rfind(ClientName, 0) != 0)
            names.push_back(std::move(name));
    }
    return names;
}

// Opens the port of that name on `port`, wherever it is listed now.
template <typename Port>
MidiResult openNamed(Port& port, const std::string& name)
{
    ErrorTrap trap;
    trap.install(port);
    const unsigned count = port.getPortCount();
    unsigned number = count;
    // With duplicates the last port of that name is opened; when there is no match, number stays
    // at count.
    for (unsigned i = 0; i < count; ++i)
        if (port.getPortName(i) == name)
            number = i;
    if (number == count) {
        port.setErrorCallback(&ignoreError, nullptr);
        return MidiResult::BadDeviceId;
    }
    // Armed only now, so errors from counting and naming ports do not count against the open.
    trap.arm();
    // Our side of the connection is named ClientName.
    port.openPort(number, ClientName);
    // ignoreError goes back on both returns before the local trap ends.
    port.setErrorCallback(&ignoreError, nullptr);
    return trap.result();
}

// Opens a virtual port named `name` on the port's own client, for other programs to connect to.
// The result is the first error reported during the open.
template <typename Port>
MidiResult openOwn(Port& port, const std::string& name)
{
    ErrorTrap trap;
    trap.install(port);
    trap.arm();
    port.openVirtualPort(name);
    port.setErrorCallback(&ignoreError, nullptr);
    return trap.result();
}

// The systems present, in the order their ports are listed.
std::vector<int> systemsPresent()
{
    std::vector<int> apis;
    // ALSA is used only when it is compiled in and the sequencer device can be read and written.
    // JACK comes after it, so back() is JACK whenever the server runs.
    if (compiled(RtMidi::LINUX_ALSA) && RtMidiBackend::sequencerAccessible())
        apis.push_back(RtMidi::LINUX_ALSA);
    if (RtMidiBackend::jackRunning())
        apis.push_back(RtMidi::UNIX_JACK);
    return apis;
}

// The watch's way to a JACK input, to connect it again when its source comes back. Only
// the input's owner lets it go (and no callback runs after that): the watch holds the way,
// not the input, and finds it empty then.
struct JackInputWay {
    // Guards port, and is held across a reconnect.
    std::mutex mutex;
    jack::InputPort* port = nullptr;
};

class WatchedJackInput final : public MidiInputPort {
public:
    // The pointer is set before the way is handed to watch, so no lock is needed yet. Own inputs
    // pass a null way and flag and are never watched.
    WatchedJackInput(std::unique_ptr<jack::InputPort> port, std::shared_ptr<std::atomic<bool>> gone,
                     std::shared_ptr<JackInputWay> way)
        : m_gone(std::move(gone)), m_way(std::move(way)), m_port(std::move(port))
    {
        if (m_way)
            m_way->port = m_port.get();
    }
    ~WatchedJackInput() override
    {
        // Cleared under the way's mutex before the port is freed: a reconnect that holds the mutex
        // either finishes first or finds null.
        if (m_way) {
            std::lock_guard lock(m_way->mutex);
            m_way->port = nullptr;
        }
        // Freeing the port stops its client and tells Closed, before m_gone goes and, with it, the
        // watch entry.
        m_port.reset();
    }
    MidiResult start() override { return m_port->start(); }
    MidiResult stop() override { return m_port->stop(); }
    MidiResult reset() override { return m_port->reset(); }

private:
    std::shared_ptr<std::atomic<bool>> m_gone; // watched while this port lives
    std::shared_ptr<JackInputWay> m_way;
    std::unique_ptr<jack::InputPort> m_port;
};

} // namespace

const QString RtMidiBackend::OwnPortName = QStringLiteral("Puerto de Lumisona");

// The watch thread starts here and runs watchLoop until the destructor.
RtMidiBackend::RtMidiBackend() : m_watcher([this] { watchLoop(); }) {}

RtMidiBackend::~RtMidiBackend()
{
    {
        // m_quit is set under the watch mutex so the wait's predicate cannot miss it. The join
        // ensures watchLoop has ended before any member it uses goes.
        std::lock_guard lock(m_watchMutex);
        m_quit = true;
    }
    m_watchWake.notify_all();
    m_watcher.join();
}

void RtMidiBackend::setProblemHandler(MidiSystem::ProblemHandler handler)
{
    std::lock_guard lock(m_problemMutex);
    m_problems = std::move(handler);
}

// Runs the handler with m_problemMutex held. It is called from the watch thread and from any
// thread whose send finds an output gone.
void RtMidiBackend::tell(const QString& text)
{
    std::lock_guard lock(m_problemMutex);
    if (m_problems)
        m_problems(QStringLiteral("Lumisona"), text);
}

bool RtMidiBackend::sequencerAccessible()
{
#ifdef Q_OS_LINUX
    return ::access("/dev/snd/seq", R_OK | W_OK) == 0;
#else
    return true;
#endif
}

bool RtMidiBackend::jackRunning() { return jack::serverRunning(); }

void RtMidiBackend::refresh()
{
    // Each refresh asks the systems present anew, so a JACK server started since the last refresh
    // is picked up. ALSA is listed through short-lived RtMidi objects, and a failure to make one
    // leaves that side empty.
    m_listed = true;
    m_systems = systemsPresent();
    std::vector<Port> outputs;
    std::vector<Port> inputs;
    for (const int api : m_systems) {
        if (api == RtMidi::UNIX_JACK) {
            // JACK ports come from the jack helpers, leaving out every client whose name starts
            // with ClientName.
            jack::Listing listing = jack::listPorts(ClientName);
            for (std::string& name : listing.playable)
                outputs.push_back({api, std::move(name)});
            for (std::string& name : listing.recordable)
                inputs.push_back({api, std::move(name)});
            continue;
        }
        MidiResult ignored;
        if (const auto out = createPort<RtMidiOut>(api, ignored))
            for (std::string& name : portNames(*out))
                outputs.push_back({api, std::move(name)});
        if (const auto in = createPort<RtMidiIn>(api, ignored))
            for (std::string& name : portNames(*in))
                inputs.push_back({api, std::move(name)});
    }
    // The lists are replaced whole, so an index handed out earlier refers to the new lists
    // afterwards.
    m_outputs = std::move(outputs);
    m_inputs = std::move(inputs);
}

void RtMidiBackend::listIfNeeded() const
{
    if (!m_listed)
        const_cast<RtMidiBackend*>(this)->refresh();
}

unsigned RtMidiBackend::outputCount() const
{
    listIfNeeded();
    return unsigned(m_outputs.size());
}

QString RtMidiBackend::outputName(unsigned port) const
{
    listIfNeeded();
    // An index past the list gives an empty name.
    return port < m_outputs.size() ? shownName(m_outputs[port]) : QString();
}

unsigned RtMidiBackend::inputCount() const
{
    listIfNeeded();
    return unsigned(m_inputs.size());
}

QString RtMidiBackend::inputName(unsigned port) const
{
    listIfNeeded();
    return port < m_inputs.size() ? shownName(m_inputs[port]) : QString();
}

MidiResult RtMidiBackend::openOutput(unsigned port, std::shared_ptr<EventSink>& sink)
{
    listIfNeeded();
    if (port >= m_outputs.size())
        return MidiResult::BadDeviceId;
    // The port is reopened by name on a new RtMidi object, whose numbering need not match the
    // listing.
    const Port target = m_outputs[port];
    if (target.api == RtMidi::UNIX_JACK)
        return openJackOutput(target, sink);
    MidiResult result;
    std::unique_ptr<RtMidiOut> out = createPort<RtMidiOut>(target.api, result);
    if (!out)
        return result;
    if (result = openNamed(*out, target.name); result != MidiResult::Ok)
        return result;
    auto gone = std::make_shared<std::atomic<bool>>(false);
    const QString shown = shownName(target);
    // tellGone captures this and the shown name; it may run through tell on any sending thread.
    auto opened = std::make_shared<RtMidiOutputSink>(std::move(out), gone, [this, shown] { tell(goneText(shown)); });
    // A port whose program quits and starts again is played to again.
    std::function<bool()> reconnect = [weak = std::weak_ptr<RtMidiOutputSink>(opened), name = target.name] {
        // The reconnect holds the sink weakly, so a closed sink is not kept alive by its watch
        // entry, and it returns false once the sink has gone.
        const std::shared_ptr<RtMidiOutputSink> back = weak.lock();
        return back && back->reconnect(name);
    };
    sink = std::move(opened);
    // The watch holds gone weakly; its entry lasts while the sink holds the flag.
    watch(target, true, gone, {}, std::move(reconnect));
    return MidiResult::Ok;
}

MidiResult RtMidiBackend::openInput(unsigned port, MidiInputCallback callback, std::unique_ptr<MidiInputPort>& input)
{
    listIfNeeded();
    if (port >= m_inputs.size())
        return MidiResult::BadDeviceId;
    const Port source = m_inputs[port];
    if (source.api == RtMidi::UNIX_JACK)
        return openJackInput(source, std::move(callback), input);
    MidiResult result;
    std::unique_ptr<RtMidiIn> in = createPort<RtMidiIn>(source.api, result);
    if (!in)
        return result;
    if (result = openNamed(*in, source.name); result != MidiResult::Ok)
        return result;
    // Opened is told before the port object exists and before its message callback is set.
    callback(MidiInputNotification::Opened, 0, 0, {});
    auto gone = std::make_shared<std::atomic<bool>>(false);
    // A copy for the watch, which tells Closed through it when the source vanishes; the port keeps
    // the original.
    MidiInputCallback closed = callback;
    input = std::make_unique<RtMidiInputPort>(std::move(in), std::move(callback), gone);
    watch(source, false, gone, std::move(closed));
    return MidiResult::Ok;
}

// Matches the full shown name, prefix included; the first match is opened.
MidiResult RtMidiBackend::openOutputNamed(const QString& name, std::shared_ptr<EventSink>& sink)
{
    listIfNeeded();
    for (unsigned i = 0; i < m_outputs.size(); ++i)
        if (shownName(m_outputs[i]) == name)
            return openOutput(i, sink);
    return MidiResult::BadDeviceId;
}

MidiResult RtMidiBackend::openInputNamed(const QString& name, MidiInputCallback callback,
                                         std::unique_ptr<MidiInputPort>& input)
{
    listIfNeeded();
    for (unsigned i = 0; i < m_inputs.size(); ++i)
        if (shownName(m_inputs[i]) == name)
            return openInput(i, std::move(callback), input);
    return MidiResult::BadDeviceId;
}

bool RtMidiBackend::hasOwnPorts() const
{
    listIfNeeded();
    // Lumisona's own ports exist whenever any system is present.
    return !m_systems.empty();
}

MidiResult RtMidiBackend::openOwnOutput(std::shared_ptr<EventSink>& sink)
{
    listIfNeeded();
    const std::vector<int> apis = m_systems;
    if (apis.empty())
        return MidiResult::BadDeviceId;
    // The own JACK output is connected to nothing; other programs connect to it.
    if (apis.back() == RtMidi::UNIX_JACK) { // JACK if there
        std::shared_ptr<jack::OutputSink> own;
        const MidiResult result = jack::openOutput(OwnOutputClient, OwnPort, {}, own);
        sink = std::move(own);
        return result;
    }
    MidiResult result;
    std::unique_ptr<RtMidiOut> out = createPort<RtMidiOut>(apis.back(), result, OwnOutputClient);
    if (!out)
        return result;
    if (result = openOwn(*out, OwnPort); result != MidiResult::Ok)
        return result;
    // Not watched. With no tellGone, a hard send failure only sets the flag, and later sends go
    // nowhere.
    sink = std::make_shared<RtMidiOutputSink>(std::move(out), std::make_shared<std::atomic<bool>>(false), nullptr);
    return MidiResult::Ok;
}

MidiResult RtMidiBackend::openOwnInput(MidiInputCallback callback, std::unique_ptr<MidiInputPort>& input)
{
    listIfNeeded();
    const std::vector<int> apis = m_systems;
    if (apis.empty())
        return MidiResult::BadDeviceId;
    if (apis.back() == RtMidi::UNIX_JACK) {
        std::unique_ptr<jack::InputPort> own;
        if (const MidiResult result = jack::openInput(OwnInputClient, OwnPort, {}, std::move(callback), own);
            result != MidiResult::Ok)
            return result;
        // Wrapped with no flag and no way, so it is never watched; jack::openInput has already
        // told Opened.
        input = std::make_unique<WatchedJackInput>(std::move(own), nullptr, nullptr);
        return MidiResult::Ok;
    }
    MidiResult result;
    std::unique_ptr<RtMidiIn> in = createPort<RtMidiIn>(apis.back(), result, OwnInputClient);
    if (!in)
        return result;
    if (result = openOwn(*in, OwnPort); result != MidiResult::Ok)
        return result;
    callback(MidiInputNotification::Opened, 0, 0, {});
    input = std::make_unique<RtMidiInputPort>(std::move(in), std::move(callback));
    return MidiResult::Ok;
}

MidiResult RtMidiBackend::openJackOutput(const Port& target, std::shared_ptr<EventSink>& sink)
{
    std::shared_ptr<jack::OutputSink> opened;
    // A client named ClientName, which JACK numbers when the name is taken, with port OwnPort
    // connected to the target.
    if (const MidiResult result = jack::openOutput(ClientName, OwnPort, target.name, opened); result != MidiResult::Ok)
        return result;
    auto gone = std::make_shared<std::atomic<bool>>(false);
    // A port whose program quits and starts again is played to again.
    std::function<bool()> reconnect = [weak = std::weak_ptr<jack::OutputSink>(opened), name = target.name, gone] {
        // The JACK sink does not know the gone flag, so this clears it after a reconnect that
        // worked.
        const std::shared_ptr<jack::OutputSink> back = weak.lock();
        if (!back || !back->reconnect(name))
            return false;
        gone->store(false);
        return true;
    };
    sink = std::move(opened);
    watch(target, true, gone, {}, std::move(reconnect));
    return MidiResult::Ok;
}

MidiResult RtMidiBackend::openJackInput(const Port& source, MidiInputCallback callback,
                                        std::unique_ptr<MidiInputPort>& input)
{
    std::unique_ptr<jack::InputPort> opened;
    // Copied before the callback is moved into the port.
    MidiInputCallback closed = callback;
    if (const MidiResult result = jack::openInput(ClientName, OwnPort, source.name, std::move(callback), opened);
        result != MidiResult::Ok)
        return result;
    auto gone = std::make_shared<std::atomic<bool>>(false);
    auto way = std::make_shared<JackInputWay>();
    // A keyboard whose program quits and starts again is listened to again.
    std::function<bool()> reconnect = [weakWay = std::weak_ptr<JackInputWay>(way), name = source.name,
                                       weakGone = std::weak_ptr<std::atomic<bool>>(gone)] {
        // Both are held weakly: once the input is destroyed, its flag and way expire and this
        // returns false. The way's mutex is held across reconnect so the port cannot be freed
        // meanwhile.
        const std::shared_ptr<JackInputWay> back = weakWay.lock();
        const std::shared_ptr<std::atomic<bool>> flag = weakGone.lock();
        if (!back || !flag)
            return false;
        std::lock_guard lock(back->mutex);
        if (!back->port || !back->port->reconnect(name))
            return false;
        flag->store(false);
        return true;
    };
    input = std::make_unique<WatchedJackInput>(std::move(opened), gone, std::move(way));
    watch(source, false, gone, std::move(closed), std::move(reconnect));
    return MidiResult::Ok;
}

void RtMidiBackend::watch(const Port& port, bool output, const std::shared_ptr<std::atomic<bool>>& gone,
                          MidiInputCallback closed, std::function<bool()> reconnect)
{
    {
        std::lock_guard lock(m_watchMutex);
        // Appended under the lock; the loop copies the whole list each round.
        m_watched.push_back({port, output, gone, std::move(closed), std::move(reconnect)});
    }
    m_watchWake.notify_all();
}

// Every half second while ports are open: those no longer listed are told, once each.
// An input is let go when its port closes (its flag is the only owner): it is no longer
// watched then.
void RtMidiBackend::watchLoop()
{
    // ALSA listers are made per api on first need and kept across rounds; one JACK client lists
    // for every JACK entry.
    std::unique_ptr<RtMidiOut> outputs[RtMidi::NUM_APIS];
    std::unique_ptr<RtMidiIn> inputs[RtMidi::NUM_APIS];
    jack::Lister jackLister;
    std::unique_lock lock(m_watchMutex);
    while (!m_quit) {
        // The predicate checks only m_quit, so a notify from watch does not end the wait early;
        // each round starts when the interval runs out.
        m_watchWake.wait_for(lock, WatchInterval, [this] { return m_quit; });
        if (m_quit || m_watched.empty())
            continue;
        // Works on a copy with the lock released, so opens and watch calls are not held up by the
        // listing.
        std::vector<Watched> watched = m_watched;
        lock.unlock();
        std::vector<QString> goneNow;
        std::vector<QString> backNow;
        std::vector<MidiInputCallback> closedNow;
        for (Watched& w : watched) {
            const std::shared_ptr<std::atomic<bool>> flag = w.gone.lock();
            // Skips an entry whose owner has let the flag go, and one already gone that has no way
            // back.
            if (!flag || (flag->load() && !w.reconnect))
                continue;
            MidiResult ignored;
            std::vector<std::string> names;
            if (w.port.api == RtMidi::UNIX_JACK) {
                // JACK is listed once for each JACK entry in a round.
                jack::Listing listing = jackLister.list(ClientName);
                names = std::move(w.output ? listing.playable : listing.recordable);
            } else if (w.output) {
                auto& lister = outputs[w.port.api];
                if (!lister)
                    lister = createPort<RtMidiOut>(w.port.api, ignored);
                if (lister)
                    names = portNames(*lister);
            } else {
                auto& lister = inputs[w.port.api];
                if (!lister)
                    lister = createPort<RtMidiIn>(w.port.api, ignored);
                if (lister)
                    names = portNames(*lister);
            }
            const bool listed = std::find(names.begin(), names.end(), w.port.name) != names.end();
            // exchange makes the first round a port is missing the only one that tells; an entry
            // already gone and still unlisted does nothing.
            if (!listed && !flag->exchange(true)) {
                goneNow.push_back(shownName(w.port));
                if (w.closed)
                    closedNow.push_back(w.closed);
            } else if (listed && flag->load() && w.reconnect()) {
                // A listed entry marked gone is reported back only when its reconnect succeeds;
                // one that fails is tried again next round.
                backNow.push_back(shownName(w.port));
            }
        }
        // Callbacks and messages go out after the scan, with the lock released.
        for (const MidiInputCallback& closed : closedNow)
            closed(MidiInputNotification::Closed, 0, 0, {});
        for (const QString& name : goneNow)
            tell(goneText(name));
        for (const QString& name : backNow)
            tell(backText(name));
        lock.lock();
        // An output is watched while it lives, to be played to again when it comes back.
        std::erase_if(m_watched, [](const Watched& w) {
            // Entries whose flag has expired, or that are gone with no way back, such as ALSA
            // inputs, leave the watch.
            const auto flag = w.gone.lock();
            return !flag || (flag->load() && !w.reconnect);
        });
    }
}

} // namespace lumisona::midi
