#include "midi/system/test/TestMidiSystem.h"

#include "midi/system/SoundFonts.h"

#include "midi/system/EventSink.h"
#include "midi/system/ScheduledStream.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace lumisona::midi {

namespace {

using Operation = TestMidiSystem::Operation;

// Time moves only when set() is called; the atomic lets the engine and the test read and write it
// without a data race.
class ManualClock final : public StreamClock {
public:
    std::int64_t nowMicros() const override { return m_now.load(); }
    void set(std::int64_t micros) { m_now.store(micros); }

private:
    std::atomic<std::int64_t> m_now{0};
};

// The engine sends into this; what it sends is recorded through the stream's observer.
class SilentSink final : public EventSink {
public:
    // Every send reports success, so the engine treats each event as delivered and never takes a
    // failure path because of the sink.
    void sendAt(std::uint32_t, std::int64_t) noexcept override {}
    bool sendNow(std::uint32_t) override { return true; }
    bool sendLong(const QByteArray&) override { return true; }
    void reset() override {}
    bool setVolume(std::uint32_t) override { return true; }
};

} // namespace

// Everything the system, its streams and its ports share; each field is read or written only under
// mutex.
struct TestMidiSystem::State {
    struct Input {
        MidiInputCallback callback;
        bool started = false;
    };

    mutable std::mutex mutex;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QStringList outputNames;
    QStringList inputNames;
    // Queued codes per operation, used one per call and in the order they were queued, before
    // failAlways is consulted.
    std::map<Operation, std::deque<MidiResult>> failNext;
    std::map<Operation, MidiResult> failAlways;
    // Keyed by device index; filled by each output's send observer and kept after the stream
    // closes until clearMessages().
    std::map<unsigned, QList<Message>> messages;
    std::map<unsigned, int> resets;
    std::map<unsigned, std::uint32_t> volumes;
    // QPointer reads as null once the engine is destroyed, so advance() skips a stream that went
    // away while it held a copy.
    std::map<unsigned, QPointer<ScheduledStream>> streams;
    std::map<unsigned, Input> inputs;

    // One call takes at most one queued code. For example, failNext(Stop, Error) twice and
    // failAlways(Stop, NoMemory) make the first two stops return Error and every later stop
    // NoMemory; with neither switch set the result is Ok.
    MidiResult takeFailure(Operation operation)
    {
        std::lock_guard lock(mutex);
        if (auto queued = failNext.find(operation); queued != failNext.end() && !queued->second.empty()) {
            const MidiResult code = queued->second.front();
            queued->second.pop_front();
            return code;
        }
        const auto always = failAlways.find(operation);
        return always == failAlways.end() ? MidiResult::Ok : always->second;
    }

    // Copies the pointers under the lock so the streams can be run after it is released; the send
    // observer takes this same non-recursive mutex.
    std::vector<QPointer<ScheduledStream>> openStreams() const
    {
        std::lock_guard lock(mutex);
        std::vector<QPointer<ScheduledStream>> result;
        for (const auto& entry : streams)
            result.push_back(entry.second);
        return result;
    }
};

namespace {

using State = TestMidiSystem::State;

// Puts the failure switches in front of the real engine.
class TestOutputStream final : public MidiOutputStream {
public:
    // The Manual driver leaves running the engine to advance(), which calls runDue. Each send is
    // recorded with its ticks, its clock time and the sending thread.
    TestOutputStream(std::shared_ptr<State> state, unsigned device)
        : m_state(std::move(state)), m_device(device),
          m_engine(std::make_unique<ScheduledStream>(std::make_shared<SilentSink>(), m_state->clock,
                                                     ScheduledStream::Driver::Manual))
    {
        m_engine->setSendObserver(
            [state = m_state, device](const QByteArray& bytes, std::uint32_t ticks, std::int64_t micros) {
                std::lock_guard lock(state->mutex);
                state->messages[device].append({ticks, micros, bytes, std::this_thread::get_id()});
            });
        // Forwards the engine's signals so listeners connected to this wrapper receive them.
        connect(m_engine.get(), &MidiOutputStream::bufferDone, this, &MidiOutputStream::bufferDone);
        connect(m_engine.get(), &MidiOutputStream::flaggedEventReached, this, &MidiOutputStream::flaggedEventReached);
        // Registering the engine marks the device as open (outputOpen) and puts it in advance()'s
        // reach.
        std::lock_guard lock(m_state->mutex);
        m_state->streams[m_device] = m_engine.get();
    }

