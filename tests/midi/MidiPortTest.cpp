/*
 * Drives MidiPort against TestMidiSystem, whose simulated clock moves only through advance(). The
 * tests check the four-buffer output ring, timed playback, short and long messages, error
 * reporting and input delivery. The Port fixture opens output 0 with a time division and tempo
 * that make a 720-tick column last 30 000 us, and it counts bufferDone and flaggedEventReached
 * signals. Notifications the port posts reach their slots only when deliverNotifications() runs
 * the posted events. Failures surface as failed() signals collected by PortMessages, and
 * failNext() makes the next call of one operation return a chosen code so each error path can be
 * reached.
 */
#include "midi/MidiPort.h"
#include "core/Messages.h"
#include "midi/system/test/TestMidiSystem.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace lumisona::midi {

namespace {

using Op = TestMidiSystem::Operation;
using Message = TestMidiSystem::Message;

// A packed short message with the status in the low byte: 0x90, note 0x3C, velocity 0x64, recorded
// as the bytes 90 3C 64.
constexpr std::int32_t NoteOn = 0x00643C90;
// Queued as an event, but the playback tests expect it to leave no recorded message.
constexpr std::int32_t Nop = 0x02000000;
constexpr std::int32_t MediaEvent = 0x40000000; // notification flag only

// Runs the slot calls posted to the event loop; this is how notifications such as outputOpened
// reach the connected lambdas in these tests.
void deliverNotifications() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

// What ports told through failed(), in the form the application shows it.
struct PortMessages {
    QList<core::MessageRequest> list;
    void watch(MidiPort& port)
    {
        QObject::connect(&port, &MidiPort::failed, [this](const QString& title, const QString& text) {
            list.append(core::MessageRequest{title, text});
        });
    }
    int count() const { return int(list.size()); }
    const QList<core::MessageRequest>& shown() const { return list; }
};

// Input notifications as a port's input callback gets them.
struct InputLog {
    int opened = 0;
    int closed = 0;
    int errors = 0;
    // Each entry records the port, timestamp, packed message and calling thread, so tests can
    // check which thread delivered the input.
    std::vector<std::tuple<MidiPort*, std::int32_t, std::int32_t, std::thread::id>> data;
    std::function<void(MidiPort&, std::int32_t)> onData;

    MidiPort::InputCallback callback()
    {
        return [this](MidiPort& port, MidiInputNotification kind, std::int32_t timestamp, std::int32_t message,
                      MidiInputBytes) {
            switch (kind) {
            case MidiInputNotification::Opened:
                ++opened;
                break;
            case MidiInputNotification::Closed:
                ++closed;
                break;
            case MidiInputNotification::Error:
                ++errors;
                break;
            case MidiInputNotification::Data:
                // The entry is stored before onData runs, so a handler that throws still leaves
                // its message logged.
                data.emplace_back(&port, timestamp, message, std::this_thread::get_id());
                if (onData)
                    onData(port, message);
                break;
            case MidiInputNotification::LongData:
                break;
            }
        };
    }
};

// Builds an expected recorded message from a tick position, a microsecond time and hex bytes.
Message msg(std::uint32_t ticks, std::int64_t micros, const char* hex)
{
    return Message{ticks, micros, QByteArray::fromHex(hex)};
}

// A port on output 0 of the test system, set to 120 ticks per quarter and 5000 us per
// quarter, so a column of 720 ticks lasts 30 000 us.
struct Port {
    // With restarted set to false the constructor skips restart(), so a test can fill the ring
    // before starting playback itself.
    explicit Port(bool restarted = true)
    {
        shown.watch(port);
        port.openOutput(0);
        port.setTimeDivision(120);
        port.setTempo(5000);
        QObject::connect(&port, &MidiPort::bufferDone, [this] { ++outDone; });
        QObject::connect(&port, &MidiPort::flaggedEventReached, [this] { ++outEvent; });
        if (restarted)
            port.restart();
        // Delivers what the open and the restart posted, so later deliveries carry only the test's
        // own notifications.
        deliverNotifications();
    }

    // Queues one batch, closes the fill buffer and hands it to the system; every event in the
    // batch must be accepted.
    void batch(std::initializer_list<std::pair<std::int32_t, std::int32_t>> events)
    {
        for (const auto& [delta, event] : events)
            ASSERT_TRUE(port.queueEvent(delta, event));
        port.switchToNextBuffer();
        port.sendBuffer();
    }

