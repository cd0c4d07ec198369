#include "events/MidiRecorder.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "colour/NoteVelocity.h"
#include "core/ThreadRole.h"
#include "events/SpecialEventList.h"
#include "midi/ChannelSetup.h"
#include "midi/MidiPortBank.h"
#include "midi/system/test/TestMidiSystem.h"
#include "playback/Player.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lumisona::events {

namespace {

constexpr std::int64_t ColumnMicros = 30'000; // one column at the default tempo and division
constexpr int Saturation = 100;

std::uint32_t word(int status, int data1, int data2 = 0) { return std::uint32_t(status | data1 << 8 | data2 << 16); }

// Playing and recording on the test system: two outputs, one input; channel 6 plays on
// device 1, every other channel on device 0.
struct Recording : ::testing::Test {
    midi::TestMidiSystem system{{QStringLiteral("Salida A"), QStringLiteral("Salida B")}, {QStringLiteral("Entrada")}};
    midi::MidiPortBank ports{system};
    midi::ChannelValues channelValues = midi::defaultChannelValues();
    midi::ChannelSetup channels{ports, channelValues};
    canvas::ScoreCanvas canvas{200};
    SpecialEventList events;
    core::ScoreTiming timing;
    playback::Player player{canvas, ports, channels, events, timing};
    MidiRecorder recorder{canvas, ports, events};

    Recording()
    {
        ports.useDevice(midi::MidiPortBank::Side::Output, 0, true);
        ports.useDevice(midi::MidiPortBank::Side::Output, 1, true);
        ports.useDevice(midi::MidiPortBank::Side::Input, 0, true);
        ports.updateReferenceDevice();
        channels.initialise();
        for (int c = 0; c < 16; ++c)
            recorder.setChannelDevice(c, c == 6 ? 1 : 0);
        ports.port(0).setInputCallback([this](midi::MidiPort&, midi::MidiInputNotification kind, std::int32_t t,
                                              std::int32_t m, midi::MidiInputBytes bytes) {
            if (kind == midi::MidiInputNotification::Data)
                recorder.receive(0, std::uint32_t(t), std::uint32_t(m));
            else if (kind == midi::MidiInputNotification::LongData)
                recorder.receiveLong(0, bytes);
        });
        recorder.setSaturation(Saturation);
        recorder.setUseInputChannel(true);
        canvas.fill(0);
    }

    // Play starts, inputs start, recording starts at the column being played.
    void startRecording()
    {
        ASSERT_EQ(player.play(false), playback::Player::StartResult::Started);
        player.setRecording(true);
        ports.startSelectedInputs();
        recorder.start(player.playedColumn());
        system.clearMessages();
    }
    // Columns of play, each followed by the position step and the recorder's step.
    void playFor(int columns)
    {
        for (int i = 0; i < columns && player.playing(); ++i) {
            system.advance(ColumnMicros);
            player.positionStep();
            recorder.step(player.displayedColumn(), {player.tempo(), player.timeDivision()});
        }
    }
    bool send(std::uint32_t message, int columnsAfterStart) const
    {
        return const_cast<midi::TestMidiSystem&>(system).injectInput(
            0, message, std::uint32_t(columnsAfterStart * ColumnMicros / 1000));
    }
    bool sendAtMs(std::uint32_t message, std::uint32_t ms) const
    {
        return const_cast<midi::TestMidiSystem&>(system).injectInput(0, message, ms);
    }
    // The runs of a row that hold any colour: (first column, length).
    std::vector<std::pair<int, int>> notesIn(int row) const
    {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.GetPixel(x, row) == 0)
                continue;
            if (!runs.empty() && runs.back().first + runs.back().second == x)
                ++runs.back().second;
            else
                runs.emplace_back(x, 1);
        }
        return runs;
    }
    // Columns of a canvas row holding this colour.
    std::vector<int> columnsOf(int row, std::uint32_t colour) const
    {
        std::vector<int> xs;
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.GetPixel(x, row) == colour)
                xs.push_back(x);
        return xs;
    }
    static std::vector<int> range(int from, int to)
    {
        std::vector<int> xs;
        for (int x = from; x < to; ++x)
            xs.push_back(x);
        return xs;
    }
    // A received velocity is drawn as the painted note the MIDI writer writes with it.
    static std::uint32_t noteColour(int channel, int velocity)
    {
        return colour::HlsToColour(2 * colour::paintedVelocityFor(velocity), std::uint8_t(channel + 1), Saturation);
    }
};

} // namespace