    // Removing the entry lets the same device be opened again.
    ~TestOutputStream() override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->streams.erase(m_device);
    }

    MidiResult setTimeDivision(std::uint32_t value) override
    {
        return guarded(Operation::SetTimeDivision, [&] { return m_engine->setTimeDivision(value); });
    }
    MidiResult setTempo(std::uint32_t value) override
    {
        return guarded(Operation::SetTempo, [&] { return m_engine->setTempo(value); });
    }
    MidiResult queueBuffer(int id, const MidiStreamEvent* events, int count) override
    {
        return guarded(Operation::QueueBuffer, [&] { return m_engine->queueBuffer(id, events, count); });
    }
    MidiResult restart() override
    {
        return guarded(Operation::Restart, [&] { return m_engine->restart(); });
    }
    MidiResult pause() override
    {
        return guarded(Operation::Pause, [&] { return m_engine->pause(); });
    }
    MidiResult stop() override
    {
        return guarded(Operation::Stop, [&] { return m_engine->stop(); });
    }
    MidiResult position(std::uint32_t& ticks) override
    {
        return guarded(Operation::Position, [&] { return m_engine->position(ticks); });
    }
    MidiResult shortMessage(std::uint32_t message) override
    {
        return guarded(Operation::ShortMessage, [&] { return m_engine->shortMessage(message); });
    }
    MidiResult longMessage(const QByteArray& bytes) override
    {
        return guarded(Operation::LongMessage, [&] { return m_engine->longMessage(bytes); });
    }
    // Not passed to the engine; only counted, for resetCount().
    MidiResult reset() override
    {
        return guarded(Operation::Reset, [&] {
            std::lock_guard lock(m_state->mutex);
            ++m_state->resets[m_device];
            return MidiResult::Ok;
        });
    }
    // Only stored, for volume() to read back.
    MidiResult setVolume(std::uint32_t leftRight) override
    {
        return guarded(Operation::SetVolume, [&] {
            std::lock_guard lock(m_state->mutex);
            m_state->volumes[m_device] = leftRight;
            return MidiResult::Ok;
        });
    }

private:
    // When a failure is taken the call is skipped completely, so the engine's state stays as it
    // was.
    template <typename Call>
    MidiResult guarded(Operation operation, Call call)
    {
        const MidiResult failure = m_state->takeFailure(operation);
        return failure != MidiResult::Ok ? failure : call();
    }

    std::shared_ptr<State> m_state;
    unsigned m_device;
    std::unique_ptr<ScheduledStream> m_engine;
};

class TestInputPort final : public MidiInputPort {
public:
    TestInputPort(std::shared_ptr<State> state, unsigned device) : m_state(std::move(state)), m_device(device) {}

    // The callback is moved out under the lock and called only after the lock is released, so a
    // callback that calls back into the system cannot deadlock. Closed is sent once, on
    // destruction.
    ~TestInputPort() override
    {
        MidiInputCallback callback;
        {
            std::lock_guard lock(m_state->mutex);
            callback = std::move(m_state->inputs[m_device].callback);
            m_state->inputs.erase(m_device);
        }
        if (callback)
            callback(MidiInputNotification::Closed, 0, 0, {});
    }

    MidiResult start() override { return setStarted(Operation::InputStart, true); }
    MidiResult stop() override { return setStarted(Operation::InputStop, false); }
    // Reset leaves the port stopped, the same as stop().
    MidiResult reset() override { return setStarted(Operation::InputReset, false); }

private:
    MidiResult setStarted(Operation operation, bool started)
    {
        if (const MidiResult failure = m_state->takeFailure(operation); failure != MidiResult::Ok)
            return failure;
        std::lock_guard lock(m_state->mutex);
        m_state->inputs[m_device].started = started;
        return MidiResult::Ok;
    }