    PortMessages shown;
    TestMidiSystem system;
    // Declared after system, so the port is built after the system it refers to and destroyed
    // before it.
    MidiPort port{system, nullptr};
    int outDone = 0;
    int outEvent = 0;
};

// ---- The ring ---------------------------------------------------------------------------

struct RingState {
    // A snapshot of the ring: the send, fill and done indices, the three state flags, and each
    // buffer's event count and free flag.
    int send, fill, done;
    bool canSend, canQueue, full;
    std::array<int, 4> count;
    std::array<bool, 4> free;
    friend bool operator==(const RingState&, const RingState&) = default;
    friend void PrintTo(const RingState& r, std::ostream* os)
    {
        *os << "send " << r.send << " fill " << r.fill << " done " << r.done << " canSend " << r.canSend << " canQueue "
            << r.canQueue << " full " << r.full << " count";
        for (int c : r.count)
            *os << ' ' << c;
        *os << " free";
        for (bool f : r.free)
            *os << ' ' << f;
    }
};

RingState ringOf(const MidiPort& p)
{
    // Reads the whole ring through the port's accessors so that one EXPECT_EQ compares it all;
    // PrintTo makes a mismatch readable.
    RingState r{p.sendIndex(), p.fillIndex(), p.doneIndex(), p.canSend(), p.canQueue(), p.full(), {}, {}};
    for (int i = 0; i < 4; ++i) {
        r.count[static_cast<std::size_t>(i)] = p.count(i);
        r.free[static_cast<std::size_t>(i)] = p.isFree(i);
    }
    return r;
}

struct RingCase {
    const char* name;
    // q = QueueMidiEvent (qN: N of them, each 720 ticks after the previous), w = SwitchNext,
    // s = Send, b = play until one buffer comes back, r = Restart, x = Stop
    std::string steps;
    RingState expected;
    std::optional<bool> lastQueued = std::nullopt; // checked when given
    int outDone = 0;
};

constexpr bool T = true;
constexpr bool F = false;

void runSteps(Port& p, const std::string& steps, std::optional<bool>& lastQueued);

TEST(MidiPortRing, FollowsTheRulesOfTheRing)
{
    // Each "q w s" fills one buffer with a single event, switches and sends it. Four of them hand
    // over the whole ring with nothing returned.
    const std::string fourBatches = "q w s q w s q w s q w s ";
    // In the expected states, four sends wrap the send index back to 0 with every buffer held. 640
    // events keep full false while 641 set it, a buffer stops at 769 events, and the first
    // returned buffer moves done to 1 and zeroes its count.
    const std::vector<RingCase> cases = {
        {"fresh open", "", {0, 0, 0, T, T, F, {0, 0, 0, 0}, {T, T, T, T}}},
        {"Send of an empty buffer hands nothing over", "s", {0, 0, 0, F, T, F, {0, 0, 0, 0}, {T, T, T, T}}},
        {"one batch handed over", "q w s", {1, 1, 0, T, T, F, {1, 0, 0, 0}, {F, T, T, T}}},
        {"four batches without a buffer back", fourBatches, {0, 0, 0, F, F, F, {1, 1, 1, 1}, {F, F, F, F}}},
        {"then QueueMidiEvent stores nothing", fourBatches + "q", {0, 0, 0, F, F, F, {1, 1, 1, 1}, {F, F, F, F}}, F},
        {"the high-water check still runs for a refused event",
         "q700 w s q w s q w s q w s q",
         {0, 0, 0, F, F, T, {700, 1, 1, 1}, {F, F, F, F}},
         F},
        {"Send of a buffer the system holds", fourBatches + "w s", {0, 1, 0, F, T, F, {1, 1, 1, 1}, {F, F, F, F}}},
        {"an event for a fill buffer the system holds is refused",
         fourBatches + "w s q",
         {0, 1, 0, F, T, F, {1, 1, 1, 1}, {F, F, F, F}},
         F},
        {"SwitchNext onto the send index", "q w q w q w q w", {0, 0, 0, T, F, F, {1, 1, 1, 1}, {T, T, T, T}}},
        {"SwitchNext onto the done index", "q w s q w q w q w", {1, 0, 0, T, F, F, {1, 1, 1, 1}, {F, T, T, T}}},
        {"a buffer back in lockstep", fourBatches + "b", {0, 0, 1, F, T, F, {0, 1, 1, 1}, {T, F, F, F}}, {}, 1},
        {"steady play: the buffer back takes the next batch",
         fourBatches + "b q w s",
         {1, 1, 1, F, F, F, {1, 1, 1, 1}, {F, F, F, F}},
         T,
         1},
        {"a buffer back out of lockstep leaves the fill buffer's events",
         "q w s q b",
         {1, 1, 1, T, T, F, {0, 1, 0, 0}, {T, T, T, T}},
         T,
         1},
        {"a buffer back out of lockstep starts empty when filled next",
         "q w s q w s b b q w q w q",
         {2, 0, 2, T, T, F, {1, 0, 1, 1}, {T, T, T, T}},
         T,
         2},
        {"640 events stay below the high-water mark", "q640", {0, 0, 0, T, T, F, {640, 0, 0, 0}, {T, T, T, T}}, T},
        {"641 events pass the high-water mark", "q641", {0, 0, 0, T, T, T, {641, 0, 0, 0}, {T, T, T, T}}, T},
        {"SwitchNext clears full", "q641 w", {0, 1, 0, T, T, F, {641, 0, 0, 0}, {T, T, T, T}}},
        {"a buffer of 769 events refuses the next one", "q770", {0, 0, 0, T, T, T, {769, 0, 0, 0}, {T, T, T, T}}, F},
        {"Restart resets indices and counts and keeps the free flags",
         "q w s q w s r",
         {0, 0, 0, T, T, F, {0, 0, 0, 0}, {F, F, T, T}}},
        {"Stop takes every buffer back", "q w s q w s x", {0, 0, 0, F, T, F, {0, 0, 0, 0}, {T, T, T, T}}},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh, restarted port, and none may raise a message box.
        Port p;
        std::optional<bool> lastQueued;
        runSteps(p, c.steps, lastQueued);
        EXPECT_EQ(ringOf(p.port), c.expected);
        if (c.lastQueued) {
            EXPECT_EQ(lastQueued, c.lastQueued);
        }
        // outDone counts bufferDone signals, one for each 'b' step that saw a buffer come back.
        EXPECT_EQ(p.outDone, c.outDone);
        EXPECT_EQ(p.shown.count(), 0);
    }
}

void runSteps(Port& p, const std::string& steps, std::optional<bool>& lastQueued)
{
    std::istringstream in(steps);
    std::string step;
    while (in >> step) {
        switch (step[0]) {
        case 'q': {
            // A number after q repeats the queue: q641 queues 641 events of delta 720. lastQueued
            // keeps only the last result.
            const int n = step.size() > 1 ? std::stoi(step.substr(1)) : 1;
            for (int i = 0; i < n; ++i)
                lastQueued = p.port.queueEvent(720, NoteOn);
            break;
        }
        case 'w':
            p.port.switchToNextBuffer();
            break;
        case 's':
            p.port.sendBuffer();
            break;
        case 'b': {
            const int before = p.outDone;
            // Advances one 30 000 us column at a time until a bufferDone arrives, giving up after
            // 1000 columns.
            for (int i = 0; i < 1000 && p.outDone == before; ++i)
                p.system.advance(30000);
            break;
        }
        case 'r':
            p.port.restart();
            break;
        case 'x':
            p.port.stop();
            break;
        default:
            FAIL() << "unknown step " << step;
        }
    }
}

TEST(MidiPortRing, ARefusedEventOverwritesNothing)
{
    Port p;
    // Fills buffer 0 exactly, using each slot's index as its delta so every slot can be
    // recognised.
    for (int i = 0; i < MidiPort::BufferEvents; ++i)
        ASSERT_TRUE(p.port.queueEvent(i, NoteOn));
    // The refused event must neither overwrite slot 768 nor land in buffer 1.
    EXPECT_FALSE(p.port.queueEvent(9999, Nop));
    for (int i = 0; i < MidiPort::BufferEvents; ++i)
        ASSERT_EQ(p.port.queuedEvent(0, i).delta, static_cast<std::uint32_t>(i));
    EXPECT_EQ(p.port.queuedEvent(0, 768).event, static_cast<std::uint32_t>(NoteOn));
    EXPECT_EQ(p.port.queuedEvent(1, 0).delta, 0u) << "nothing spills into the next buffer";
}

TEST(MidiPortRing, NothingIsQueuedBeforeTheOutputIsOpen)
{
    TestMidiSystem system;
    MidiPort port(system, nullptr);
    // With no output open, the port refuses events and buffer 0 stays empty.
    EXPECT_FALSE(port.queueEvent(0, NoteOn));
    EXPECT_EQ(port.count(0), 0);
}

// ---- Playing ------------------------------------------------------------------------------

TEST(MidiPortPlay, BatchesFedOnEachBufferBackPlayAtExactTimes)
{
    Port p(false);
    int column = 0;
    // One column per batch, as the column renderer feeds: a note, then the end-of-batch marker.
    const auto feed = [&] {
        // Feeds at most eight columns, and only while a buffer is free, so the feeds triggered by
        // bufferDone stop once all eight are queued.
        if (column == 8 || !p.port.canQueue())
            return;
        // Column k plays note 40+k at velocity 0x64. Its 720-tick delta places it at tick 720k,
        // which is 30 000k us.
        p.port.queueEvent(column == 0 ? 0 : 720, 0x00640090 | ((40 + column) << 8));
        p.port.queueEvent(0, Nop);
        p.port.switchToNextBuffer();
        if (p.port.canSend())
            p.port.sendBuffer();
        ++column;
    };
    // Replaces the fixture's bufferDone counter with one that also feeds the next column.
    QObject::disconnect(&p.port, &MidiPort::bufferDone, nullptr, nullptr);
    QObject::connect(&p.port, &MidiPort::bufferDone, [&] {
        ++p.outDone;
        feed();
    });
    // Four feeds fill the ring before playback; the other four come one per returned buffer.
    for (int i = 0; i < 4; ++i)
        feed();
    EXPECT_EQ(column, 4);
    // Playback starts only here, so the first note sounds at time 0.
    p.port.restart();
    p.system.advance(300000);

    QList<Message> expected;
    for (int k = 0; k < 8; ++k)
        expected.append(Message{static_cast<std::uint32_t>(720 * k), 30000 * k,
                                QByteArray::fromHex("90") + char(40 + k) + QByteArray::fromHex("64")});
    EXPECT_EQ(p.system.messages(0), expected);
    EXPECT_EQ(p.outDone, 8);
    EXPECT_EQ(ringOf(p.port), (RingState{0, 0, 0, F, T, F, {0, 0, 0, 0}, {T, T, T, T}}));
    // 300 000 us at 5000 us per quarter is 60 quarters, and 60 × 120 = 7200 ticks.
    EXPECT_EQ(p.port.position(), 7200);
}

TEST(MidiPortPlay, ATempoChangeWhilePlayingTimesLaterEventsByTheNewTempo)
{
    Port p;
    p.batch({{720, NoteOn}, {720, NoteOn + 0x100}, {0, Nop}});
    // 15 000 us is 3 quarters, which is 360 ticks into the first 720-tick delta.
    p.system.advance(15000);
    EXPECT_EQ(p.port.position(), 360);
    p.port.setTempo(10000);
    EXPECT_EQ(p.port.tempo(), 10000u);
    p.system.advance(200000);
    // The remaining 360 ticks take 3 quarters at 10 000 us, so the first note sounds at 15 000 +
    // 30 000 = 45 000 us. The next 720 ticks take 60 000 us, giving 105 000.
    EXPECT_EQ(p.system.messages(0), (QList<Message>{msg(720, 45000, "903C64"), msg(1440, 105000, "903D64")}));
}

TEST(MidiPortPlay, PauseKeepsTheBuffersAndRestartResumes)
{
    Port p;
    // A note at tick 720 and its note off (status 0x80) at tick 1440.
    p.batch({{720, NoteOn}, {720, 0x00003C80}});
    p.system.advance(45000);
    // At 45 000 us the note on at 30 000 has played and the note off has not.
    p.port.pause();
    EXPECT_EQ(p.port.position(), 1080);
    p.system.advance(100000);
    EXPECT_EQ(p.port.position(), 1080);
    EXPECT_EQ(p.outDone, 0);
    EXPECT_EQ(p.system.messages(0).size(), 1);
    p.port.restart();
    p.system.advance(100000);
    // Restart comes at 145 000 us. The 360 ticks left take 15 000 us, so the note off lands at 160
    // 000 us with tick 1440.
    EXPECT_EQ(p.system.messages(0), (QList<Message>{msg(720, 30000, "903C64"), msg(1440, 160000, "803C00")}));
    EXPECT_EQ(p.outDone, 1);
}

// A stop leaves the ring rewound with every buffer free. The stream gives its buffers back
// later through the event loop; those returns belong to the play that ended and must not
// move the rewound ring, so the next play can hand over all four again.
TEST(MidiPortPlay, AStopRewindsTheRingAndTheStreamsLateReturnsLeaveItSo)
{
    // Runs once with three and once with four buffers handed over when the stop comes.
    for (const int inFlight : {3, 4}) {
        Port p;
        for (int i = 0; i < inFlight; ++i)
            p.batch({{720, NoteOn}});
        p.system.advance(10000);
        p.port.stop();
        const RingState rewound{0, 0, 0, F, T, F, {0, 0, 0, 0}, {T, T, T, T}};
        EXPECT_EQ(ringOf(p.port), rewound) << inFlight;
        deliverNotifications();
        EXPECT_EQ(p.outDone, 0) << "the stopped play's buffers are not told back";
        EXPECT_EQ(ringOf(p.port), rewound) << inFlight;
        // Without a restart the clock does not run, so nothing plays and the position stays 0.
        p.system.advance(200000);
        EXPECT_TRUE(p.system.messages(0).isEmpty());
        EXPECT_EQ(p.port.position(), 0);
        // The next play: four batches handed over, each told back once it has played.
        for (int i = 0; i < 4; ++i)
            p.batch({{720, NoteOn}});
        EXPECT_EQ(ringOf(p.port), (RingState{0, 0, 0, F, F, F, {1, 1, 1, 1}, {F, F, F, F}})) << inFlight;
        p.port.restart();
        // Four columns of 30 000 us play each batch's note and return each buffer once.
        p.system.advance(4 * 30000);
        EXPECT_EQ(p.outDone, 4) << inFlight;
        EXPECT_EQ(p.system.messages(0).size(), 4) << inFlight;
    }
}

TEST(MidiPortPlay, AFlaggedEventIsToldWhenReached)
{
    Port p;
    // Both the bare flag and the flagged note sit at tick 720, which is 30 000 us.
    p.batch({{720, MediaEvent}, {0, NoteOn | MediaEvent}});
    p.system.advance(29999);
    EXPECT_EQ(p.outEvent, 0);
    p.system.advance(1);
    // Each flagged event is told once when the clock reaches it.
    EXPECT_EQ(p.outEvent, 2);
    EXPECT_EQ(p.system.messages(0), QList<Message>{msg(720, 30000, "903C64")}) << "a flag alone sounds nothing";
}

TEST(MidiPortPlay, ThePositionAdvancesWhileStarved)
{
    Port p;
    EXPECT_EQ(p.port.position(), 0);
    p.system.advance(30000);
    EXPECT_EQ(p.port.position(), 720);
    p.system.advance(45000);
    // 75 000 us in all is 15 quarters, which is 1800 ticks, even though no buffer is queued.
    EXPECT_EQ(p.port.position(), 1800);
}

TEST(MidiPortPlay, PosIsZeroWithoutAMessageWhenTheCallFails)
{
    Port p;
    p.system.advance(30000);
    // Only the next Position call fails. It yields 0 and stores the code without a box, and the
    // following call reads the clock again.
    p.system.failNext(Op::Position, MidiResult::InvalidHandle);
    EXPECT_EQ(p.port.position(), 0);
    EXPECT_EQ(p.port.lastResult(), MidiResult::InvalidHandle);
    EXPECT_EQ(p.shown.count(), 0);
    EXPECT_EQ(p.port.position(), 720);
}

// ---- Messages -----------------------------------------------------------------------------

TEST(MidiPortMessages, ShortMessagesArePackedStatusFirst)
{
    Port p;
    p.system.advance(15000);
    EXPECT_TRUE(p.port.sendShort(0x90, 60, 100));
    // sendShortWord takes the packed form, low byte first: 0x7BB3 is recorded as B3 7B 00, while
    // 0x05C2 is recorded as only C2 05.
    EXPECT_TRUE(p.port.sendShortWord(0x00007BB3));
    EXPECT_TRUE(p.port.sendShortWord(0x000005C2));
    // Every message is stamped with the current position: 360 ticks at 15 000 us.
    EXPECT_EQ(p.system.messages(0),
              (QList<Message>{msg(360, 15000, "903C64"), msg(360, 15000, "B37B00"), msg(360, 15000, "C205")}));
}

TEST(MidiPortMessages, AllNotesOffGoesToSixteenChannelsOnlyWhenOpen)
{
    PortMessages shown;
    TestMidiSystem system;
    MidiPort port(system, nullptr);
    shown.watch(port);
    // Before openOutput, allNotesOff sends nothing and both sends report false, all without a box.
    port.allNotesOff();
    EXPECT_FALSE(port.sendShort(0x90, 60, 100));
    EXPECT_FALSE(port.sendLong(QByteArray::fromHex("F07E7F0901F7")));
    port.openOutput(0);
    port.allNotesOff();
    QList<Message> expected;
    for (int c = 0; c < 16; ++c)
        expected.append(Message{0, 0, QByteArray(1, char(0xB0 + c)) + QByteArray::fromHex("7B00")});
    EXPECT_EQ(system.messages(0), expected);
    EXPECT_EQ(shown.count(), 0);
}

TEST(MidiPortMessages, LongMessagesUpTo255BytesAreSent)
{
    Port p;
    EXPECT_TRUE(p.port.sendLong(QByteArray::fromHex("F07E7F0901F7")));
    // 256 bytes exceed the limit, so the send fails with InvalidParam and no box, and nothing is
    // recorded.
    EXPECT_FALSE(p.port.sendLong(QByteArray(256, char(0x55))));
    EXPECT_EQ(p.port.lastResult(), MidiResult::InvalidParam);
    EXPECT_EQ(p.system.messages(0), QList<Message>{msg(0, 0, "F07E7F0901F7")});
    EXPECT_EQ(p.shown.count(), 0);
}

TEST(MidiPortMessages, VolumeGoesToTheDevice)
{
    Port p;
    EXPECT_EQ(p.port.setVolume(0x00800080), MidiResult::Ok);
    EXPECT_EQ(p.system.volume(0), 0x00800080u);
}

// ---- Failures -----------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    Op operation;
    MidiResult code;
    std::function<bool(MidiPort&)> call; // returns what the call reported, when it reports
    std::optional<QString> shownText;    // nothing: no message box
    // Stop stores the results of its four unprepare calls after its own.
    MidiResult lastResult() const { return operation == Op::Stop ? MidiResult::Ok : code; }
};

