/*
 * Tests the platform MIDI layer against what the machine really has: the system port backend, the
 * device list that puts the built-in synthesizer ahead of the system's ports and Lumisona's own
 * port, and the FluidSynth sink that plays through the audio server. Tests that depend on the
 * machine skip themselves when it does not fit, rather than fail. Most tests wrap their work in a
 * StderrCapture and expect it to stay empty, so listing, opening and loading print nothing on the
 * terminal. Device numbering and SoundFont checking are pure cases that need no hardware.
 */
#include "BackendTestSupport.h"

#include "core/ThreadRole.h"
#include "midi/system/MidiSystemFactory.h"
#include "midi/system/ScheduledStream.h"
#include "midi/system/fluidsynth/FluidSynthSink.h"
#include "midi/system/fluidsynth/LiveSynthesizer.h"
#include "midi/system/platform/PlatformMidiSystem.h"
#include "midi/system/rtmidi/RtMidiBackend.h"

#include "support/TinySoundFont.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace lumisona::midi {

namespace {

// A packed short message with the status byte lowest, then the note, then the velocity: a note-on
// on the first channel for note 60 at velocity 100.
constexpr std::uint32_t NoteOn = 0x90 | (60u << 8) | (100u << 16);

// Runs on any machine: whatever count the backend reports, every listed port must have a name, and
// the first index past the end must be refused quietly.
TEST(SystemPorts, ListingAndOpeningSayNothingOnTheTerminal)
{
    StderrCapture stderrText;
    {
        RtMidiBackend ports;
        const unsigned outputs = ports.outputCount();
        const unsigned inputs = ports.inputCount();
        for (unsigned i = 0; i < outputs; ++i)
            EXPECT_FALSE(ports.outputName(i).isEmpty());
        for (unsigned i = 0; i < inputs; ++i)
            EXPECT_FALSE(ports.inputName(i).isEmpty());
        // An index equal to the count is the first one out of range, so it must give an empty name
        // rather than a port's.
        EXPECT_EQ(ports.outputName(outputs), QString());
        EXPECT_EQ(ports.inputName(inputs), QString());

        std::shared_ptr<EventSink> sink;
        // Both opens are refused with BadDeviceId, and the out-parameters must stay empty, which
        // the checks after them confirm.
        EXPECT_EQ(ports.openOutput(outputs, sink), MidiResult::BadDeviceId);
        std::unique_ptr<MidiInputPort> input;
        EXPECT_EQ(ports.openInput(
                      inputs, [](MidiInputNotification, std::uint32_t, std::uint32_t, MidiInputBytes) {}, input),
                  MidiResult::BadDeviceId);
        EXPECT_FALSE(sink);
        EXPECT_FALSE(input);
    }
    // Checked after the inner block closes, so anything the backend prints while it is destroyed
    // also fails the test.
    EXPECT_EQ(stderrText.text(), QByteArray());
}

TEST(SystemPorts, WithoutASequencerOrJackThereAreNone)
{
    // Only meaningful with no MIDI system at all, so a machine that has one skips instead of
    // failing.
    if (RtMidiBackend::sequencerAccessible() || RtMidiBackend::jackRunning())
        GTEST_SKIP() << "this machine has a MIDI sequencer (/dev/snd/seq) or a JACK server";
    StderrCapture stderrText;
    RtMidiBackend ports;
    EXPECT_EQ(ports.outputCount(), 0u);
    EXPECT_EQ(ports.inputCount(), 0u);
    // With no sequencer and no JACK there is nowhere to create Lumisona's own port either.
    EXPECT_FALSE(ports.hasOwnPorts()) << "no system to hold them";
    EXPECT_EQ(stderrText.text(), QByteArray());
}

TEST(PlatformMidiSystem, TheSynthesizerComesFirstThenTheSystemPortsThenLumisonasOwn)
{
    StderrCapture stderrText;
    const std::unique_ptr<MidiSystem> system = createMidiSystem();
    RtMidiBackend ports;
    // The own port is counted only when the backend can create one; when it exists it sits last in
    // both lists.
    const unsigned own = ports.hasOwnPorts() ? 1 : 0;
    // Outputs are the synthesizer at index 0, then each system output shifted by one, then the own
    // port: with two system outputs and an own port the count is 4 and the own port is index 3.
    ASSERT_EQ(system->outputDeviceCount(), 1 + ports.outputCount() + own);
    EXPECT_EQ(system->outputDeviceName(0), QStringLiteral("Sintetizador interno (General MIDI)"));
    for (unsigned i = 0; i < ports.outputCount(); ++i)
        EXPECT_EQ(system->outputDeviceName(i + 1), ports.outputName(i));
    // Inputs have no synthesizer, so the system inputs start at index 0.
    EXPECT_EQ(system->inputDeviceCount(), ports.inputCount() + own);
    if (own) {
        EXPECT_EQ(system->outputDeviceName(system->outputDeviceCount() - 1), RtMidiBackend::OwnPortName);
        EXPECT_EQ(system->inputDeviceName(system->inputDeviceCount() - 1), RtMidiBackend::OwnPortName);
    }
    std::unique_ptr<MidiOutputStream> stream;
    // The first index past the end is refused for the combined list too.
    EXPECT_EQ(system->openOutput(system->outputDeviceCount(), stream), MidiResult::BadDeviceId);
    EXPECT_EQ(stderrText.text(), QByteArray());
}

TEST(PlatformMidiSystem, ASynthesizerWithoutSoundFontIsToldOnceAndNamedSo)
{
    QTemporaryDir empty;
    SynthesizerOptions options;
    options.soundFontFolder = empty.path();
    PlatformMidiSystem system(options);
    // The problem handler may be called from the background SoundFont search, so the list it fills
    // is guarded.
    std::mutex toldMutex;
    QStringList told;
    system.setProblemHandler([&](const QString&, const QString& text) {
        std::lock_guard lock(toldMutex);
        told << text;
    });
    std::unique_ptr<MidiOutputStream> stream;
    StderrCapture stderrText;
    // At once: the SoundFont is looked for in the background.
    ASSERT_EQ(system.openOutput(PlatformMidiSystem::SynthesizerDevice, stream), MidiResult::Ok);
    // Opening returns before the search ends; waiting here makes the missing SoundFont known
    // before notes are sent.
    ASSERT_TRUE(system.synthesizer()->waitUntilLoaded(std::chrono::seconds(10)));
    EXPECT_EQ(stream->shortMessage(NoteOn), MidiResult::Ok) << "told once, not again at every note";
    EXPECT_EQ(stream->shortMessage(NoteOn), MidiResult::Ok);
    std::lock_guard lock(toldMutex);
    // Exactly one entry: opening and the two notes together produce a single report, with the
    // standard NoSoundFont text.
    EXPECT_EQ(told, QStringList{*system.errorText(MidiResult::NoSoundFont)});
    EXPECT_TRUE(
        system.outputDeviceName(PlatformMidiSystem::SynthesizerDevice).endsWith(QStringLiteral("(sin SoundFont)")));
    EXPECT_EQ(stderrText.text(), QByteArray());
}

TEST(BuiltInSynthesizer, PlaysThroughTheAudioServer)
{
    if (!installedSoundFont())
        GTEST_SKIP() << "no SoundFont installed (timgm6mb-soundfont)";
    std::shared_ptr<FluidSynthSink> sink;
    MidiResult result;
    {
        // Only the opening is checked for terminal output; the audio driver may print later on its
        // own thread.
        StderrCapture stderrText;
        result = FluidSynthSink::openLive(SynthesizerOptions{}, realtimeStreamClock(), sink);
        EXPECT_EQ(stderrText.text(), QByteArray());
    }
    // No audio output is a property of the machine, not a failure of the sink, so the test skips.
    if (result == MidiResult::NoAudioOutput)
        GTEST_SKIP() << "no audio output on this machine: start a sound server (scripts/test.sh starts "
                        "PulseAudio with a null sink) to hear the synthesizer";
    ASSERT_EQ(result, MidiResult::Ok);
    EXPECT_FALSE(sink->device().audioDriverName().isEmpty());
    EXPECT_TRUE(sink->sendNow(NoteOn));
    // The audio thread pulls sound as the device plays it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms for up to ten seconds until the audio thread has pulled 4096 frames, which
    // shows the device is really playing.
    while (sink->renderedFrames() < 4096 && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(10);
    EXPECT_GE(sink->renderedFrames(), 4096);
}

// While the output plays, what the window and the echo send at once reaches FluidSynth on
// the audio thread alone, in the order it was sent, a stop's notes-off after the notes it
// ends: no sender holds the synthesizer while the audio thread waits for it.
TEST(BuiltInSynthesizer, WhileItPlaysOnlyTheAudioThreadCallsTheSynthesizer)
{
    if (!installedSoundFont())
        GTEST_SKIP() << "no SoundFont installed (timgm6mb-soundfont)";
    std::unique_ptr<FluidSynthDevice> device;
    ASSERT_EQ(FluidSynthDevice::open(SynthesizerOptions{}, device), MidiResult::Ok);
    // Built from a device directly, so the observer can be attached before startAudio begins
    // pulling sound.
    FluidSynthSink sink(std::move(device), realtimeStreamClock());
    std::mutex mutex;
    std::vector<std::pair<std::uint32_t, core::ThreadRole>> applied;
    // The observer records each applied message with the role of the thread that applied it.
    sink.setApplyObserver([&](std::uint32_t message, std::int64_t) {
        std::lock_guard lock(mutex);
        applied.emplace_back(message, core::threadRole());
    });
    const MidiResult started = sink.startAudio();
    if (started == MidiResult::NoAudioOutput)
        GTEST_SKIP() << "no audio output on this machine (scripts/test.sh starts PulseAudio with a null sink)";
    ASSERT_EQ(started, MidiResult::Ok);
    const std::vector<std::uint32_t> sent{0x000005C3, NoteOn, 0x00400BB3, 0x00003C80};
    // A second thread sends four short messages of different kinds, as the echo does; joining
    // before the window's own sends fixes their order.
    std::thread echo([&] {
        for (const std::uint32_t message : sent)
            EXPECT_TRUE(sink.sendNow(message));
    });
    echo.join();
    EXPECT_TRUE(sink.sendLong(QByteArray::fromHex("F07E7F0901F7")));
    EXPECT_TRUE(sink.setVolume(0x8000));
    sink.sendNow(NoteOn);
    sink.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Four echoed messages, the note sent just before the reset, and two messages for each of the
    // 16 channels from the reset: 4 + 1 + 32 = 37. The long message and the volume change are not
    // counted.
    const std::size_t expected = sent.size() + 1 + 2 * 16;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            // Stops once all expected messages were applied or after ten seconds; the lock is
            // released before sleeping so the audio thread can keep reporting.
            if (applied.size() >= expected || std::chrono::steady_clock::now() > deadline)
                break;
        }
        QThread::msleep(5);
    }
    sink.stopAudio();
    std::lock_guard lock(mutex);
    ASSERT_EQ(applied.size(), expected);
    for (std::size_t i = 0; i < applied.size(); ++i)
        EXPECT_EQ(applied[i].second, core::ThreadRole::Audio) << "message " << i << " applied on another thread";
    // The echoed messages arrive first and in the order the echo thread sent them.
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(applied[i].first, sent[i]);
    EXPECT_EQ(applied[sent.size()].first, NoteOn);
    EXPECT_EQ(applied[sent.size() + 1].first, 0x00007BB0u) << "all notes off, after the note";
}