TEST_F(Recording, AHeldNoteGrowsWithThePositionAndEndsWhereItsNoteOffArrived)
{
    startRecording();
    ASSERT_TRUE(send(word(0x92, 60, 64), 3));
    playFor(8);
    // Drawn up to the displayed column while held.
    EXPECT_EQ(columnsOf(67, noteColour(2, 64)), range(3, player.displayedColumn()));
    ASSERT_TRUE(send(word(0x82, 60, 0), 12));
    playFor(10);
    EXPECT_EQ(columnsOf(67, noteColour(2, 64)), range(3, 12));
    EXPECT_EQ(recorder.lost(), 0u);
}

TEST_F(Recording, NoteEndingsAndVelocities)
{
    struct Case {
        const char* what;
        std::uint32_t on, off;
        int drawnVelocity;
    } cases[] = {
        {"note-off", word(0x90, 72, 100), word(0x80, 72, 64), 100},
        {"note-on of velocity 0", word(0x90, 72, 100), word(0x90, 72, 0), 100},
        {"velocity 127", word(0x90, 72, 127), word(0x80, 72, 0), 127},
        {"velocity 120", word(0x90, 72, 120), word(0x80, 72, 0), 120},
    };
    for (const Case& c : cases) {
        canvas.fill(0);
        player.rewind();
        startRecording();
        ASSERT_TRUE(send(c.on, 2));
        ASSERT_TRUE(send(c.off, 6));
        playFor(20);
        EXPECT_EQ(columnsOf(55, noteColour(0, c.drawnVelocity)), range(2, 6)) << c.what;
        int drawn = 0; // nothing else in the row: a note-on of velocity 0 draws no silence
        for (int x = 0; x < canvas.width(); ++x)
            drawn += canvas.GetPixel(x, 55) != 0;
        EXPECT_EQ(drawn, 4) << c.what;
    }
}

// Every press is drawn, at least one column long, whatever its length and wherever in a
// column it starts (drum pads send notes of 5-20 ms; a column is 30 ms here).
TEST_F(Recording, EveryPressIsDrawnAsOneNote)
{
    const std::uint32_t lengthsMs[] = {1, 15, 29, 30, 60};
    const std::uint32_t phasesMs[] = {0, 10, 20, 29};
    for (const std::uint32_t length : lengthsMs)
        for (const std::uint32_t phase : phasesMs) {
            canvas.fill(0);
            player.rewind();
            startRecording();
            const std::uint32_t at = 3 * 30 + phase;
            ASSERT_TRUE(sendAtMs(word(0x99, 38, 100), at));
            ASSERT_TRUE(sendAtMs(word(0x89, 38, 0), at + length));
            playFor(12);
            const auto notes = notesIn(127 - 38);
            ASSERT_EQ(notes.size(), 1u) << length << " ms at phase " << phase;
            EXPECT_EQ(notes[0].first, 3) << length << " ms at phase " << phase;
            EXPECT_GE(notes[0].second, 1);
            player.stop();
        }
}