// The text expected when no standard text exists for a code, as for MidiResult(4242).
const QString strange = QStringLiteral("Strange error number returned!");

TEST(MidiPortFailures, FailedCallsAreShownWithTheirOwnTexts)
{
    // Each case fails one operation once. call returns true when the port reported the failure;
    // for calls that report nothing, the lambda returns true.
    const std::vector<FailureCase> cases = {
        {"restart", Op::Restart, MidiResult::NotReady,
         [](MidiPort& p) {
             p.restart();
             return true;
         },
         standardMidiErrorText(MidiResult::NotReady)},
        {"a code without text", Op::Restart, MidiResult(4242),
         [](MidiPort& p) {
             p.restart();
             return true;
         },
         strange},
        {"pause", Op::Pause, MidiResult::Error,
         [](MidiPort& p) {
             p.pause();
             return true;
         },
         standardMidiErrorText(MidiResult::Error)},
        {"stop", Op::Stop, MidiResult::Error,
         [](MidiPort& p) {
             p.stop();
             return true;
         },
         standardMidiErrorText(MidiResult::Error)},
        {"tempo", Op::SetTempo, MidiResult::InvalidParam,
         [](MidiPort& p) {
             p.setTempo(1);
             return true;
         },
         standardMidiErrorText(MidiResult::InvalidParam)},
        {"time division", Op::SetTimeDivision, MidiResult::InvalidParam,
         [](MidiPort& p) {
             p.setTimeDivision(1);
             return true;
         },
         standardMidiErrorText(MidiResult::InvalidParam)},
        {"reset", Op::Reset, MidiResult::NotSupported,
         [](MidiPort& p) {
             p.reset();
             return true;
         },
         standardMidiErrorText(MidiResult::NotSupported)},
        {"short message", Op::ShortMessage, MidiResult::NotReady, [](MidiPort& p) { return !p.sendShort(0x90, 1, 2); },
         standardMidiErrorText(MidiResult::NotReady)},
        {"long message: no box", Op::LongMessage, MidiResult::NotReady,
         [](MidiPort& p) { return !p.sendLong("\xF0\xF7"); }, std::nullopt},
        {"position: no box", Op::Position, MidiResult::Error, [](MidiPort& p) { return p.position() == 0; },
         std::nullopt},
        {"input start", Op::InputStart, MidiResult::Error,
         [](MidiPort& p) {
             p.startInput();
             return true;
         },
         standardMidiErrorText(MidiResult::Error)},
        {"input stop", Op::InputStop, MidiResult::Error,
         [](MidiPort& p) {
             p.stopInput();
             return true;
         },
         standardMidiErrorText(MidiResult::Error)},
        {"input reset", Op::InputReset, MidiResult::Error,
         [](MidiPort& p) {
             p.resetInput();
             return true;
         },
         standardMidiErrorText(MidiResult::Error)},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Port p;
        // An open input lets the input start, stop and reset cases reach the system.
        p.port.openInput(0);
        p.system.failNext(c.operation, c.code);
        EXPECT_TRUE(c.call(p.port));
        EXPECT_EQ(p.port.lastResult(), c.lastResult());
        const QList<core::MessageRequest> shown = p.shown.shown();
        ASSERT_EQ(shown.size(), c.shownText ? 1 : 0);
        if (c.shownText) {
            // Failure boxes carry a single-space title and an Ok button.
            EXPECT_EQ(shown[0].title, QStringLiteral(" "));
            EXPECT_EQ(shown[0].text, *c.shownText);
            EXPECT_EQ(shown[0].buttons, core::MsgButtons::Ok);
        }
    }
}