TEST(PlatformMidiSystem, TheSynthesizerOpensAtOnceAndIsNamedLoadingUntilReady)
{
    const std::optional<QString> soundFont = installedSoundFont();
    if (!soundFont)
        GTEST_SKIP() << "no SoundFont installed (timgm6mb-soundfont)";
    SynthesizerOptions options;
    options.soundFont = *soundFont;
    PlatformMidiSystem system(options);
    std::unique_ptr<MidiOutputStream> stream;
    StderrCapture stderrText;
    // Opening succeeds before the SoundFont has loaded, and the device name says it is still
    // loading.
    ASSERT_EQ(system.openOutput(PlatformMidiSystem::SynthesizerDevice, stream), MidiResult::Ok);
    EXPECT_TRUE(
        system.outputDeviceName(PlatformMidiSystem::SynthesizerDevice).endsWith(QStringLiteral("(cargando...)")));
    // A note sent while loading is accepted rather than refused.
    EXPECT_EQ(stream->shortMessage(NoteOn), MidiResult::Ok);
    ASSERT_TRUE(system.synthesizer()->waitUntilLoaded(std::chrono::seconds(10)));
    EXPECT_EQ(system.outputDeviceName(PlatformMidiSystem::SynthesizerDevice),
              QStringLiteral("Sintetizador interno (General MIDI)"));
    EXPECT_EQ(stream->reset(), MidiResult::Ok);
    stream.reset();
    EXPECT_EQ(stderrText.text(), QByteArray());
}

