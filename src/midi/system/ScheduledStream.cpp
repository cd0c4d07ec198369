#include "midi/system/ScheduledStream.h"

#include "core/ScaledDivision.h"
#include "core/ThreadRole.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#endif

namespace lumisona::midi {

namespace {

// Below this the scheduler stops trusting the kernel's sleep and yields until the due time.
// Measured with bench_midi_dispatch: a wider window buys little once the sleep has 1 us of
// slack, and at real-time priority the yield loop holds a core.
constexpr std::int64_t SpinWindowMicros = 100;
// Low among real-time priorities: above ordinary work, below audio servers.
constexpr int RealtimePriority = 10;

class SteadyClock final : public StreamClock {
public:
    std::int64_t nowMicros() const override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

QByteArray shortMessageBytes(std::uint32_t message)
{
    QByteArray bytes;
    const int length = midi::shortMessageLength(message);
    for (int i = 0; i < length; ++i)
        bytes.append(static_cast<char>((message >> (8 * i)) & 0xFF));
    return bytes;
}

} // namespace

ScheduledStream::ScheduledStream(std::shared_ptr<EventSink> sink, std::shared_ptr<const StreamClock> clock,
                                 Driver driver, QObject* parent)
    : MidiOutputStream(parent), m_sink(std::move(sink)), m_clock(std::move(clock)),
      m_lookahead(std::max<std::int64_t>(0, m_sink->lookaheadMicros()))
{
    if (driver == Driver::OwnThread)
        m_thread = std::thread([this] { schedulerLoop(); });
}

ScheduledStream::~ScheduledStream()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    dropEventsPlacedAhead(m_clock->nowMicros());
    if (m_state == State::Running)
        m_sink->setStreaming(false);
}

MidiResult ScheduledStream::setTimeDivision(std::uint32_t ticksPerQuarter)
{
    if (ticksPerQuarter == 0)
        return MidiResult::InvalidParam;
    std::lock_guard lock(m_mutex);
    reanchor(m_clock->nowMicros(), ticksPerQuarter, m_tempo);
    publishPosition();
    wake();
    return MidiResult::Ok;
}

MidiResult ScheduledStream::setTempo(std::uint32_t microsPerQuarter)
{
    if (microsPerQuarter == 0)
        return MidiResult::InvalidParam;
    std::lock_guard lock(m_mutex);
    reanchor(m_clock->nowMicros(), m_timeDivision, microsPerQuarter);
    publishPosition();
    wake();
    return MidiResult::Ok;
}

MidiResult ScheduledStream::queueBuffer(int bufferId, const MidiStreamEvent* events, int count)
{
    if (count < 0 || (count > 0 && events == nullptr))
        return MidiResult::InvalidParam;
    QueuedBuffer buffer;
    buffer.id = bufferId;
    buffer.events.assign(events, events + count);
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(buffer));
    wake();
    return MidiResult::Ok;
}

MidiResult ScheduledStream::restart()
{
    std::lock_guard lock(m_mutex);
    const std::int64_t now = m_clock->nowMicros();
    if (m_state == State::Stopped) {
        m_anchorTick = 0;
        m_anchorMicros = now;
        m_lastEventTick = 0;
    } else if (m_state == State::Paused) {
        m_anchorMicros += now - m_pausedAt;
    }
    if (m_state != State::Running)
        m_sink->setStreaming(true);
    m_state = State::Running;
    publishPosition();
    wake();
    return MidiResult::Ok;
}

MidiResult ScheduledStream::pause()
{
    std::lock_guard lock(m_mutex);
    if (m_state == State::Running) {
        m_pausedAt = m_clock->nowMicros();
        m_state = State::Paused;
        m_sink->setStreaming(false);
        publishPosition();
        wake();
    }
    return MidiResult::Ok;
}

MidiResult ScheduledStream::stop()
{
    std::lock_guard lock(m_mutex);
    ++m_stops;
    dropEventsPlacedAhead(m_clock->nowMicros());
    returnAllBuffers();
    if (m_state == State::Running)
        m_sink->setStreaming(false);
    m_state = State::Stopped;
    m_anchorTick = 0;
    m_anchorMicros = 0;
    m_lastEventTick = 0;
    publishPosition();
    wake();
    return MidiResult::Ok;
}

// Without the lock: the scheduler thread may hold it while it sends, and the window asks for
// the position many times a second. The values are read as one version (see
// publishPosition); a change made meanwhile is read again.
MidiResult ScheduledStream::position(std::uint32_t& ticks)
{
    PublishedPosition::Values seen;
    for (;;) {
        const std::uint64_t version = m_published.version.load(std::memory_order_acquire);
        if (version % 2 == 1) {
            std::this_thread::yield(); // a change is being written, on the window's own thread
            continue;
        }
        seen = m_published.read();
        if (m_published.version.load(std::memory_order_relaxed) == version)
            break;
    }
    if (seen.state == State::Stopped) {
        ticks = 0;
        return MidiResult::Ok;
    }
    const std::int64_t at = seen.state == State::Paused ? seen.pausedAt : m_clock->nowMicros();
    ticks = static_cast<std::uint32_t>(
        seen.anchorTick + core::scaledFloorDivision(at - seen.anchorMicros, seen.timeDivision, seen.tempo).quotient);
    return MidiResult::Ok;
}