TEST(MidiPortFailures, AFailedOpenLeavesTheOutputClosedAndItsCallsSilent)
{
    PortMessages shown;
    TestMidiSystem system;
    MidiPort port(system, nullptr);
    shown.watch(port);
    system.failNext(Op::OpenOutput, MidiResult::Allocated);
    port.openOutput(0);
    EXPECT_FALSE(port.outputOpen());
    EXPECT_EQ(port.lastResult(), MidiResult::Allocated);
    ASSERT_EQ(shown.count(), 1);
    // After the failed open, every later call is refused silently: no further box, no recorded
    // message, and tempo() stays 0.
    EXPECT_EQ(shown.shown()[0].text, *standardMidiErrorText(MidiResult::Allocated));
    EXPECT_FALSE(port.sendShort(0x90, 60, 100));
    port.setTempo(7000);
    port.setTimeDivision(96);
    EXPECT_EQ(port.tempo(), 0u) << "nothing reached a stream";
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(system.messages(0).isEmpty());
}

TEST(MidiPortFailures, AFailedQueueStillMovesTheSendIndexOn)
{
    Port p;
    // The failed hand-over still advances the send index and leaves buffer 0 held. It is shown
    // once, and nothing plays.
    p.system.failNext(Op::QueueBuffer, MidiResult::NoMemory);
    p.batch({{0, NoteOn}});
    EXPECT_EQ(p.port.sendIndex(), 1);
    EXPECT_FALSE(p.port.isFree(0));
    EXPECT_EQ(p.shown.count(), 1);
    p.system.advance(100000);
    EXPECT_TRUE(p.system.messages(0).isEmpty());
}

