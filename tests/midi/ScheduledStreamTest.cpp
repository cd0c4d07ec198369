/*
 * Exercises ScheduledStream: a SetClock stands in for time and a RecordingSink stores each sent
 * message with its due time and the clock reading at send. The ManualStream fixture drives the
 * stream by hand: it sets the clock, calls runDue, then delivers posted meta-call events so
 * bufferDone and flaggedEventReached reach the test's vectors. Most tests queue buffers, call
 * restart, step with runUntil and compare sent messages, returned buffer ids or position against
 * times worked out from tempo and time division. One test races a thread against the stream's
 * lock, and a last one checks the real-time stream for order and completeness only.
 */
#include "midi/system/ScheduledStream.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace lumisona::midi {

namespace {

constexpr std::uint32_t NoteOn = 0x00643C90;  // channel 0, note 60, velocity 100
constexpr std::uint32_t NoteOff = 0x00003C80; // channel 0, note 60
// The tests show this word sends nothing; with Flag added it still notifies.
constexpr std::uint32_t Nop = 0x02000000;
// Or-ed into an event word, it makes reaching that event emit flaggedEventReached, with or without
// a message.
constexpr std::uint32_t Flag = 0x40000000;

// The clock value is atomic because the last ManualStream test reads it from a second thread while
// runDue runs.
class SetClock final : public StreamClock {
public:
    std::int64_t nowMicros() const override { return now.load(); }
    std::atomic<std::int64_t> now{0};
};

// One send: `due` is the time the stream asked for and `at` is the clock when sendAt ran, so
// lookahead or late delivery shows as `at` differing from `due`.
struct Sent {
    std::uint32_t message;
    std::int64_t due;
    std::int64_t at;
    friend bool operator==(const Sent&, const Sent&) = default;
    friend void PrintTo(const Sent& s, std::ostream* os)
    {
        *os << std::hex << "{0x" << s.message << std::dec << ", due " << s.due << ", at " << s.at << "}";
    }
};

// Stores every sendAt under a mutex and counts reset calls; the other sends only report success.
class RecordingSink final : public EventSink {
public:
    RecordingSink(std::shared_ptr<const StreamClock> clock, std::int64_t lookahead)
        : m_clock(std::move(clock)), m_lookahead(lookahead)
    {
    }
    void sendAt(std::uint32_t message, std::int64_t due) noexcept override
    {
        std::lock_guard lock(m_mutex);
        // Timestamps with the shared clock so tests see when the stream actually handed the event
        // over.
        m_sent.push_back({message, due, m_clock->nowMicros()});
    }
    std::int64_t lookaheadMicros() const override { return m_lookahead; }
    bool sendNow(std::uint32_t) override { return true; }
    bool sendLong(const QByteArray&) override { return true; }
    void reset() override { ++resets; }
    bool setVolume(std::uint32_t) override { return true; }

    // Returns a copy taken under the lock, so callers can read while another thread sends.
    std::vector<Sent> sent() const
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    std::vector<std::uint32_t> messages() const
    {
        std::vector<std::uint32_t> result;
        for (const Sent& s : sent())
            result.push_back(s.message);
        return result;
    }
    std::atomic<int> resets{0};

private:
    std::shared_ptr<const StreamClock> m_clock;
    std::int64_t m_lookahead;
    mutable std::mutex m_mutex;
    std::vector<Sent> m_sent;
};

// Queued connections from the stream arrive as posted meta-call events; sending them here runs the
// receivers on this thread.
void deliverNotifications() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

// A manual-clock stream with its notifications collected as they reach this thread.
class ManualStream : public ::testing::Test {
protected:
    void SetUp() override { make(0); }

    void make(std::int64_t lookahead)
    {
        // The old stream is destroyed before the new sink and stream replace it.
        stream.reset();
        sink = std::make_shared<RecordingSink>(clock, lookahead);
        stream = std::make_unique<ScheduledStream>(sink, clock, ScheduledStream::Driver::Manual);
        QObject::connect(stream.get(), &MidiOutputStream::bufferDone, [this](int id) { done.push_back(id); });
        QObject::connect(stream.get(), &MidiOutputStream::flaggedEventReached,
                         [this] { flagged.push_back(clock->nowMicros()); });
        stream->setTimeDivision(120);
        // 5000 / 120 us per tick, so 720 ticks take 30 000 us.
        stream->setTempo(5000); // a column of 720 ticks lasts 30 000 us
    }