// Under the lock, after every change of the position's values. The version is odd while
// they are written; each value is stored with release, so a reader that sees a new value
// also sees the odd version after it, and reads again.
void ScheduledStream::publishPosition()
{
    const std::uint64_t version = m_published.version.load(std::memory_order_relaxed);
    m_published.version.store(version + 1, std::memory_order_relaxed);
    m_published.state.store(m_state, std::memory_order_release);
    m_published.anchorTick.store(m_anchorTick, std::memory_order_release);
    m_published.anchorMicros.store(m_anchorMicros, std::memory_order_release);
    m_published.pausedAt.store(m_pausedAt, std::memory_order_release);
    m_published.timeDivision.store(m_timeDivision, std::memory_order_release);
    m_published.tempo.store(m_tempo, std::memory_order_release);
    m_published.version.store(version + 2, std::memory_order_release);
}

ScheduledStream::PublishedPosition::Values ScheduledStream::PublishedPosition::read() const
{
    return {state.load(std::memory_order_acquire),        anchorTick.load(std::memory_order_acquire),
            anchorMicros.load(std::memory_order_acquire), pausedAt.load(std::memory_order_acquire),
            timeDivision.load(std::memory_order_acquire), tempo.load(std::memory_order_acquire)};
}

MidiResult ScheduledStream::shortMessage(std::uint32_t message)
{
    if (!m_sink->sendNow(message))
        return MidiResult::Error;
    if (m_observer) // set before the stream is used, never changed: read without the lock
        observeImmediate(shortMessageBytes(message));
    return MidiResult::Ok;
}

MidiResult ScheduledStream::longMessage(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return MidiResult::InvalidParam;
    if (!m_sink->sendLong(bytes))
        return MidiResult::Error;
    // The bytes may be a view of the sender's buffer: the observer keeps a copy of its own.
    if (m_observer)
        observeImmediate(QByteArray(bytes.constData(), bytes.size()));
    return MidiResult::Ok;
}

// An immediate message is stamped with the stream's position when it went out.
void ScheduledStream::observeImmediate(const QByteArray& bytes)
{
    std::lock_guard lock(m_mutex);
    const std::int64_t now = m_clock->nowMicros();
    const std::int64_t tick = m_state == State::Stopped ? 0 : tickAt(effectiveNow(now));
    m_observer(bytes, static_cast<std::uint32_t>(tick), now);
}

MidiResult ScheduledStream::reset()
{
    std::lock_guard lock(m_mutex);
    m_sink->reset();
    m_placedUntil = 0;
    return MidiResult::Ok;
}

MidiResult ScheduledStream::setVolume(std::uint32_t leftRight)
{
    return m_sink->setVolume(leftRight) ? MidiResult::Ok : MidiResult::NotSupported;
}

void ScheduledStream::runDue()
{
    std::lock_guard lock(m_mutex);
    dispatchDue(m_clock->nowMicros());
}

std::optional<std::int64_t> ScheduledStream::nextDueMicros() const
{
    std::lock_guard lock(m_mutex);
    return nextDueLocked();
}