TEST(MidiPortFailures, VolumeFailuresAreReturnedNotStoredOrShown)
{
    Port p;
    p.system.failNext(Op::SetVolume, MidiResult::NotSupported);
    // setVolume returns the code to its caller, leaving lastResult at Ok and showing no box.
    EXPECT_EQ(p.port.setVolume(0xFFFFFFFF), MidiResult::NotSupported);
    EXPECT_EQ(p.port.lastResult(), MidiResult::Ok);
    EXPECT_EQ(p.shown.count(), 0);
}

TEST(MidiPortFailures, AnExceptionFromTheInputCallbackIsToldAndInputGoesOn)
{
    Port p;
    InputLog log;
    // Every Data notification throws, so each of the two inputs below raises one box titled
    // Lumisona that carries the exception text.
    log.onData = [](MidiPort&, std::int32_t) { throw std::runtime_error("el manejador falló"); };
    p.port.setInputCallback(log.callback());
    p.port.openInput(0);
    p.port.startInput();
    p.system.injectInput(0, 0x00403C90, 1);
    p.system.injectInput(0, 0x00003C80, 2);
    EXPECT_EQ(log.data.size(), 2u) << "input goes on after a failed handler";
    ASSERT_EQ(p.shown.count(), 2);
    EXPECT_EQ(p.shown.shown()[0].title, QStringLiteral("Lumisona"));
    EXPECT_EQ(p.shown.shown()[0].text, QStringLiteral("el manejador falló"));
}