// How devices are numbered from what was remembered and what the system lists now.
TEST(PlatformMidiSystem, DevicesKeepTheirNumbersAcrossListings)
{
    using Slot = PlatformMidiSystem::DeviceSlot;
    using Remembered = MidiSystem::RememberedDevice;
    // Each case gives the remembered devices with their chosen flag, the names the system lists
    // now, and the slots that must result.
    struct Case {
        const char* name;
        std::vector<Remembered> before;
        QStringList now;
        std::vector<Slot> expected;
    };
    const Case cases[] = {
        {"nothing remembered: the system's order", {}, {"JACK: a", "JACK: b"}, {{"JACK: a"}, {"JACK: b"}}},
        {"listed in another order",
         {{"JACK: a", true}, {"JACK: b", false}},
         {"JACK: b", "JACK: a"},
         {{"JACK: a"}, {"JACK: b"}}},
        {"a chosen one gone keeps its number",
         {{"JACK: a", true}, {"JACK: b", true}},
         {"JACK: b"},
         {{"JACK: a", true}, {"JACK: b"}}},
        {"a new one takes a number no chosen device holds",
         {{"JACK: a", false}, {"JACK: b", true}},
         {"JACK: b", "JACK: c"},
         {{"JACK: c"}, {"JACK: b"}}},
        {"an unchosen one gone in the middle still holds its number",
         {{"JACK: a", true}, {"JACK: x", false}, {"JACK: b", true}},
         {"JACK: a", "JACK: b"},
         {{"JACK: a"}, {"JACK: x", true}, {"JACK: b"}}},
        {"an unchosen one gone at the end goes", {{"JACK: a", true}, {"JACK: x", false}}, {"JACK: a"}, {{"JACK: a"}}},
        {"new ones come after",
         {{"JACK: a", true}},
         {"JACK: c", "JACK: a", "JACK: d"},
         {{"JACK: a"}, {"JACK: c"}, {"JACK: d"}}},
        {"numbers nobody remembered are filled",
         {{"", false}, {"JACK: b", true}},
         {"JACK: b", "JACK: c"},
         {{"JACK: c"}, {"JACK: b"}}},
    };
    // Every case is checked on its own with its name in the failure message, so one wrong
    // arrangement does not hide the others.
    for (const Case& c : cases)
        EXPECT_EQ(PlatformMidiSystem::arrangeDevices(c.before, c.now), c.expected) << c.name;
}

