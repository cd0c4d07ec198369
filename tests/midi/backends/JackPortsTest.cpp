// The MIDI ports through a real JACK server (scripts/test.sh starts one with the dummy
// driver): other JACK clients play into Lumisona and record it.
#include "BackendTestSupport.h"

#include "midi/system/DeviceListing.h"
#include "midi/system/ScheduledStream.h"
#include "midi/system/platform/PlatformMidiSystem.h"
#include "midi/system/rtmidi/RtMidiBackend.h"
#include "support/JackRecorder.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>

namespace lumisona::midi {

namespace {

using namespace std::chrono_literals;

using Recorder = support::JackRecorder;

int indexOf(unsigned count, const std::function<QString(unsigned)>& name, const QString& wanted)
{
    for (unsigned i = 0; i < count; ++i)
        if (name(i) == wanted)
            return int(i);
    return -1;
}

class JackPortsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RtMidiBackend::jackRunning()) {
            if (support::jackRequired())
                FAIL() << support::NoJackServer;
            GTEST_SKIP() << support::NoJackServer;
        }
        system = std::make_unique<PlatformMidiSystem>();
        system->setProblemHandler([this](const QString&, const QString& text) {
            std::lock_guard lock(toldMutex);
            told << text;
        });
    }
    int output(const QString& name)
    {
        return indexOf(
            system->outputDeviceCount(), [this](unsigned i) { return system->outputDeviceName(i); }, name);
    }
    int input(const QString& name)
    {
        return indexOf(
            system->inputDeviceCount(), [this](unsigned i) { return system->inputDeviceName(i); }, name);
    }
    QStringList toldSoFar()
    {
        std::lock_guard lock(toldMutex);
        return told;
    }

    std::unique_ptr<PlatformMidiSystem> system;
    std::mutex toldMutex;
    QStringList told;
};

TEST_F(JackPortsTest, PortsAreListedByTheirSystemWithLumisonasOwnLast)
{
    StderrCapture stderrText;
    Recorder other("Sinte de prueba");
    system->refreshDevices();
    const int synth = output(QStringLiteral("JACK: Sinte de prueba:grabar"));
    EXPECT_GT(synth, 0) << qPrintable(deviceListingText(*system));
    EXPECT_EQ(system->outputDeviceName(system->outputDeviceCount() - 1), RtMidiBackend::OwnPortName);
    EXPECT_EQ(system->inputDeviceName(system->inputDeviceCount() - 1), RtMidiBackend::OwnPortName);
    const QString listing = deviceListingText(*system);
    EXPECT_TRUE(listing.contains(QStringLiteral("JACK: Sinte de prueba:grabar"))) << qPrintable(listing);
    EXPECT_TRUE(listing.contains(RtMidiBackend::OwnPortName)) << qPrintable(listing);

    // A port that comes later is listed when the list is made again; the first keeps its number.
    Recorder later("Otro programa");
    system->refreshDevices();
    EXPECT_EQ(output(QStringLiteral("JACK: Sinte de prueba:grabar")), synth);
    EXPECT_GT(output(QStringLiteral("JACK: Otro programa:grabar")), 0);
    EXPECT_EQ(stderrText.text(), QByteArray());
}

// The numbers the settings keep stay with their ports when the system lists them in
// another order the next time; a chosen port that is gone keeps its number, missing.
TEST_F(JackPortsTest, DevicesKeepTheirNumbersWhenPortsComeBackInAnotherOrder)
{
    std::vector<MidiSystem::RememberedDevice> remembered;
    int first = -1;
    int second = -1;
    {
        Recorder a("Primero");
        Recorder b("Segundo");
        PlatformMidiSystem before;
        first = indexOf(
            before.outputDeviceCount(), [&](unsigned i) { return before.outputDeviceName(i); },
            QStringLiteral("JACK: Primero:grabar"));
        second = indexOf(
            before.outputDeviceCount(), [&](unsigned i) { return before.outputDeviceName(i); },
            QStringLiteral("JACK: Segundo:grabar"));
        ASSERT_GT(first, 0);
        ASSERT_GT(second, first);
        for (unsigned i = 0; i < before.outputDeviceCount(); ++i)
            remembered.push_back({before.outputDeviceId(i), true});
    }
    // The programs start again, the other way round: the system lists the second first.
    auto b = std::make_unique<Recorder>("Segundo");
    auto a = std::make_unique<Recorder>("Primero");
    PlatformMidiSystem unremembering;
    EXPECT_LT(output(QStringLiteral("JACK: Segundo:grabar")), output(QStringLiteral("JACK: Primero:grabar")))
        << "for this test the system must list them the other way round";
    PlatformMidiSystem after;
    after.rememberDevices(remembered, {});
    EXPECT_EQ(after.outputDeviceName(unsigned(first)), QStringLiteral("JACK: Primero:grabar"));
    EXPECT_EQ(after.outputDeviceName(unsigned(second)), QStringLiteral("JACK: Segundo:grabar"));

    a.reset();
    PlatformMidiSystem gone;
    gone.rememberDevices(remembered, {});
    EXPECT_EQ(gone.outputDeviceName(unsigned(first)), QStringLiteral("JACK: Primero:grabar (no está)"));
    EXPECT_EQ(gone.outputDeviceName(unsigned(second)), QStringLiteral("JACK: Segundo:grabar"));
    std::unique_ptr<MidiOutputStream> stream;
    EXPECT_EQ(gone.openOutput(unsigned(first), stream), MidiResult::BadDeviceId);
    EXPECT_EQ(gone.openOutput(unsigned(second), stream), MidiResult::Ok);
}