TEST(MidiErrorText, EveryKnownCodeHasItsOwnTextAndUnknownCodesNone)
{
    // These known codes must each have a distinct, non-empty text, while the neighbouring codes
    // 12, 63, 66, 68, 511, 514 and 4242 get none.
    const std::uint32_t known[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 64, 65, 67, 512, 513};
    QStringList texts;
    for (std::uint32_t code : known) {
        const auto text = standardMidiErrorText(MidiResult(code));
        ASSERT_TRUE(text) << code;
        EXPECT_FALSE(text->isEmpty());
        texts.append(*text);
    }
    texts.removeDuplicates();
    EXPECT_EQ(texts.size(), static_cast<qsizetype>(std::size(known)));
    for (std::uint32_t code : {12u, 63u, 66u, 68u, 511u, 514u, 4242u})
        EXPECT_FALSE(standardMidiErrorText(MidiResult(code))) << code;
    TestMidiSystem system;
    // The test system's errorText gives the same text as the shared table.
    EXPECT_EQ(system.errorText(MidiResult::NoSoundFont), standardMidiErrorText(MidiResult::NoSoundFont));
}

// ---- Open and close, input --------------------------------------------------------------

TEST(MidiPortOpen, OpenAndCloseAreToldThroughTheEventLoop)
{
    PortMessages shown;
    TestMidiSystem system;
    MidiPort port(system, nullptr);
    shown.watch(port);
    QStringList events;
    QObject::connect(&port, &MidiPort::outputOpened, [&] { events << "open"; });
    QObject::connect(&port, &MidiPort::outputClosed, [&] { events << "close"; });
    port.openOutput(0);
    EXPECT_TRUE(port.outputOpen());
    EXPECT_TRUE(system.outputOpen(0));
    // openOutput opens the device at once, but outputOpened is delivered only when the posted
    // events run.
    EXPECT_TRUE(events.isEmpty());
    deliverNotifications();
    EXPECT_EQ(events, QStringList{"open"});
    port.closeOutput();
    EXPECT_FALSE(port.outputOpen());
    // Closing the output also clears the ring's send and queue permissions.
    EXPECT_FALSE(port.canSend());
    EXPECT_FALSE(port.canQueue());
    EXPECT_FALSE(system.outputOpen(0));
    deliverNotifications();
    EXPECT_EQ(events, (QStringList{"open", "close"}));
    EXPECT_EQ(shown.count(), 0);
}