TEST(PlatformMidiSystem, OnlyASoundFontIsTakenAsTheSynthesizersSoundFont)
{
    QTemporaryDir dir;
    // A file with the .sf2 extension but plain text content, so only its content can reject it.
    const QString text = dir.filePath(QStringLiteral("notas.sf2"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no soy un SoundFont");
    file.close();
    const QString tiny = dir.filePath(QStringLiteral("pequeño.sf2"));
    // A real SoundFont small enough to be written by the test itself, with a non-ASCII file name.
    ASSERT_TRUE(support::writeTinySoundFont(tiny, QStringLiteral("Pequeño")));

    // Default options: setSoundFont is checked without opening the synthesizer.
    PlatformMidiSystem system;
    struct Case {
        QString path;
        const char* problem; // empty: taken
    };
    const Case cases[] = {
        {text, "no es un banco de sonidos SoundFont (.sf2 o .sf3)"},
        {dir.filePath(QStringLiteral("no-existe.sf2")), "No se encuentra el banco de sonidos"},
        {dir.path(), "no es un archivo"},
        {tiny, ""},
        {QString(), ""}, // the automatic one
    };
    for (const Case& c : cases) {
        const core::Result result = system.setSoundFont(c.path);
        // A case whose problem text is empty expects success; any other expects a failure whose
        // text contains that problem.
        EXPECT_EQ(bool(result), *c.problem == '\0') << qPrintable(c.path);
        if (!result) {
            EXPECT_TRUE(result.problem().text.contains(QString::fromUtf8(c.problem)))
                << qPrintable(result.problem().text);
        }
    }
}

} // namespace

} // namespace lumisona::midi