// A key struck again where its previous note ended stays two notes: one silent column
// between them (eight presses of 50 ms with 30 ms between came back as six notes).
TEST_F(Recording, RepeatedPressesOfOneKeyStayApart)
{
    startRecording();
    for (std::uint32_t i = 0; i < 8; ++i) {
        ASSERT_TRUE(sendAtMs(word(0x90, 64, 90), 60 + 80 * i));
        ASSERT_TRUE(sendAtMs(word(0x80, 64, 0), 60 + 80 * i + 50));
    }
    // A note-on again without a note-off between is struck again too; and a one-column
    // press struck again in the next column keeps its column, the next one moving on.
    ASSERT_TRUE(sendAtMs(word(0x90, 70, 90), 60));
    ASSERT_TRUE(sendAtMs(word(0x90, 70, 90), 150));
    ASSERT_TRUE(sendAtMs(word(0x80, 70, 0), 240));
    ASSERT_TRUE(sendAtMs(word(0x90, 72, 90), 60));
    ASSERT_TRUE(sendAtMs(word(0x80, 72, 0), 62));
    ASSERT_TRUE(sendAtMs(word(0x90, 72, 90), 95));
    ASSERT_TRUE(sendAtMs(word(0x80, 72, 0), 150));
    playFor(30);
    EXPECT_EQ(notesIn(127 - 64).size(), 8u);
    using Runs = std::vector<std::pair<int, int>>;
    EXPECT_EQ(notesIn(127 - 70), (Runs{{2, 2}, {5, 3}}));
    EXPECT_EQ(notesIn(127 - 72), (Runs{{2, 1}, {4, 1}}));
}

// A played velocity is saved as played: it is drawn as the painted note the MIDI writer
// writes with it (120 is the one of these the writer cannot write: it gives 121).
TEST_F(Recording, APlayedVelocityIsSavedAsPlayed)
{
    const std::pair<int, long> cases[] = {{1, 1}, {64, 64}, {100, 100}, {120, 121}, {127, 127}};
    for (const auto& [played, saved] : cases) {
        canvas.fill(0);
        player.rewind();
        startRecording();
        ASSERT_TRUE(send(word(0x90, 60, played), 2));
        ASSERT_TRUE(send(word(0x80, 60, 0), 5));
        playFor(8);
        const colour::NoteColour drawn = colour::DecodeNote(canvas.GetPixel(3, 67), colour::ColourRules{});
        EXPECT_EQ(std::min(127L, colour::writtenVelocity(drawn.velocity)), saved) << "played " << played;
        player.stop();
    }
}

// A device that goes away sends no note-off: the notes it held end where it was told gone.
TEST_F(Recording, TheNotesOfADeviceThatWentAwayEndThere)
{
    startRecording();
    ASSERT_TRUE(send(word(0x90, 60, 80), 2));
    playFor(6);
    recorder.inputClosed(0);
    const int told = player.displayedColumn() + 1;
    playFor(1);
    playFor(20);
    const auto notes = notesIn(67);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].first, 2);
    EXPECT_EQ(notes[0].first + notes[0].second, told);
}

TEST_F(Recording, OtherMessagesAreKeptAtTheColumnsWhereTheyArrived)
{
    startRecording();
    ASSERT_TRUE(send(word(0xB3, 7, 100), 4)); // controller
    ASSERT_TRUE(send(word(0xC3, 25), 5));     // program change
    ASSERT_TRUE(send(word(0xE3, 0, 64), 6));  // pitch wheel
    ASSERT_TRUE(send(word(0xA3, 60, 30), 7)); // polyphonic after-touch
    ASSERT_TRUE(send(word(0xD3, 40), 8));     // channel after-touch
    ASSERT_TRUE(send(word(0xB3, 123, 0), 9)); // All Notes Off: not part of the score
    ASSERT_TRUE(send(word(0xF8, 0), 10));     // clock: not kept
    QSignalSpy stored(&recorder, &MidiRecorder::eventsStored);
    playFor(12);
    ASSERT_EQ(events.count(), 5);
    const std::pair<int, std::uint8_t> expected[] = {
        {4, eventkind::Controller},     {5, eventkind::ProgramChange},     {6, eventkind::PitchWheel},
        {7, eventkind::PolyAfterTouch}, {8, eventkind::ChannelAfterTouch},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(events.at(i).column, expected[i].first) << i;
        EXPECT_EQ(events.at(i).kindNumber(), expected[i].second) << i;
    }
    EXPECT_EQ(events.at(0).event, word(0xB3, 7, 100));
    EXPECT_GE(stored.count(), 1);
}