TEST(MidiPortOpen, DestructionClosesOutputAndInput)
{
    TestMidiSystem system;
    InputLog log;
    {
        MidiPort port(system, nullptr);
        port.setInputCallback(log.callback());
        port.openOutput(0);
        port.openInput(0);
    }
    EXPECT_FALSE(system.outputOpen(0));
    EXPECT_FALSE(system.inputOpen(0));
    EXPECT_EQ(log.closed, 1);
}

TEST(MidiPortInput, InputMessagesReachTheCallbackOnTheInputThread)
{
    Port p;
    InputLog log;
    // The handler echoes each input to the output, so the output records the same bytes at time 0.
    log.onData = [](MidiPort& port, std::int32_t message) { port.sendShortWord(message); }; // the echo
    p.port.setInputCallback(log.callback());
    p.port.openInput(0);
    EXPECT_TRUE(p.port.inputOpen());
    EXPECT_EQ(log.opened, 1);
    // Input that arrives before startInput is rejected by the system.
    EXPECT_FALSE(p.system.injectInput(0, 0x00403C90, 5)) << "not started yet";
    p.port.startInput();

    std::thread::id inputThread;
    // Injecting from a separate thread shows that the callback runs on the thread that delivers
    // the input, not on the test thread.
    std::thread([&] {
        inputThread = std::this_thread::get_id();
        p.system.injectInput(0, 0x00403C90, 1234);
        p.system.injectInput(0, 0x00003C80, 1500);
    }).join();
    using Data = std::tuple<MidiPort*, std::int32_t, std::int32_t, std::thread::id>;
    EXPECT_EQ(log.data,
              (std::vector<Data>{{&p.port, 1234, 0x00403C90, inputThread}, {&p.port, 1500, 0x00003C80, inputThread}}));
    EXPECT_EQ(p.system.messages(0), (QList<Message>{msg(0, 0, "903C40"), msg(0, 0, "803C00")}));
    // An input error reaches the callback as an Error notification.
    p.system.injectInputError(0);
    EXPECT_EQ(log.errors, 1);
    p.port.stopInput();
    EXPECT_FALSE(p.system.injectInput(0, 0x00403C90, 2000));
}