TEST_F(JackPortsTest, PlayingToAJackPortDeliversEveryMessageInOrder)
{
    Recorder other("Grabadora");
    system->refreshDevices();
    const int device = output(QStringLiteral("JACK: Grabadora:grabar"));
    ASSERT_GT(device, 0);
    std::unique_ptr<MidiOutputStream> stream;
    ASSERT_EQ(system->openOutput(unsigned(device), stream), MidiResult::Ok);

    // A phrase of 24 notes, one every 20 ms (ticks of 1 ms: division 1000 at 1 s a beat).
    std::vector<MidiStreamEvent> events;
    std::vector<std::vector<unsigned char>> expected;
    for (int i = 0; i < 24; ++i) {
        const auto key = std::uint32_t(48 + i);
        events.push_back({i == 0 ? 0u : 10u, 0, 0x90 | key << 8 | 100u << 16});
        events.push_back({10, 0, 0x80 | key << 8});
        expected.push_back({0x90, static_cast<unsigned char>(key), 100});
        expected.push_back({0x80, static_cast<unsigned char>(key), 0});
    }
    ASSERT_EQ(stream->setTimeDivision(1000), MidiResult::Ok);
    ASSERT_EQ(stream->setTempo(1'000'000), MidiResult::Ok);
    ASSERT_EQ(stream->queueBuffer(1, events.data(), int(events.size())), MidiResult::Ok);
    ASSERT_EQ(stream->restart(), MidiResult::Ok);
    EXPECT_TRUE(within(5s, [&] { return other.messages().size() >= expected.size(); }));
    EXPECT_EQ(other.messages(), expected);
    EXPECT_TRUE(toldSoFar().isEmpty()) << qPrintable(toldSoFar().join('\n'));
}

// Notes handed to the port ahead of their time land on their own frames, not at the start of
// the period after they were sent: notes 20 ms apart, recorded by another client with the
// frame each reached, are 20 ms of frames apart.
TEST_F(JackPortsTest, NotesLandOnTheFramesOfTheirTimes)
{
    Recorder other("Medidor");
    system->refreshDevices();
    const int device = output(QStringLiteral("JACK: Medidor:grabar"));
    ASSERT_GT(device, 0);
    std::unique_ptr<MidiOutputStream> stream;
    ASSERT_EQ(system->openOutput(unsigned(device), stream), MidiResult::Ok);
    constexpr int Notes = 40;
    constexpr int StepMillis = 20;
    std::vector<MidiStreamEvent> events;
    for (int i = 0; i < Notes; ++i)
        events.push_back({i == 0 ? 0u : std::uint32_t(StepMillis), 0, 0x90 | std::uint32_t(40 + i) << 8 | 90u << 16});
    ASSERT_EQ(stream->setTimeDivision(1000), MidiResult::Ok); // ticks of 1 ms
    ASSERT_EQ(stream->setTempo(1'000'000), MidiResult::Ok);
    ASSERT_EQ(stream->queueBuffer(1, events.data(), int(events.size())), MidiResult::Ok);
    ASSERT_EQ(stream->restart(), MidiResult::Ok);
    ASSERT_TRUE(within(5s, [&] { return other.frames().size() >= std::size_t(Notes); }));
    const std::vector<jack_nframes_t> frames = other.frames();
    const double framesPerStep = double(other.sampleRate()) * StepMillis / 1000.0;
    // The first note is due the moment play starts: it goes out at once, in the next period.
    // Every later one was handed over ahead: each lies 20 ms of frames after the one before.
    std::vector<double> errors;
    for (int i = 2; i < Notes; ++i)
        errors.push_back(
            std::abs(double(std::int32_t(frames[std::size_t(i)] - frames[std::size_t(i - 1)])) - framesPerStep));
    std::sort(errors.begin(), errors.end());
    // JACK turns a time into a frame by its estimate of the period's time; a server without
    // real-time scheduling on a busy machine (the tests' own) moves that estimate by a few
    // frames now and then, so the median is asked for here, with that room (the benchmark
    // measures an idle server: within a frame). A note sent when due instead lands at the
    // start of a period: 64 frames off and more at these periods.
    EXPECT_LE(errors[errors.size() / 2], 8.0) << "median error in frames";
}