void ScheduledStream::setSendObserver(SendObserver observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

std::int64_t ScheduledStream::effectiveNow(std::int64_t now) const
{
    return m_state == State::Paused ? m_pausedAt : now;
}

std::int64_t ScheduledStream::tickAt(std::int64_t micros) const
{
    return m_anchorTick + core::scaledFloorDivision(micros - m_anchorMicros, m_timeDivision, m_tempo).quotient;
}

std::int64_t ScheduledStream::microsAt(std::int64_t tick) const
{
    return m_anchorMicros + core::scaledCeilDivision(tick - m_anchorTick, m_tempo, m_timeDivision);
}

// The part of a tick already elapsed under the old values is carried over, converted to
// the new ones, so a change neither drops nor repeats time.
void ScheduledStream::reanchor(std::int64_t now, std::uint32_t timeDivision, std::uint32_t tempo)
{
    if (m_state != State::Stopped) {
        const std::int64_t at = effectiveNow(now);
        const core::ScaledQuotient elapsed = core::scaledFloorDivision(at - m_anchorMicros, m_timeDivision, m_tempo);
        m_anchorTick += elapsed.quotient;
        // remainder < old tempo, so both products stay below 2^64.
        const std::uint64_t carried = elapsed.remainder * tempo / (std::uint64_t{m_tempo} * timeDivision);
        m_anchorMicros = at - static_cast<std::int64_t>(carried);
    }
    m_timeDivision = timeDivision;
    m_tempo = tempo;
}

std::optional<std::int64_t> ScheduledStream::nextDueLocked() const
{
    if (m_state != State::Running || m_queue.empty())
        return std::nullopt;
    const QueuedBuffer& front = m_queue.front();
    if (front.next == front.events.size())
        return microsAt(m_lastEventTick); // an empty buffer goes back at once
    const MidiStreamEvent& event = front.events[front.next];
    const std::int64_t due = microsAt(m_lastEventTick + event.delta);
    // A flagged event is reported when it is reached, not when the sink may first take it.
    return (event.event & midievent::CallbackFlag) ? due : due - m_lookahead;
}

void ScheduledStream::dispatchDue(std::int64_t now)
{
    while (const auto due = nextDueLocked()) {
        if (*due > now)
            return;
        QueuedBuffer& front = m_queue.front();
        if (front.next == front.events.size()) {
            postBufferDone(front.id);
            m_queue.pop_front();
            continue;
        }
        const MidiStreamEvent& event = front.events[front.next++];
        const std::int64_t tick = m_lastEventTick + event.delta;
        dispatchEvent(event, tick, microsAt(tick), now);
        m_lastEventTick = tick;
    }
}

void ScheduledStream::dispatchEvent(const MidiStreamEvent& event, std::int64_t tick, std::int64_t due, std::int64_t now)
{
    const std::uint32_t message = midievent::message(event.event);
    // Only short messages sound; a no-operation event and a notification-only word (status 0)
    // only move time on.
    if (midievent::type(event.event) == midievent::TypeShortMessage && (message & 0x80)) {
        m_sink->sendAt(message, due);
        m_placedUntil = std::max(m_placedUntil, due);
        if (m_observer) {
            const std::int64_t soundsAt = std::max(due, now);
            m_observer(shortMessageBytes(message), static_cast<std::uint32_t>(std::max(tick, tickAt(now))), soundsAt);
        }
    }
    if (event.event & midievent::CallbackFlag)
        postFlaggedEvent();
}

void ScheduledStream::returnAllBuffers()
{
    for (const QueuedBuffer& buffer : m_queue)
        postBufferDone(buffer.id);
    m_queue.clear();
}

// A stopped or destroyed stream must not sound later: the sink forgets what it was given
// ahead of time (and silences the notes, as a stopped stream does).
void ScheduledStream::dropEventsPlacedAhead(std::int64_t now)
{
    if (m_lookahead > 0 && m_placedUntil > now)
        m_sink->reset();
    m_placedUntil = 0;
}

void ScheduledStream::postBufferDone(int bufferId)
{
    QMetaObject::invokeMethod(
        this, [this, bufferId] { emit bufferDone(bufferId); }, Qt::QueuedConnection);
}

void ScheduledStream::postFlaggedEvent()
{
    QMetaObject::invokeMethod(
        this,
        [this, stops = m_stops.load()] {
            if (stops == m_stops.load())
                emit flaggedEventReached();
        },
        Qt::QueuedConnection);
}

void ScheduledStream::wake()
{
    ++m_generation;
    m_wakeup.notify_one();
}

void ScheduledStream::schedulerLoop()
{
    core::sayThreadRole(core::ThreadRole::Scheduler);
#ifdef __linux__
    // The default 50 us of timer slack would be added to every sleep.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // On a busy machine an ordinary thread waits milliseconds for a core after its sleep
    // ends. Real-time priority, where the system grants it, removes that wait; without it
    // the stream still plays, only less evenly under load.
    sched_param param{};
    param.sched_priority = RealtimePriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
#endif
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        dispatchDue(m_clock->nowMicros());
        const auto due = nextDueLocked();
        const std::uint64_t generation = m_generation;
        const auto changed = [&] { return m_quit || m_generation != generation; };
        if (!due) {
            m_wakeup.wait(lock, changed);
            continue;
        }
        const std::int64_t wait = *due - m_clock->nowMicros();
        if (wait > SpinWindowMicros) {
            m_wakeup.wait_for(lock, std::chrono::microseconds(wait - SpinWindowMicros), changed);
        } else if (wait > 0) {
            lock.unlock();
            spinUntil(*due, generation);
            lock.lock();
        }
    }
}

void ScheduledStream::spinUntil(std::int64_t due, std::uint64_t generation)
{
    while (m_clock->nowMicros() < due && m_generation == generation)
        std::this_thread::yield();
}

std::shared_ptr<const StreamClock> realtimeStreamClock()
{
    static const auto clock = std::make_shared<SteadyClock>();
    return clock;
}

std::unique_ptr<MidiOutputStream> makeRealtimeStream(std::shared_ptr<EventSink> sink)
{
    return std::make_unique<ScheduledStream>(std::move(sink), realtimeStreamClock(),
                                             ScheduledStream::Driver::OwnThread);
}

} // namespace lumisona::midi