TEST_F(Recording, AfterALoopInputTimeGoesOnFromTheLeftEdge)
{
    player.setLoop(true);
    QObject::connect(&player, &playback::Player::wrapped, [this](int loopEnd) {
        recorder.wrap(loopEnd, {player.tempo(), player.timeDivision()});
    });
    startRecording();
    ASSERT_TRUE(send(word(0x90, 60, 50), 190));
    playFor(205); // past the end: play wraps
    const int wraps = canvas.width() - 1;
    EXPECT_EQ(recorder.offset(), -wraps);
    // The held note was drawn to the right edge, and goes on from the left edge.
    const std::vector<int> drawn = columnsOf(67, noteColour(0, 50));
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), 0);
    EXPECT_EQ(drawn.back(), canvas.width() - 1);
    // A message after the wrap lands where it is heard.
    ASSERT_TRUE(send(word(0xB0, 10, 20), 205));
    playFor(1);
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.at(0).column, 205 - wraps);
}

TEST_F(Recording, EchoGoesToTheChannelsDeviceWithTheInputOrTheSliderChannel)
{
    struct Case {
        bool useInputChannel;
        unsigned device;
        std::uint8_t status;
    } cases[] = {
        {true, 0, 0x91},  // channel 2 keeps its channel, on its device
        {false, 1, 0x96}, // the slider's channel 7, whose device is 1
    };
    recorder.setChannel(6);
    recorder.setEcho(true);
    ports.startSelectedInputs();
    for (const Case& c : cases) {
        recorder.setUseInputChannel(c.useInputChannel);
        system.clearMessages();
        ASSERT_TRUE(send(word(0x91, 64, 90), 0));
        recorder.waitForEcho();
        const QList<midi::TestMidiSystem::Message> sent = system.messages(c.device);
        ASSERT_EQ(sent.size(), 1) << c.useInputChannel;
        // Sent by the echo's own thread: the input thread never waits for a device.
        EXPECT_NE(sent.front().thread, std::this_thread::get_id());
        EXPECT_EQ(sent.front().bytes, QByteArray::fromHex(QByteArray::number(c.status, 16) + "405a"));
        EXPECT_TRUE(system.messages(1 - c.device).isEmpty());
    }
    // Echo off: nothing is sent; not recording: nothing is kept.
    recorder.setEcho(false);
    system.clearMessages();
    ASSERT_TRUE(send(word(0xB1, 7, 1), 0));
    recorder.waitForEcho();
    EXPECT_TRUE(system.messages(0).isEmpty() && system.messages(1).isEmpty());
    recorder.step(0, {player.tempo(), player.timeDivision()});
    EXPECT_EQ(events.count(), 0);
}

// Clock, active sensing, system exclusive and other system messages have no channel: they
// are echoed unchanged (the slider's channel does not touch them) to each device in use,
// once, and not recorded.
TEST_F(Recording, SystemMessagesAreEchoedUnchangedToEveryDeviceInUse)
{
    recorder.setChannel(6);
    recorder.setUseInputChannel(false);
    recorder.setEcho(true);
    ports.startSelectedInputs();
    startRecording();
    for (const std::uint32_t message : {0xF8u, 0xFEu, 0xFAu, word(0xF2, 0x10, 0x02)}) {
        system.clearMessages();
        ASSERT_TRUE(send(message, 0));
        recorder.waitForEcho();
        const int length = message > 0xFF ? 3 : 1;
        const QByteArray bytes = QByteArray(reinterpret_cast<const char*>(&message), length);
        for (unsigned device : {0u, 1u}) {
            const QList<midi::TestMidiSystem::Message> sent = system.messages(device);
            ASSERT_EQ(sent.size(), 1) << std::hex << message << " on " << device;
            EXPECT_EQ(sent.front().bytes, bytes);
        }
    }
    // System exclusive passes whole: a universal message, and a patch dump far longer than
    // the program's own long messages.
    QByteArray dump(4000, '\x11');
    dump.front() = '\xF0';
    dump.back() = '\xF7';
    for (const QByteArray& sysex : {QByteArray::fromHex("f07e7f0601f7"), dump}) {
        system.clearMessages();
        ASSERT_TRUE(system.injectLongInput(0, sysex, 0));
        recorder.waitForEcho();
        for (unsigned device : {0u, 1u}) {
            const QList<midi::TestMidiSystem::Message> sent = system.messages(device);
            ASSERT_EQ(sent.size(), 1) << sysex.size() << " bytes on " << device;
            EXPECT_EQ(sent.front().bytes, sysex);
        }
    }
    playFor(2);
    EXPECT_EQ(events.count(), 0);
    recorder.setEcho(false);
    system.clearMessages();
    ASSERT_TRUE(system.injectLongInput(0, dump, 0));
    recorder.waitForEcho();
    EXPECT_TRUE(system.messages(0).isEmpty() && system.messages(1).isEmpty());
}