// A message read from an input has the time of its frame: two notes a half period apart in
// the same period are a half period apart, not at one time.
TEST_F(JackPortsTest, AnInputTimesEachMessageByItsFrame)
{
    support::JackPlayer keyboard("Teclado");
    ASSERT_TRUE(keyboard.ready());
    system->refreshDevices();
    const int device = input(QStringLiteral("JACK: Teclado:tocar"));
    ASSERT_GE(device, 0);
    std::mutex mutex;
    std::vector<std::uint32_t> times;
    std::unique_ptr<MidiInputPort> port;
    ASSERT_EQ(system->openInput(
                  unsigned(device),
                  [&](MidiInputNotification kind, std::uint32_t, std::uint32_t millis, MidiInputBytes) {
                      if (kind != MidiInputNotification::Data)
                          return;
                      std::lock_guard lock(mutex);
                      times.push_back(millis);
                  },
                  port),
              MidiResult::Ok);
    ASSERT_EQ(port->start(), MidiResult::Ok);
    const jack_nframes_t half = keyboard.periodFrames() / 2;
    keyboard.play({{0, {0x90, 60, 100}}, {half, {0x90, 64, 100}}});
    ASSERT_TRUE(within(3s, [&] {
        std::lock_guard lock(mutex);
        return times.size() >= 2;
    }));
    std::lock_guard lock(mutex);
    const double apart = double(half) * 1000.0 / keyboard.sampleRate();
    EXPECT_NEAR(double(times[1]) - double(times[0]), apart, 1.0) << "milliseconds apart";
}

// A keyboard program that quits and starts again under its name is listened to again, and
// that is told once; its going is told once too, and ends what it held. Opened and let go
// many times while it plays, the input never reads a port that is gone.
TEST_F(JackPortsTest, AKeyboardThatComesBackIsListenedToAgain)
{
    auto keyboard = std::make_unique<support::JackPlayer>("Teclado vuelve");
    system->refreshDevices();
    const int device = input(QStringLiteral("JACK: Teclado vuelve:tocar"));
    ASSERT_GE(device, 0);
    const auto note = [](unsigned char key) { return std::vector<support::JackPlayer::Placed>{{0, {0x90, key, 90}}}; };

    std::atomic<int> notes{0};
    const MidiInputCallback count = [&](MidiInputNotification kind, std::uint32_t, std::uint32_t, MidiInputBytes) {
        if (kind == MidiInputNotification::Data)
            ++notes;
    };
    for (int i = 0; i < 20; ++i) {
        keyboard->play(note(60));
        std::unique_ptr<MidiInputPort> port;
        ASSERT_EQ(system->openInput(unsigned(device), count, port), MidiResult::Ok);
        port->start();
        QThread::msleep(5);
    }

    std::atomic<int> closed{0};
    std::unique_ptr<MidiInputPort> port;
    ASSERT_EQ(system->openInput(
                  unsigned(device),
                  [&](MidiInputNotification kind, std::uint32_t, std::uint32_t, MidiInputBytes) {
                      if (kind == MidiInputNotification::Data)
                          ++notes;
                      else if (kind == MidiInputNotification::Closed)
                          ++closed;
                  },
                  port),
              MidiResult::Ok);
    port->start();
    notes = 0;
    keyboard->play(note(61));
    ASSERT_TRUE(within(3s, [&] { return notes.load() == 1; }));

    keyboard.reset(); // the program quits
    ASSERT_TRUE(within(5s, [&] { return toldSoFar().size() == 1; }));
    EXPECT_TRUE(toldSoFar()[0].contains(QStringLiteral("JACK: Teclado vuelve:tocar ya no está")))
        << qPrintable(toldSoFar()[0]);
    EXPECT_EQ(closed.load(), 1) << "what the device held ends";

    keyboard = std::make_unique<support::JackPlayer>("Teclado vuelve");
    ASSERT_TRUE(within(5s, [&] { return toldSoFar().size() == 2; })) << qPrintable(toldSoFar().join('\n'));
    EXPECT_TRUE(toldSoFar()[1].contains(QStringLiteral("JACK: Teclado vuelve:tocar volvió a estar disponible")))
        << qPrintable(toldSoFar()[1]);
    keyboard->play(note(62));
    EXPECT_TRUE(within(3s, [&] { return notes.load() == 2; })) << "listened to again";
    QThread::msleep(1200);
    EXPECT_EQ(toldSoFar().size(), 2) << qPrintable(toldSoFar().join('\n'));
}