    // Steps from one due event to the next, as the scheduler thread does in real time.
    void runUntil(std::int64_t micros)
    {
        for (auto due = stream->nextDueMicros(); due && *due <= micros; due = stream->nextDueMicros()) {
            clock->now = std::max(*due, clock->now.load());
            stream->runDue();
            deliverNotifications();
        }
        clock->now = micros;
        stream->runDue();
        deliverNotifications();
    }

    void queue(int id, std::vector<MidiStreamEvent> events)
    {
        ASSERT_EQ(stream->queueBuffer(id, events.data(), static_cast<int>(events.size())), MidiResult::Ok);
    }

    std::uint32_t position()
    {
        // Seeded with a value no test expects, so an unwritten output fails the comparison.
        std::uint32_t ticks = 12345;
        EXPECT_EQ(stream->position(ticks), MidiResult::Ok);
        return ticks;
    }

    std::shared_ptr<SetClock> clock = std::make_shared<SetClock>();
    std::shared_ptr<RecordingSink> sink;
    std::unique_ptr<ScheduledStream> stream;
    std::vector<int> done;
    std::vector<std::int64_t> flagged;
};

// Due times are counted from restart, in microseconds, one per delta.
struct TimingCase {
    const char* name;
    std::uint32_t timeDivision;
    std::uint32_t tempo;
    std::vector<std::uint32_t> deltas;
    std::vector<std::int64_t> due;
};

TEST_F(ManualStream, EventsSoundAtTheirTickUnderTempoAndTimeDivision)
{
    const std::vector<TimingCase> cases = {
        {"default column", 120, 5000, {0, 720, 720}, {0, 30000, 60000}},
        {"slowest tempo", 120, 50000, {720}, {300000}},
        {"fastest tempo, finest division", 144, 2000, {720, 1}, {10000, 10014}},
        {"ticks that do not fall on a microsecond round up", 96, 500000, {1, 1}, {5209, 10417}},
        {"deltas add up across buffers", 120, 5000, {360, 0, 360}, {15000, 15000, 30000}},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting the clock away from zero checks that due times are offsets from the restart
        // point.
        clock->now = 1000000; // the stream's time 0 is wherever restart() found the clock
        make(0);
        stream->setTimeDivision(c.timeDivision);
        stream->setTempo(c.tempo);
        for (std::size_t i = 0; i < c.deltas.size(); ++i)
            queue(static_cast<int>(i), {{c.deltas[i], 0, NoteOn}});
        stream->restart();
        // One microsecond past the last due time, so the last event has passed.
        runUntil(1000000 + c.due.back() + 1);
        std::vector<Sent> expected;
        for (std::int64_t due : c.due)
            expected.push_back({NoteOn, 1000000 + due, 1000000 + due});
        EXPECT_EQ(sink->sent(), expected);
    }
}

TEST_F(ManualStream, ABufferComesBackWhenItsLastEventIsReached)
{
    // Buffer 7 ends at tick 720 (30 000 us); buffer 3's single event adds 720 more, ending at 60
    // 000 us.
    queue(7, {{0, 0, NoteOn}, {720, 0, NoteOff}});
    queue(3, {{720, 0, Nop}});
    stream->restart();
    runUntil(29999);
    EXPECT_TRUE(done.empty());
    runUntil(30000);
    EXPECT_EQ(done, std::vector<int>{7});
    runUntil(60000);
    EXPECT_EQ(done, (std::vector<int>{7, 3}));
}

TEST_F(ManualStream, NotificationsArriveThroughTheEventLoopOnly)
{
    queue(1, {{0, 0, NoteOn | Flag}});
    stream->restart();
    // runDue alone must not call receivers; only the posted events below deliver them.
    stream->runDue();
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(flagged.empty());
    deliverNotifications();
    EXPECT_EQ(done, std::vector<int>{1});
    EXPECT_EQ(flagged.size(), 1u);
}

TEST_F(ManualStream, EventWordsDecideWhatSoundsAndWhatNotifies)
{
    struct Case {
        const char* name;
        std::uint32_t word;
        std::vector<std::uint32_t> sent;
        std::size_t notifications;
    };
    const std::vector<Case> cases = {
        {"short message", NoteOn, {0x643C90}, 0},
        {"short message with notification", NoteOn | Flag, {0x643C90}, 1},
        {"no operation", Nop, {}, 0},
        {"no operation with notification", Nop | Flag, {}, 1},
        {"notification only, no message", Flag, {}, 1},
        {"program change keeps its two bytes", 0x000005C3, {0x05C3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock->now = 0;
        make(0);
        flagged.clear();
        stream->restart();
        // Queued after restart, the buffer still plays from tick 0, so the event falls at 30 000
        // us.
        queue(0, {{720, 0, c.word}});
        runUntil(30000);
        EXPECT_EQ(sink->messages(), c.sent);
        EXPECT_EQ(flagged, std::vector<std::int64_t>(c.notifications, 30000));
    }
}

TEST_F(ManualStream, ATempoChangeWhilePlayingTimesTheRestByTheNewTempo)
{
    queue(0, {{720, 0, NoteOn}, {720, 0, NoteOff}});
    stream->restart();
    runUntil(15000);
    EXPECT_EQ(position(), 360u);
    // At 360 ticks (15 000 us) the tempo doubles tick length to 83.3 us; the 360 ticks left take
    // 30 000 us (due 45 000), and the next 720 take 60 000 us (due 105 000).
    stream->setTempo(10000); // half speed from here on
    EXPECT_EQ(position(), 360u);
    runUntil(200000);
    EXPECT_EQ(sink->sent(), (std::vector<Sent>{{NoteOn, 45000, 45000}, {NoteOff, 105000, 105000}}));
}

TEST_F(ManualStream, ATimeDivisionChangeWhilePlayingTakesEffectAtOnce)
{
    queue(0, {{720, 0, NoteOn}});
    stream->restart();
    runUntil(15000);
    // With 240 per division a tick lasts 20.8 us, so the remaining 360 ticks take 7500 us and the
    // note is due at 22 500.
    stream->setTimeDivision(240); // ticks now last half as long
    runUntil(100000);
    EXPECT_EQ(sink->sent(), (std::vector<Sent>{{NoteOn, 22500, 22500}}));
}

TEST_F(ManualStream, AChangeInsideATickKeepsThePartAlreadyElapsed)
{
    // 120 000 / 120 = 1000 us per tick, so at 1500 us play is half way through tick 1.
    stream->setTempo(120000); // 1000 us per tick
    stream->restart();
    runUntil(1500);
    stream->setTempo(240000); // the half tick left now lasts 1000 us
    runUntil(2499);
    EXPECT_EQ(position(), 1u);
    runUntil(2500);
    EXPECT_EQ(position(), 2u);
}

TEST_F(ManualStream, PositionRunsWithNothingQueuedAndStopsOnlyWhenPausedOrStopped)
{
    EXPECT_EQ(position(), 0u);
    runUntil(30000);
    EXPECT_EQ(position(), 0u) << "a fresh stream does not run before restart";
    stream->restart();
    runUntil(60000);
    EXPECT_EQ(position(), 720u);
    runUntil(90000);
    EXPECT_EQ(position(), 1440u);
    stream->pause();
    runUntil(500000);
    EXPECT_EQ(position(), 1440u);
    stream->restart(); // resumes
    runUntil(530000);
    EXPECT_EQ(position(), 2160u);
    // A second restart while running must not reset the tick count.
    stream->restart(); // already running: nothing changes
    EXPECT_EQ(position(), 2160u);
    stream->stop();
    EXPECT_EQ(position(), 0u);
    runUntil(600000);
    EXPECT_EQ(position(), 0u);
    stream->restart();
    runUntil(630000);
    EXPECT_EQ(position(), 720u) << "restart after stop counts from tick 0";
}

TEST_F(ManualStream, ALateBufferCatchesUpWithThePosition)
{
    stream->restart();
    // At 60 000 us the position is already 1440 ticks with nothing queued.
    runUntil(60000); // starved for two columns
    queue(0, {{720, 0, NoteOn}, {720, 0, NoteOff}, {720, 0, NoteOn}});
    runUntil(90000);
    // The first note is due at 30 000 but sent at 60 000: late events keep their due time and go
    // out at once, and the rest stay on the position's schedule.
    EXPECT_EQ(sink->sent(),
              (std::vector<Sent>{{NoteOn, 30000, 60000}, {NoteOff, 60000, 60000}, {NoteOn, 90000, 90000}}));
}

TEST_F(ManualStream, PauseKeepsQueuedBuffersAndResumesWhereItWas)
{
    queue(0, {{720, 0, NoteOn}, {720, 0, NoteOff}});
    stream->restart();
    // NoteOn sounded at 30 000; pausing at 45 000 leaves 360 ticks before the NoteOff.
    runUntil(45000);
    stream->pause();
    runUntil(145000);
    EXPECT_EQ(sink->sent().size(), 1u);
    EXPECT_TRUE(done.empty());
    stream->restart();
    runUntil(200000);
    // Resuming at 145 000, the 360 remaining ticks (15 000 us) put the NoteOff at 160 000.
    EXPECT_EQ(sink->sent(), (std::vector<Sent>{{NoteOn, 30000, 30000}, {NoteOff, 160000, 160000}}));
    EXPECT_EQ(done, std::vector<int>{0});
}

TEST_F(ManualStream, StopReturnsEveryBufferInOrderAfterStopHasReturned)
{
    queue(2, {{720, 0, NoteOn}});
    queue(3, {{720, 0, NoteOff}, {720, 0, NoteOn}});
    queue(0, {{720, 0, NoteOff}});
    stream->restart();
    // Only buffer 2's note at 30 000 has sounded; buffer 3's NoteOff at 60 000 has not.
    runUntil(45000); // buffer 2 played, buffer 3 half played
    ASSERT_EQ(done, std::vector<int>{2});
    stream->stop();
    EXPECT_EQ(done, std::vector<int>{2}) << "no receiver runs inside stop()";
    deliverNotifications();
    EXPECT_EQ(done, (std::vector<int>{2, 3, 0}));
    runUntil(500000);
    EXPECT_EQ(sink->sent().size(), 1u) << "returned buffers never sound";

    queue(1, {{720, 0, NoteOff}});
    // A restart at 600 000 puts tick 720 of buffer 1 at 630 000.
    clock->now = 600000;
    stream->restart();
    runUntil(630000);
    EXPECT_EQ(sink->sent().back(), (Sent{NoteOff, 630000, 630000})) << "the tick count starts again at 0";
}

TEST_F(ManualStream, AnEmptyBufferComesBackAsSoonAsItIsReached)
{
    queue(5, {});
    queue(6, {{720, 0, NoteOn}});
    stream->restart();
    // The empty buffer is done at time 0, while buffer 6 still waits for tick 720.
    runUntil(0);
    EXPECT_EQ(done, std::vector<int>{5});
}

TEST_F(ManualStream, ASinkWithLookaheadGetsEventsEarlyButNotificationsComeOnTime)
{
    // With 5000 us of lookahead an event due at 30 000 is handed to the sink at 25 000.
    make(5000);
    queue(0, {{720, 0, NoteOn}, {0, 0, Nop | Flag}});
    stream->restart();
    runUntil(25000);
    EXPECT_EQ(sink->sent(), (std::vector<Sent>{{NoteOn, 30000, 25000}}));
    EXPECT_TRUE(flagged.empty());
    runUntil(30000);
    EXPECT_EQ(flagged, std::vector<std::int64_t>{30000});
}

TEST_F(ManualStream, StopDropsWhatTheSinkHoldsForLater)
{
    make(5000);
    queue(0, {{720, 0, NoteOn}, {720, 0, NoteOff}});
    stream->restart();
    runUntil(10000);
    stream->stop();
    // At 10 000 the note due at 30 000 is still more than 5000 us away, so nothing sits in the
    // sink and stop does not reset it.
    EXPECT_EQ(sink->resets, 0) << "nothing was placed ahead yet";
    stream->restart();
    queue(1, {{720, 0, NoteOn}});
    // After restart at 10 000 the new note is due at 40 000 and handed over at 35 000; by 36 000
    // it sits in the sink, so stop must reset it.
    runUntil(10000 + 26000);
    ASSERT_EQ(sink->sent().size(), 1u);
    stream->stop();
    EXPECT_EQ(sink->resets, 1);
}

TEST_F(ManualStream, BadArgumentsAreRefused)
{
    MidiStreamEvent event{};
    EXPECT_EQ(stream->setTempo(0), MidiResult::InvalidParam);
    EXPECT_EQ(stream->setTimeDivision(0), MidiResult::InvalidParam);
    EXPECT_EQ(stream->queueBuffer(0, &event, -1), MidiResult::InvalidParam);
    EXPECT_EQ(stream->queueBuffer(0, nullptr, 3), MidiResult::InvalidParam);
    EXPECT_EQ(stream->longMessage(QByteArray()), MidiResult::InvalidParam);
}

TEST_F(ManualStream, TheObserverSeesEveryMessageWithItsTickAndTime)
{
    std::vector<std::tuple<QByteArray, std::uint32_t, std::int64_t>> seen;
    stream->setSendObserver([&](const QByteArray& bytes, std::uint32_t ticks, std::int64_t micros) {
        seen.emplace_back(bytes, ticks, micros);
    });
    // The expected bytes below show how many bytes each status keeps: three for the note, two for
    // channel pressure.
    queue(0, {{720, 0, NoteOn}, {0, 0, 0x0000D1}}); // channel pressure: two bytes
    stream->restart();
    runUntil(45000);
    // Direct sends outside buffers are reported at the current position: 45 000 us is tick 1080.
    stream->shortMessage(0x00007BB0);
    stream->longMessage(QByteArray::fromHex("F07E7F0901F7"));
    using Seen = std::tuple<QByteArray, std::uint32_t, std::int64_t>;
    EXPECT_EQ(seen, (std::vector<Seen>{{QByteArray::fromHex("903C64"), 720, 30000},
                                       {QByteArray::fromHex("D100"), 720, 30000},
                                       {QByteArray::fromHex("B07B00"), 1080, 45000},
                                       {QByteArray::fromHex("F07E7F0901F7"), 1080, 45000}}));
}

// The window asks where play is many times a second while the scheduler sends under the
// stream's lock: the question never waits for a send. Here a send is held up (its observer
// runs under the lock) while this thread asks, and the answer comes before it is let go.
TEST_F(ManualStream, ThePositionIsToldWhileASendHoldsTheStream)
{
    std::atomic<bool> sending{false};
    std::atomic<bool> letGo{false};
    std::atomic<bool> gaveUp{false};
    // The observer runs during the send under the stream's lock and spins until released, with a
    // two-second limit so a blocked position() cannot hang the test.
    stream->setSendObserver([&](const QByteArray&, std::uint32_t, std::int64_t) {
        sending = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!letGo && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        gaveUp = !letGo;
    });
    queue(0, {{720, 0, NoteOn}});
    stream->restart();
    clock->now = 45000;
    // At 45 000 the NoteOn due at 30 000 is sent, so runDue enters the observer on this thread.
    std::thread scheduler([this] { stream->runDue(); });
    while (!sending)
        std::this_thread::yield();
    const std::uint32_t ticks = position();
    // Read before letGo is set: if position() had waited for the lock, the observer would already
    // have given up.
    const bool answeredWhileSending = !gaveUp;
    letGo = true;
    scheduler.join();
    EXPECT_TRUE(answeredWhileSending) << "the position waited for the send";
    // 45 000 us at 41.67 us per tick is 1080 ticks.
    EXPECT_EQ(ticks, 1080u);
}

// Real time: only order and completeness are checked, never timing.
TEST(RealtimeStream, PlaysEveryEventInOrderAndReportsOnTheUserInterfaceThread)
{
    auto sink = std::make_shared<RecordingSink>(realtimeStreamClock(), 0);
    std::unique_ptr<MidiOutputStream> stream = makeRealtimeStream(sink);
    stream->setTimeDivision(1000);
    stream->setTempo(1000); // 1 us per tick
    std::vector<int> done;
    int flagged = 0;
    bool offThread = false;
    QEventLoop loop;
    QObject::connect(stream.get(), &MidiOutputStream::bufferDone, [&](int id) {
        offThread = offThread || QThread::currentThread() != QCoreApplication::instance()->thread();
        done.push_back(id);
        if (done.size() == 3)
            loop.quit();
    });
    QObject::connect(stream.get(), &MidiOutputStream::flaggedEventReached, [&] { ++flagged; });

    std::vector<std::uint32_t> expected;
    for (int buffer = 0; buffer < 3; ++buffer) {
        std::vector<MidiStreamEvent> events;
        for (std::uint32_t i = 0; i < 50; ++i) {
            // Each message carries its buffer in the second byte and its index in the third, so
            // the expected list checks order across all 150 events.
            const std::uint32_t message = 0x90 | (static_cast<std::uint32_t>(buffer) << 8) | (i << 16);
            // Every buffer's last event has Flag, so three notifications are expected in total.
            events.push_back({200, 0, message | (i == 49 ? Flag : 0)});
            expected.push_back(message);
        }
        ASSERT_EQ(stream->queueBuffer(buffer, events.data(), 50), MidiResult::Ok);
    }
    stream->restart();
    // Twenty seconds against 30 000 ticks of 1 us each.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a hang fails instead of blocking the suite
    loop.exec();

    EXPECT_EQ(done, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sink->messages(), expected);
    // Flagged notifications may still be queued when the loop quits on the third bufferDone.
    QCoreApplication::processEvents();
    EXPECT_EQ(flagged, 3);
    EXPECT_FALSE(offThread);
}

} // namespace

} // namespace lumisona::midi