TEST_F(Recording, WhatTheInputThreadSendsWhileTheWindowStepsIsAllKept)
{
    startRecording();
    constexpr int Messages = 20'000;
    std::atomic<bool> done{false};
    std::thread input([this, &done] {
        for (int i = 0; i < Messages; ++i)
            system.injectInput(0, word(0xB0 | (i % 16), i % 120, i % 128), std::uint32_t(i * 30 + 15));
        done = true;
    });
    while (!done)
        recorder.step(player.displayedColumn(), {player.tempo(), player.timeDivision()});
    input.join();
    recorder.step(player.displayedColumn(), {player.tempo(), player.timeDivision()});
    EXPECT_EQ(recorder.lost(), 0u);
    // One a column, each kept.
    ASSERT_EQ(events.count(), Messages);
    for (int i = 0; i < Messages; i += 997)
        EXPECT_EQ(events.at(i), (SpecialEvent{i, i % 16, word(0xB0 | (i % 16), i % 120, i % 128), 1})) << i;
}

// Debug builds stop a thread that strays into work that is not its own: an input thread
// into the window's recording step, the audio thread into an input's hand-over.
TEST_F(Recording, WorkOfAnotherThreadStopsADebugBuild)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the thread checks are in debug builds";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([this] {
                     core::sayThreadRole(core::ThreadRole::MidiInput);
                     recorder.step(0, {player.tempo(), player.timeDivision()});
                 }).join(),
                 "does not belong");
    EXPECT_DEATH(std::thread([this] {
                     core::sayThreadRole(core::ThreadRole::Audio);
                     recorder.receive(0, 0, word(0x90, 60, 100));
                 }).join(),
                 "does not belong");
    // Where they belong, they run.
    std::thread([this] {
        core::sayThreadRole(core::ThreadRole::MidiInput);
        recorder.receive(0, 0, word(0x90, 60, 100));
    }).join();
    recorder.step(0, {player.tempo(), player.timeDivision()});
#endif
}

TEST_F(Recording, AFullListIsToldOnce)
{
    startRecording();
    QSignalSpy refused(&recorder, &MidiRecorder::refused);
    // More controllers than the list holds, two channels a column.
    for (int i = 0; i < SpecialEventList::MaxEvents + 500; ++i) {
        ASSERT_TRUE(system.injectInput(0, word(0xB0 | (i % 2), 7, i % 128), std::uint32_t(i / 2) * 30 + 15));
        if (i % 1000 == 999)
            recorder.step(player.displayedColumn(), {player.tempo(), player.timeDivision()});
    }
    recorder.step(player.displayedColumn(), {player.tempo(), player.timeDivision()});
    EXPECT_EQ(recorder.lost(), 0u);
    EXPECT_EQ(events.count(), SpecialEventList::MaxEvents);
    EXPECT_EQ(refused.count(), 1);
}

} // namespace lumisona::events