TEST_F(JackPortsTest, LumisonasOwnPortsCarryWhatIsPlayed)
{
    system->refreshDevices();
    // The output: another program records from it.
    std::unique_ptr<MidiOutputStream> stream;
    ASSERT_EQ(system->openOutput(system->outputDeviceCount() - 1, stream), MidiResult::Ok);
    Recorder daw("Estudio", QStringLiteral("Lumisona-salida:midi"));
    ASSERT_TRUE(daw.connected()) << "Lumisona's output is there for other programs";
    ASSERT_EQ(stream->shortMessage(0x91 | 64u << 8 | 90u << 16), MidiResult::Ok);
    EXPECT_TRUE(within(3s, [&] { return !daw.messages().empty(); }));
    ASSERT_FALSE(daw.messages().empty());
    EXPECT_EQ(daw.messages().front(), (std::vector<unsigned char>{0x91, 64, 90}));

    // The input: another program plays into it.
    std::mutex mutex;
    std::vector<std::uint32_t> received;
    std::unique_ptr<MidiInputPort> port;
    ASSERT_EQ(system->openInput(
                  system->inputDeviceCount() - 1,
                  [&](MidiInputNotification kind, std::uint32_t message, std::uint32_t, MidiInputBytes) {
                      if (kind != MidiInputNotification::Data)
                          return;
                      std::lock_guard lock(mutex);
                      received.push_back(message);
                  },
                  port),
              MidiResult::Ok);
    ASSERT_EQ(port->start(), MidiResult::Ok);
    support::JackPlayer keyboard("Teclado", "Lumisona-entrada:midi");
    ASSERT_TRUE(keyboard.connected()) << "Lumisona's input is there for other programs";
    keyboard.send({0x92, 67, 80});
    EXPECT_TRUE(within(3s, [&] {
        std::lock_guard lock(mutex);
        return !received.empty();
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(received.front(), 0x92u | 67u << 8 | 80u << 16);
}

TEST_F(JackPortsTest, AProgramThatGoesAwayDuringPlayIsToldOnceAndPlayedToAgainWhenItComesBack)
{
    auto other = std::make_unique<Recorder>("Se va");
    system->refreshDevices();
    const int device = output(QStringLiteral("JACK: Se va:grabar"));
    ASSERT_GT(device, 0);
    std::unique_ptr<MidiOutputStream> stream;
    ASSERT_EQ(system->openOutput(unsigned(device), stream), MidiResult::Ok);
    ASSERT_EQ(stream->shortMessage(0x90 | 60u << 8 | 100u << 16), MidiResult::Ok);
    other.reset(); // the program quits
    ASSERT_TRUE(within(5s, [&] { return !toldSoFar().isEmpty(); })) << "told";
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(stream->shortMessage(0x80 | 60u << 8), MidiResult::Ok) << "play goes on";
    QThread::msleep(1200);
    const QStringList said = toldSoFar();
    ASSERT_EQ(said.size(), 1) << qPrintable(said.join('\n'));
    EXPECT_TRUE(said[0].contains(QStringLiteral("JACK: Se va:grabar ya no está"))) << qPrintable(said[0]);
    // The device window shows it gone the next time it lists.
    system->refreshDevices();
    EXPECT_EQ(system->outputDeviceName(unsigned(device)), QStringLiteral("JACK: Se va:grabar (no está)"));

    // The program starts again under the same name: the device, still chosen, plays to it
    // again, and that is told once.
    other = std::make_unique<Recorder>("Se va");
    ASSERT_TRUE(within(5s, [&] { return toldSoFar().size() == 2; })) << qPrintable(toldSoFar().join('\n'));
    EXPECT_TRUE(toldSoFar()[1].contains(QStringLiteral("JACK: Se va:grabar volvió a estar disponible")))
        << qPrintable(toldSoFar()[1]);
    ASSERT_EQ(stream->shortMessage(0x90 | 64u << 8 | 90u << 16), MidiResult::Ok);
    EXPECT_TRUE(within(3s, [&] { return !other->messages().empty(); })) << "played to again";
    if (!other->messages().empty()) {
        EXPECT_EQ(other->messages().front(), (std::vector<unsigned char>{0x90, 64, 90}));
    }
    QThread::msleep(1200);
    EXPECT_EQ(toldSoFar().size(), 2) << qPrintable(toldSoFar().join('\n'));
    system->refreshDevices();
    EXPECT_EQ(system->outputDeviceName(unsigned(device)), QStringLiteral("JACK: Se va:grabar"));
    stream.reset();
}

} // namespace

} // namespace lumisona::midi