TEST(MidiPortInput, OpeningAnOpenInputOnlyRecordsTheDevice)
{
    Port p;
    p.system.setInputNames({"uno", "dos", "tres", "cuatro"});
    InputLog log;
    p.port.setInputCallback(log.callback());
    p.port.openInput(1);
    // With input 1 already open, openInput(3) only records 3 as the device id. Device 3 is never
    // opened, and Opened is told once.
    p.port.openInput(3);
    EXPECT_EQ(p.port.inputDeviceId(), 3u);
    EXPECT_EQ(log.opened, 1);
    EXPECT_TRUE(p.system.inputOpen(1));
    EXPECT_FALSE(p.system.inputOpen(3));
    p.port.closeInput();
    // The second close does nothing, so Closed is told only once.
    p.port.closeInput();
    EXPECT_EQ(log.closed, 1);
    EXPECT_FALSE(p.port.inputOpen());
    EXPECT_FALSE(p.system.inputOpen(1));
}

TEST(MidiPortInput, AFailedOpeninLeavesTheInputClosed)
{
    Port p;
    // Opening device 5 fails with BadDeviceId, which is shown once, and the input stays closed.
    p.port.openInput(5);
    EXPECT_FALSE(p.port.inputOpen());
    EXPECT_EQ(p.port.lastResult(), MidiResult::BadDeviceId);
    ASSERT_EQ(p.shown.count(), 1);
    EXPECT_EQ(p.shown.shown()[0].text, *standardMidiErrorText(MidiResult::BadDeviceId));
}

// ---- Component table and devices ------------------------------------------------------

TEST(PortInputSlots, SeventeenPortsTakeInputEachGivingItsSlotBack)
{
    PortMessages shown;
    TestMidiSystem system({"salida"}, {"entrada"});
    std::vector<std::unique_ptr<MidiPort>> ports;
    for (int i = 0; i < PortInputSlots::Count; ++i) {
        ports.push_back(std::make_unique<MidiPort>(system, nullptr));
        // Each live port takes the next input slot index in order.
        EXPECT_EQ(ports.back()->instanceIndex(), i);
    }

    MidiPort extra(system, nullptr);
    shown.watch(extra);
    // Once every slot is taken, a port gets -1. Its input open is refused with a message naming 17
    // ports, while its output still works.
    EXPECT_EQ(extra.instanceIndex(), -1);
    extra.openInput(0);
    EXPECT_FALSE(extra.inputOpen());
    EXPECT_FALSE(system.inputOpen(0));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.shown()[0].text,
              QStringLiteral("No se puede abrir la entrada MIDI: ya hay 17 puertos MIDI en uso."));
    extra.openOutput(0);
    EXPECT_TRUE(extra.sendShort(0x90, 60, 1)) << "its output works";
    EXPECT_EQ(system.messages(0).size(), 1);

    // Destroying port 3 frees its slot, which the next port then takes.
    ports[3].reset();
    MidiPort again(system, nullptr);
    EXPECT_EQ(again.instanceIndex(), 3) << "the slot given back is taken again";
    again.openInput(0);
    EXPECT_TRUE(again.inputOpen());
}

TEST(Devices, CountsAndNamesComeFromTheSystem)
{
    TestMidiSystem system({"Sintetizador interno", "Un puerto con un nombre muy largo: 128:0"}, {"Teclado"});
    EXPECT_EQ(system.outputDeviceCount(), 2u);
    EXPECT_EQ(system.inputDeviceCount(), 1u);
    EXPECT_EQ(system.outputDeviceName(0), QStringLiteral("Sintetizador interno"));
    EXPECT_EQ(system.outputDeviceName(1), QStringLiteral("Un puerto con un nombre muy largo: 128:0")) << "shown whole";
    EXPECT_EQ(system.inputDeviceName(0), QStringLiteral("Teclado"));
    // An index past the device list yields an empty name.
    EXPECT_EQ(system.outputDeviceName(2), QString());
    EXPECT_EQ(system.inputDeviceName(7), QString());
}

} // namespace

} // namespace lumisona::midi