    std::shared_ptr<State> m_state;
    unsigned m_device;
};

} // namespace

TestMidiSystem::TestMidiSystem(QStringList outputNames, QStringList inputNames) : m_state(std::make_shared<State>())
{
    m_state->outputNames = std::move(outputNames);
    m_state->inputNames = std::move(inputNames);
}

TestMidiSystem::~TestMidiSystem() = default;

void TestMidiSystem::setOutputNames(const QStringList& names)
{
    std::lock_guard lock(m_state->mutex);
    m_state->outputNames = names;
}

void TestMidiSystem::setInputNames(const QStringList& names)
{
    std::lock_guard lock(m_state->mutex);
    m_state->inputNames = names;
}

unsigned TestMidiSystem::outputDeviceCount() const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<unsigned>(m_state->outputNames.size());
}

QString TestMidiSystem::outputDeviceName(unsigned device) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->outputNames.value(static_cast<qsizetype>(device));
}

unsigned TestMidiSystem::inputDeviceCount() const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<unsigned>(m_state->inputNames.size());
}

QString TestMidiSystem::inputDeviceName(unsigned device) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->inputNames.value(static_cast<qsizetype>(device));
}

// Checks run in a fixed order: failure switch, then index range, then Allocated if the device
// already has a stream. So each device has at most one open stream.
MidiResult TestMidiSystem::openOutput(unsigned device, std::unique_ptr<MidiOutputStream>& stream)
{
    if (const MidiResult failure = m_state->takeFailure(Operation::OpenOutput); failure != MidiResult::Ok)
        return failure;
    if (device >= outputDeviceCount())
        return MidiResult::BadDeviceId;
    if (outputOpen(device))
        return MidiResult::Allocated;
    stream = std::make_unique<TestOutputStream>(m_state, device);
    return MidiResult::Ok;
}

// The port starts out stopped, and injected data is refused until start() succeeds.
MidiResult TestMidiSystem::openInput(unsigned device, MidiInputCallback callback, std::unique_ptr<MidiInputPort>& port)
{
    if (const MidiResult failure = m_state->takeFailure(Operation::OpenInput); failure != MidiResult::Ok)
        return failure;
    if (device >= inputDeviceCount())
        return MidiResult::BadDeviceId;
    if (inputOpen(device))
        return MidiResult::Allocated;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->inputs[device] = State::Input{callback, false};
    }
    port = std::make_unique<TestInputPort>(m_state, device);
    // The entry already exists here, so the Opened callback, which runs on the caller's thread,
    // sees the input as open.
    callback(MidiInputNotification::Opened, 0, 0, {});
    return MidiResult::Ok;
}

void TestMidiSystem::failNext(Operation operation, MidiResult code)
{
    std::lock_guard lock(m_state->mutex);
    m_state->failNext[operation].push_back(code);
}

void TestMidiSystem::failAlways(Operation operation, MidiResult code)
{
    std::lock_guard lock(m_state->mutex);
    m_state->failAlways[operation] = code;
}

void TestMidiSystem::clearFailures()
{
    std::lock_guard lock(m_state->mutex);
    m_state->failNext.clear();
    m_state->failAlways.clear();
}

// Negative spans count as zero. Example: clock at 1000 with engines due at 2000, 4000 and 7000,
// and advance(5000): the target is 6000, and the loop runs the events at 2000 and then at 4000.
// 7000 is past the target, so the loop stops, the clock is set to 6000, the streams are run once
// more and posted events are delivered.
void TestMidiSystem::advance(std::int64_t micros)
{
    const std::int64_t target = nowMicros() + std::max<std::int64_t>(0, micros);
    // Dispatches queued signal calls waiting on this thread, so handlers such as those for
    // bufferDone run, and may queue more work, before the next due time is read.
    const auto deliver = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); };
    const auto runAll = [this] {
        for (const auto& stream : m_state->openStreams())
            if (stream)
                stream->runDue();
    };
    for (;;) {
        deliver();
        // The earliest due time is recomputed on each pass, because running a stream or delivering
        // its signals can add or move events.
        std::optional<std::int64_t> next;
        for (const auto& stream : m_state->openStreams())
            if (const auto due = stream ? stream->nextDueMicros() : std::nullopt)
                next = next ? std::min(*next, *due) : *due;
        if (!next || *next > target)
            break;
        // The max keeps the clock from going backwards when an event is already overdue.
        m_state->clock->set(std::max(*next, nowMicros()));
        runAll();
    }
    // The final run catches events due exactly at the target or left after the last step.
    m_state->clock->set(target);
    runAll();
    deliver();
}

std::int64_t TestMidiSystem::nowMicros() const { return m_state->clock->nowMicros(); }

QList<TestMidiSystem::Message> TestMidiSystem::messages(unsigned device) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->messages.find(device);
    return found == m_state->messages.end() ? QList<Message>{} : found->second;
}

void TestMidiSystem::clearMessages()
{
    std::lock_guard lock(m_state->mutex);
    m_state->messages.clear();
}

bool TestMidiSystem::outputOpen(unsigned device) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->streams.count(device) != 0;
}

int TestMidiSystem::resetCount(unsigned device) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->resets.find(device);
    return found == m_state->resets.end() ? 0 : found->second;
}

std::uint32_t TestMidiSystem::volume(unsigned device) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->volumes.find(device);
    // A device whose volume was never set reads as all bits set.
    return found == m_state->volumes.end() ? 0xFFFFFFFFu : found->second;
}

bool TestMidiSystem::inputOpen(unsigned device) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->inputs.count(device) != 0;
}

bool TestMidiSystem::inputStarted(unsigned device) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->inputs.find(device);
    return found != m_state->inputs.end() && found->second.started;
}

// Returns false, and calls nothing, when the input is not open or not started.
bool TestMidiSystem::injectInput(unsigned device, std::uint32_t message, std::uint32_t timestampMillis)
{
    return deliver(device, MidiInputNotification::Data, message, timestampMillis, {});
}

bool TestMidiSystem::injectLongInput(unsigned device, const QByteArray& bytes, std::uint32_t timestampMillis)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // Long data goes out as LongData with 0xF0 in the message slot and the bytes given alongside.
    return deliver(device, MidiInputNotification::LongData, 0xF0, timestampMillis,
                   MidiInputBytes(data, std::size_t(bytes.size())));
}

// The callback is copied under the lock and called outside it, on the caller's thread.
bool TestMidiSystem::deliver(unsigned device, MidiInputNotification kind, std::uint32_t message,
                             std::uint32_t timestampMillis, MidiInputBytes bytes)
{
    MidiInputCallback callback;
    {
        std::lock_guard lock(m_state->mutex);
        const auto found = m_state->inputs.find(device);
        if (found == m_state->inputs.end() || !found->second.started)
            return false;
        callback = found->second.callback;
    }
    callback(kind, message, timestampMillis, bytes);
    return true;
}

// Unlike deliver(), this needs only an open port, not a started one.
bool TestMidiSystem::injectInputError(unsigned device)
{
    MidiInputCallback callback;
    {
        std::lock_guard lock(m_state->mutex);
        const auto found = m_state->inputs.find(device);
        if (found == m_state->inputs.end())
            return false;
        callback = found->second.callback;
    }
    callback(MidiInputNotification::Error, 0, 0, {});
    return true;
}

// An empty path clears the font without a check. A non-empty path that soundFontProblem rejects
// returns a failure and keeps the previous font.
core::Result TestMidiSystem::setSoundFont(const QString& path)
{
    if (!path.isEmpty())
        if (const QString problem = soundFontProblem(path); !problem.isEmpty())
            return core::Result::failed(QStringLiteral("Lumisona"), problem);
    m_soundFont = path;
    return {};
}

} // namespace lumisona::midi
