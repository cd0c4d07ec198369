#include "playback/Player.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "events/ScoreExtent.h"
#include "events/SpecialEventList.h"
#include "midi/ChannelSetup.h"
#include "midi/MidiPortBank.h"
#include "midi/system/test/TestMidiSystem.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace lumisona::playback {

namespace {

constexpr std::int64_t ColumnMicros = 30'000; // 720 ticks at the default tempo and division

// One message as the device received it.
struct Sent {
    std::uint32_t tick;
    int status;
    int data1;
    int data2;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "{" << s.tick << ", 0x" << std::hex << s.status << std::dec << ", " << s.data1 << ", " << s.data2
              << "}";
}

// The colour of a note on a channel (its hue) at a luminance.
std::uint32_t noteColour(int channel, int luminance = 120)
{
    return colour::HlsToColour(luminance, std::uint8_t(channel + 1), 240);
}

// A player on two test outputs; device 0 is in use and every channel plays on it.
struct Playback : ::testing::Test {
    midi::TestMidiSystem system{{QStringLiteral("Salida A"), QStringLiteral("Salida B")}, {QStringLiteral("Entrada")}};
    midi::MidiPortBank ports{system};
    midi::ChannelValues channelValues = midi::defaultChannelValues();
    midi::ChannelSetup channels{ports, channelValues};
    canvas::ScoreCanvas canvas{200};
    events::SpecialEventList events;
    core::ScoreTiming timing;
    Player player{canvas, ports, channels, events, timing};

    Playback()
    {
        ports.useDevice(midi::MidiPortBank::Side::Output, 0, true);
        ports.updateReferenceDevice();
        channels.initialise();
        canvas.fill(0);
        system.clearMessages();
    }

    void paintRow(int row, int from, int to, std::uint32_t colour)
    {
        for (int x = from; x <= to; ++x)
            canvas.SetPixel(x, row, colour);
    }

    // Plays for the given number of columns of sound, following the position as the timer
    // would.
    void playFor(int columns)
    {
        for (int i = 0; i < columns && player.playing(); ++i) {
            system.advance(ColumnMicros);
            player.positionStep();
        }
    }

    // The note and controller messages device d received, in order.
    std::vector<Sent> sent(unsigned device = 0, bool notesOnly = true) const
    {
        std::vector<Sent> out;
        for (const auto& m : system.messages(device)) {
            const int status = quint8(m.bytes.at(0));
            if (notesOnly && (status & 0xE0) != 0x80)
                continue;
            out.push_back({m.ticks, status, m.bytes.size() > 1 ? quint8(m.bytes.at(1)) : 0,
                           m.bytes.size() > 2 ? quint8(m.bytes.at(2)) : 0});
        }
        return out;
    }
    int velocityOf(std::uint32_t colour) const { return colour::DecodeNote(colour, colour::ColourRules{}).velocity; }
};

} // namespace

TEST_F(Playback, ARowOverTenColumnsIsOneNoteOfSevenThousandTwoHundredTicks)
{
    const std::uint32_t c = noteColour(2);
    paintRow(60, 10, 19, c);
    ASSERT_EQ(player.play(false), Player::StartResult::Started);
    playFor(30);
    const std::vector<Sent> expected{{10 * 720, 0x92, 67, velocityOf(c)}, {20 * 720, 0x82, 67, 0}};
    EXPECT_EQ(sent(), expected);
}

// The background colour is silence as black is: the same painted notes on a black, a white
// and a coloured background give the same messages (no note of the background's own
// channel after each one).
TEST_F(Playback, TheBackgroundColourIsSilenceWhateverItIs)
{
    std::vector<Sent> onBlack;
    for (const std::uint32_t background : {0x000000u, 0xFFFFFFu, colour::HlsToColour(200, 7, 120)}) {
        canvas.setBackgroundColour(background);
        canvas.fill(background);
        paintRow(60, 10, 19, noteColour(2));
        paintRow(70, 12, 15, noteColour(5, 80));
        paintRow(70, 16, 17, 0); // black in the middle of it: silence too
        system.clearMessages();
        ASSERT_EQ(player.play(false), Player::StartResult::Started);
        playFor(30);
        player.stop();
        std::vector<Sent> notes = sent();
        // Each play's stream starts its ticks where the last one left them: times from the
        // first note on.
        for (Sent& s : notes)
            s.tick -= sent().front().tick - 10 * 720;
        if (background == 0)
            onBlack = notes;
        else
            EXPECT_EQ(notes, onBlack) << "background " << std::hex << background;
        player.rewind();
    }
    ASSERT_EQ(onBlack.size(), 4u);
}

// Painting goes on while the canvas plays: what is painted ahead of the rendered columns
// sounds, also in a column next to one already rendered.
TEST_F(Playback, NotesPaintedWhilePlayingAheadOfTheRenderedColumnsSound)
{
    // Busy columns fill the buffers, so that rendering stays a few columns ahead.
    for (int x = 0; x < canvas.width(); ++x)
        for (int row = 0; row < 50; ++row)
            canvas.SetPixel(x, row, noteColour(1, 60 + 60 * (x % 2)));
    player.play(false);
    playFor(1);
    const int rendered = player.currentColumn();
    ASSERT_LT(rendered + 1, canvas.width() - 1);
    const std::uint32_t c = noteColour(4);
    paintRow(70, rendered, rendered, c);
    paintRow(71, rendered + 1, rendered + 1, c);
    playFor(rendered + 5);
    const std::vector<Sent> notes = sent();
    ASSERT_FALSE(notes.empty());
    auto has = [&](int tick, int note) {
        return std::find(notes.begin(), notes.end(), Sent{std::uint32_t(tick * 720), 0x94, note, velocityOf(c)}) !=
               notes.end();
    };
    EXPECT_TRUE(has(rendered, 127 - 70)) << "column " << rendered;
    EXPECT_TRUE(has(rendered + 1, 127 - 71)) << "column " << rendered + 1;
}

TEST_F(Playback, AChangeOfColourEndsTheOldNoteBeforeTheNewOneAtTheSameTick)
{
    const std::uint32_t a = noteColour(0), b = noteColour(5);
    paintRow(100, 4, 4, a);
    paintRow(100, 5, 6, b);
    player.play(false);
    playFor(12);
    const std::vector<Sent> expected{{4 * 720, 0x90, 27, velocityOf(a)},
                                     {5 * 720, 0x80, 27, 0},
                                     {5 * 720, 0x95, 27, velocityOf(b)},
                                     {7 * 720, 0x85, 27, 0}};
    EXPECT_EQ(sent(), expected);
}

TEST_F(Playback, PolyphonyLimitStartsTheLowestLimitPlusOneAndTheRestOneColumnLater)
{
    player.setPolyphonyLimit(32);
    for (int row = 50; row < 90; ++row) // 40 notes, 38..77
        paintRow(row, 3, 5, noteColour(1));
    player.play(false);
    playFor(10);
    std::vector<int> atColumn3, atColumn4;
    for (const Sent& s : sent())
        if ((s.status & 0xF0) == 0x90)
            (s.tick == 3 * 720 ? atColumn3 : atColumn4).push_back(s.data1);
    ASSERT_EQ(atColumn3.size(), 33u);
    EXPECT_EQ(atColumn3.front(), 38); // from the lowest note up
    EXPECT_EQ(atColumn3.back(), 70);
    ASSERT_EQ(atColumn4.size(), 7u);
    EXPECT_EQ(atColumn4.front(), 71);
}

TEST_F(Playback, ADisabledChannelIsSilentAndTheOthersKeepTheirTime)
{
    channels.setEnabled(3, false);
    paintRow(10, 2, 3, noteColour(3));
    paintRow(20, 6, 7, noteColour(4));
    player.play(false);
    playFor(12);
    const std::vector<Sent> expected{{6 * 720, 0x94, 107, velocityOf(noteColour(4))}, {8 * 720, 0x84, 107, 0}};
    EXPECT_EQ(sent(), expected);
}

TEST_F(Playback, TheLastColumnNeverSoundsAndPlayEndsTwoColumnsAfterTheCanvas)
{
    paintRow(0, canvas.width() - 1, canvas.width() - 1, noteColour(0));
    QSignalSpy stopped(&player, &Player::stopped);
    player.play(false);
    playFor(canvas.width() + 10);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(player.playing());
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(player.currentColumn(), canvas.width() - 1); // where the display stopped
}

TEST_F(Playback, AutomaticStopEndsAfterTheLastUsedColumn)
{
    paintRow(40, 95, 100, noteColour(6));
    player.setAutoStop(true);
    player.play(false);
    playFor(150);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.lastUsedColumn(), 100);
    EXPECT_LE(player.currentColumn(), 104);
    const std::vector<Sent> expected{{95 * 720, 0x96, 87, velocityOf(noteColour(6))}, {101 * 720, 0x86, 87, 0}};
    EXPECT_EQ(sent(), expected);
}

// A cleared canvas has no last note: the automatic stop does not wait for the old one.
TEST_F(Playback, AfterTheCanvasIsClearedTheAutomaticStopComesAtOnce)
{
    paintRow(40, 95, 100, noteColour(6));
    player.setAutoStop(true);
    player.computeLastUsedColumn();
    EXPECT_EQ(player.lastUsedColumn(), 100);
    canvas.fill(0);
    player.computeLastUsedColumn();
    EXPECT_EQ(player.lastUsedColumn(), 0);
    player.play(false);
    playFor(20);
    EXPECT_FALSE(player.playing());
    EXPECT_LE(player.currentColumn(), 4);
}

TEST_F(Playback, LoopPlaysColumnZeroRightAfterTheLastRenderedColumn)
{
    canvas.setWidth(50);
    canvas.fill(0);
    paintRow(64, 0, 1, noteColour(0));
    player.setLoop(true);
    QSignalSpy wrapped(&player, &Player::wrapped);
    player.play(false);
    playFor(110);
    player.stop();
    std::vector<std::uint32_t> noteOnTicks;
    for (const Sent& s : sent())
        if (s.status == 0x90)
            noteOnTicks.push_back(s.tick);
    // Columns 0..48 are rendered; column 0 of the next pass follows column 49's batch end.
    ASSERT_GE(noteOnTicks.size(), 3u);
    EXPECT_EQ(noteOnTicks[0], 0u);
    EXPECT_EQ(noteOnTicks[1], 49u * 720);
    EXPECT_EQ(noteOnTicks[2], 98u * 720);
    EXPECT_GE(wrapped.count(), 1);
}

TEST_F(Playback, WithoutAnOutputDevicePlayRefusesAndNothingRuns)
{
    ports.useDevice(midi::MidiPortBank::Side::Output, 0, false);
    paintRow(10, 0, 5, noteColour(0));
    QSignalSpy changed(&player, &Player::playingChanged);
    EXPECT_EQ(player.play(false), Player::StartResult::NoOutputDevice);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(Playback, ColumnsTooFullForOneBufferLoseNothingAndKeepTheirTime)
{
    // Every row changes colour in every column: 256 events a column, more than the room a
    // buffer has left after its high-water mark.
    player.setPolyphonyLimit(ColumnRenderer::Unlimited);
    canvas.setWidth(40);
    for (int x = 0; x < canvas.width(); ++x)
        for (int row = 0; row < 128; ++row)
            canvas.SetPixel(x, row, noteColour(x % 2, 100 + (x % 3) * 10));
    player.play(false);
    playFor(60);
    std::vector<int> onsPerColumn(std::size_t(canvas.width()), 0);
    std::vector<int> offsPerColumn(std::size_t(canvas.width()), 0);
    std::uint32_t lastTick = 0;
    for (const Sent& s : sent()) {
        ASSERT_GE(s.tick, lastTick);
        lastTick = s.tick;
        ASSERT_EQ(s.tick % 720, 0u);
        ((s.status & 0xF0) == 0x90 ? onsPerColumn : offsPerColumn)[s.tick / 720]++;
    }
    for (int x = 0; x < canvas.width() - 1; ++x) {
        EXPECT_EQ(onsPerColumn[std::size_t(x)], 128) << x;
        EXPECT_EQ(offsPerColumn[std::size_t(x)], x == 0 ? 0 : 128) << x;
    }
    // The last column is never rendered: the notes still sounding end with the stop.
    EXPECT_EQ(offsPerColumn[std::size_t(canvas.width() - 1)], 0);
}

TEST_F(Playback, SpecialEventsFollowTheNotesOfTheirColumnOnTheirChannelsDevice)
{
    ports.useDevice(midi::MidiPortBank::Side::Output, 1, true);
    channels.setDevice(7, 1);
    paintRow(30, 8, 9, noteColour(7));
    events.insert(events::eventkind::Controller, 0x00400AB7, 8, QString(), false); // pan 64 on channel 8
    player.play(false);
    playFor(15);
    const std::vector<Sent> expected{
        {8 * 720, 0x97, 97, velocityOf(noteColour(7))}, {8 * 720, 0xB7, 10, 64}, {10 * 720, 0x87, 97, 0}};
    std::vector<Sent> onDevice1;
    for (const Sent& s : sent(1, false))
        if ((s.status & 0xE0) == 0x80 || s.tick == 8 * 720) // the pans sent at play are at tick 0
            onDevice1.push_back(s);
    EXPECT_EQ(onDevice1, expected);
    EXPECT_TRUE(sent(0).empty());
}

TEST_F(Playback, StopThenPlayResumesAtTheDisplayedColumn)
{
    paintRow(70, 0, 199, noteColour(2));
    player.play(false);
    playFor(40);
    const int shown = player.displayedColumn();
    EXPECT_GE(shown, 35);
    player.stop();
    EXPECT_EQ(player.currentColumn(), shown);
    system.clearMessages();
    player.play(false);
    playFor(3);
    const std::vector<Sent> notes = sent();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), (Sent{0, 0x92, 57, velocityOf(noteColour(2))})); // tick 0 is the resumed column
    EXPECT_EQ(player.startColumn(), shown);
}

TEST_F(Playback, StopWhileNotPlayingSilencesAndKeepsThePointer)
{
    player.movePointer(42);
    QSignalSpy stopped(&player, &Player::stopped);
    player.stop();
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_FALSE(stopped.at(0).at(0).toBool());
    EXPECT_EQ(player.currentColumn(), 42);
    int allNotesOff = 0;
    for (const Sent& s : sent(0, false))
        if ((s.status & 0xF0) == 0xB0 && s.data1 == 123)
            ++allNotesOff;
    EXPECT_EQ(allNotesOff, 16);
}

TEST(PlaybackTempo, TheLabelShowsBeatsPerMinute)
{
    EXPECT_EQ(Player::tempoText(5000, 120), QStringLiteral("Velocidad :100 bpm"));
    EXPECT_EQ(Player::tempoText(2000, 120), QStringLiteral("Velocidad :250 bpm"));
    EXPECT_EQ(Player::tempoText(50000, 120), QStringLiteral("Velocidad :10 bpm"));
}

TEST_F(Playback, ResetSendsGeneralMidiOnOnlyWhenNotPlaying)
{
    const auto sysExCount = [this] {
        int n = 0;
        for (const auto& m : system.messages(0))
            if (m.bytes == QByteArray::fromHex("F07E7F0901F7"))
                ++n;
        return n;
    };
    channels.setPan(4, 10);
    player.resetDevices();
    EXPECT_EQ(sysExCount(), 1);
    EXPECT_EQ(channels.channel(4).pan, 64);
    paintRow(10, 0, 100, noteColour(0));
    player.play(false);
    playFor(3);
    channels.setVolume(2, 20);
    system.clearMessages();
    player.resetDevices();
    EXPECT_EQ(sysExCount(), 0);
    EXPECT_EQ(channels.channel(2).volume, 100);
    bool volumeSent = false;
    for (const Sent& s : sent(0, false))
        volumeSent |= s.status == 0xB2 && s.data1 == 7 && s.data2 == 100;
    EXPECT_TRUE(volumeSent);
}

TEST_F(Playback, AVideoHoldsEveryStreamAndPlayGoesOnWithoutLosingOrRepeatingABuffer)
{
    canvas.setWidth(120);
    canvas.fill(0);
    for (int x = 0; x < 119; x += 2)
        canvas.SetPixel(x, 64, noteColour(0));
    events.insert(events::eventkind::Video, events::eventkind::MediaEventWord, 20, QStringLiteral("/tmp/clip.ogv"),
                  false);
    QSignalSpy video(&player, &Player::videoRequested);
    player.play(false);
    playFor(25);
    ASSERT_EQ(video.count(), 1);
    EXPECT_EQ(video.at(0).at(0).toString(), QStringLiteral("/tmp/clip.ogv"));
    EXPECT_TRUE(player.heldByMedia());
    const auto before = sent().size();
    playFor(30); // the video plays: nothing moves
    EXPECT_EQ(sent().size(), before);
    player.resumeAfterMedia();
    playFor(150);
    std::vector<std::uint32_t> onTicks;
    for (const Sent& s : sent())
        if (s.status == 0x90)
            onTicks.push_back(s.tick);
    ASSERT_EQ(onTicks.size(), 60u); // every note once
    for (std::size_t i = 0; i < onTicks.size(); ++i)
        EXPECT_EQ(onTicks[i], i * 2 * 720) << i;
}

TEST_F(Playback, ASoundEventAsksForItsFileAndPlayGoesOn)
{
    events.insert(events::eventkind::Audio, events::eventkind::MediaEventWord, 5, QStringLiteral("/tmp/golpe.wav"),
                  false);
    QSignalSpy sound(&player, &Player::soundRequested);
    player.play(false);
    playFor(10);
    ASSERT_EQ(sound.count(), 1);
    EXPECT_EQ(sound.at(0).at(0).toString(), QStringLiteral("/tmp/golpe.wav"));
    EXPECT_FALSE(player.heldByMedia());
}

// The pointer moved while playing: the sound goes on from the new column at once, forwards
// and back, and the note sounding at the old place ends.
TEST_F(Playback, MovingThePointerWhilePlayingGoesOnFromThereAtOnce)
{
    paintRow(40, 60, 120, noteColour(5));  // sounding when the pointer moves
    paintRow(30, 150, 160, noteColour(3)); // heard after the move forwards
    paintRow(20, 5, 8, noteColour(1));     // heard after the move back
    // When the first message of this status and first data byte came after `since`.
    const auto firstAfter = [this](std::int64_t since, int status, int data1) -> std::optional<std::int64_t> {
        for (const auto& m : system.messages(0))
            if (m.micros >= since && quint8(m.bytes.at(0)) == status && quint8(m.bytes.at(1)) == data1)
                return m.micros;
        return std::nullopt;
    };
    player.play(false);
    playFor(80);
    struct Case {
        int to;
        int noteOn, note;
    };
    for (const Case c : {Case{148, 0x93, 127 - 30}, Case{3, 0x91, 127 - 20}}) {
        const std::int64_t movedAt = system.nowMicros();
        player.movePointer(c.to);
        playFor(12);
        ASSERT_TRUE(player.playing()) << c.to;
        const auto heard = firstAfter(movedAt, c.noteOn, c.note);
        ASSERT_TRUE(heard) << "nothing sounded after the move to " << c.to;
        EXPECT_LE(*heard - movedAt, 3 * ColumnMicros) << c.to;
        EXPECT_NEAR(player.displayedColumn(), c.to + 12, 2) << c.to;
    }
    // The long note was ended by the first move: nothing of row 40 after it but its end.
    EXPECT_FALSE(firstAfter(system.nowMicros() - 20 * ColumnMicros, 0x95, 127 - 40));
}

// Loop with the automatic stop: the sound and the display go back to the start at the same
// column, two past the last used one.
TEST_F(Playback, LoopWithTheAutomaticStopWrapsTheSoundWhereTheDisplayWraps)
{
    paintRow(64, 40, 50, noteColour(0));
    player.setAutoStop(true);
    player.setLoop(true);
    int wrapStep = -1;
    int loopEnd = -1;
    int step = 0;
    QObject::connect(&player, &Player::wrapped, [&](int end) {
        if (wrapStep < 0) {
            wrapStep = step;
            loopEnd = end;
        }
    });
    player.play(false);
    for (; step < 120; ++step) {
        system.advance(ColumnMicros);
        player.positionStep();
    }
    player.stop();
    std::vector<std::uint32_t> onTicks;
    for (const Sent& s : sent())
        if (s.status == 0x90)
            onTicks.push_back(s.tick);
    EXPECT_EQ(loopEnd, 53);
    ASSERT_GE(onTicks.size(), 2u);
    EXPECT_EQ(onTicks[1] - onTicks[0], 53u * 720);
    EXPECT_NEAR(wrapStep, 53, 2);
}

// After a stop the buffers the streams give back belong to the play that ended: the next
// play primes its full set, as the first one did. A stop near the end, when the feeding has
// ended and only some buffers are still out, showed it.
TEST_F(Playback, EveryPlayStartsWithItsFourBuffersPrimed)
{
    // Eight rows changing colour every column: a buffer fills in 40 columns.
    canvas.setWidth(400);
    canvas.fill(0);
    for (int x = 0; x < canvas.width(); ++x)
        for (int row = 60; row < 68; ++row)
            canvas.SetPixel(x, row, noteColour(x % 2));
    const auto buffersHandedOver = [this] {
        int held = 0;
        for (int i = 0; i < midi::MidiPort::BufferCount; ++i)
            held += ports.port(0).isFree(i) ? 0 : 1;
        return held;
    };
    for (int round = 0; round < 3; ++round) {
        player.movePointer(0);
        player.play(false);
        EXPECT_EQ(buffersHandedOver(), midi::MidiPort::BufferCount) << round;
        player.stop();
        player.movePointer(310); // ninety columns from the end: three buffers, the last ones
        player.play(false);
        playFor(50);
        player.stop();
        // The stopped streams' returns come through the event loop before the next play.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

// Recording at the canvas end asks to grow once; a refusal ends play there. The automatic
// stop does not end a recording, nor grow the canvas before its end.
TEST_F(Playback, RecordingAtTheEndAsksToGrowOnceAndARefusalStops)
{
    struct Case {
        bool grow;
        bool autoStop;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        player.stop();
        canvas.setWidth(200);
        canvas.fill(0);
        paintRow(60, 10, 12, noteColour(0));
        player.setAutoStop(c.autoStop);
        player.movePointer(0);
        int asked = 0;
        const auto connection = QObject::connect(&player, &Player::growthRequested, [&](int columns) {
            ++asked;
            // While the question is open, the position timer goes on in its event loop.
            for (int i = 0; i < 5; ++i)
                player.positionStep();
            if (c.grow)
                canvas.setWidth(canvas.width() + columns);
        });
        player.play(false);
        player.setRecording(true);
        playFor(150);
        EXPECT_EQ(asked, 0) << "not before the canvas end, autostop " << c.autoStop;
        EXPECT_TRUE(player.playing());
        playFor(60);
        EXPECT_EQ(asked, 1) << c.grow;
        EXPECT_EQ(player.playing(), c.grow);
        EXPECT_EQ(canvas.width(), c.grow ? 400 : 200);
        QObject::disconnect(connection);
    }
}

// Each sound event plays its own file; one on a channel whose device is not in use plays
// nothing and moves no other.
TEST_F(Playback, EachMediaEventPlaysItsOwnFileOrNothing)
{
    channels.setDevice(3, 1); // device 1 is not in use
    const auto soundAt = [this](int column, int channel, const char* file) {
        events.insert(events::eventkind::Audio, events::eventkind::MediaEventWord | std::uint32_t(channel), column,
                      QString::fromLatin1(file), false);
    };
    soundAt(5, 3, "/tmp/a.wav");
    soundAt(10, 0, "/tmp/b.wav");
    soundAt(15, 0, "/tmp/c.wav");
    std::vector<std::pair<int, QString>> heard;
    QObject::connect(&player, &Player::soundRequested,
                     [&](const QString& path) { heard.emplace_back(player.displayedColumn(), path); });
    player.play(false);
    playFor(30);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].second, QStringLiteral("/tmp/b.wav"));
    EXPECT_EQ(heard[1].second, QStringLiteral("/tmp/c.wav"));
    EXPECT_NEAR(heard[0].first, 10, 2);
    EXPECT_NEAR(heard[1].first, 15, 2);
}

// A sound event's file is announced two seconds ahead (66 columns of 30 ms), once, so it
// can be opened before it is requested; from play's start too when it is that near.
TEST_F(Playback, ASoundIsAnnouncedTwoSecondsBeforeItsColumnOnce)
{
    events.insert(events::eventkind::Audio, events::eventkind::MediaEventWord, 30, QStringLiteral("/tmp/a.wav"), false);
    events.insert(events::eventkind::Audio, events::eventkind::MediaEventWord, 150, QStringLiteral("/tmp/b.wav"),
                  false);
    std::vector<std::pair<int, QString>> ahead;
    QObject::connect(&player, &Player::soundAhead,
                     [&](const QString& path) { ahead.emplace_back(player.displayedColumn(), path); });
    player.play(false);
    ASSERT_EQ(ahead.size(), 1u);
    EXPECT_EQ(ahead[0], (std::pair<int, QString>{0, QStringLiteral("/tmp/a.wav")}));
    playFor(160);
    ASSERT_EQ(ahead.size(), 2u);
    EXPECT_EQ(ahead[1].second, QStringLiteral("/tmp/b.wav"));
    EXPECT_GE(ahead[1].first, 150 - 66 - 2);
    EXPECT_LE(ahead[1].first, 150 - 66);
}

// The list may change while it plays: a knob turned while recording puts controllers behind
// the column being fed, the list window deletes or edits events. Events still to come play
// once, at their column, and a sound still to come is announced once.
struct ListChange {
    const char* name;
    std::function<void(events::SpecialEventList&)> change;
};

void PrintTo(const ListChange& c, std::ostream* os) { *os << c.name; }

struct EventsChangedWhilePlaying : Playback, ::testing::WithParamInterface<ListChange> {};

TEST_P(EventsChangedWhilePlaying, LaterEventsPlayOnceAtTheirColumn)
{
    // A busy score: every column starts new notes, so the stream buffers hold a few columns
    // each and the feed stays a little ahead of what is heard, as with real music.
    for (int x = 0; x < canvas.width(); ++x)
        for (int row = 20; row < 100; ++row)
            canvas.SetPixel(x, row, noteColour(row % 8, x % 2 ? 100 : 140));
    events.insert(events::eventkind::Controller, 0x006407B0, 5, QString(), false); // volume 100, channel 1
    events.insert(events::eventkind::ProgramChange, 0x000005C0, 150, QString(), false);
    events.insert(events::eventkind::Audio, events::eventkind::MediaEventWord, 170, QStringLiteral("/tmp/tarde.wav"),
                  false);
    int announced = 0;
    QObject::connect(&player, &Player::soundAhead, [&](const QString&) { ++announced; });
    player.play(false);
    playFor(40);
    GetParam().change(events);
    playFor(200);
    std::vector<std::uint32_t> programTicks;
    for (const Sent& m : sent(0, false))
        if (m.status == 0xC0 && m.data1 == 5)
            programTicks.push_back(m.tick);
    EXPECT_EQ(programTicks, std::vector<std::uint32_t>{150 * 720});
    EXPECT_EQ(announced, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, EventsChangedWhilePlaying,
    ::testing::Values(ListChange{"KnobRecordedBehindTheFeed",
                                 [](events::SpecialEventList& list) {
                                     for (int column = 0; column < 40; ++column)
                                         for (int channel = 1; channel <= 3; ++channel)
                                             list.insert(events::eventkind::Controller,
                                                         0x000001B0u | std::uint32_t(channel) |
                                                             std::uint32_t(column) << 16,
                                                         column, QString(), true);
                                 }},
                      ListChange{"PlayedEventDeleted", [](events::SpecialEventList& list) { list.remove(0); }},
                      ListChange{"PlayedEventMovedLater",
                                 [](events::SpecialEventList& list) {
                                     events::SpecialEvent e = list.at(0);
                                     e.column = 20;
                                     list.set(0, e);
                                 }}),
    [](const ::testing::TestParamInfo<ListChange>& testCase) { return std::string(testCase.param.name); });

TEST(LastUsedColumn, ThePixelsAndTheLastSpecialEventDecide)
{
    canvas::ScoreCanvas canvas(300);
    canvas.fill(0);
    events::SpecialEventList events;
    EXPECT_EQ(lastUsedColumn(canvas, events, 0), 0); // empty: the previous value stays
    EXPECT_EQ(lastUsedColumn(canvas, events, 17), 17);
    canvas.SetPixel(120, 5, 0x0000FF);
    canvas.SetPixel(80, 100, 0x00FF00);
    EXPECT_EQ(lastUsedColumn(canvas, events, 0), 120);
    events.insert(events::eventkind::Controller, 0x000007B0, 250, QString(), false);
    EXPECT_EQ(lastUsedColumn(canvas, events, 0), 250);
    canvas.setBackgroundColour(0x0000FF); // a pixel of the background colour is empty
    canvas.SetPixel(120, 5, 0x0000FF);
    events.clear();
    EXPECT_EQ(lastUsedColumn(canvas, events, 0), 299); // every other pixel now differs

    // The settings row is no music: a white canvas with its settings row black is empty.
    canvas.setBackgroundColour(0xFFFFFF);
    canvas.fill(0xFFFFFF);
    for (int x = 0; x < canvas.width(); ++x)
        canvas.SetPixel(x, canvas::ScoreCanvas::SettingsRow, 0);
    EXPECT_EQ(lastUsedColumn(canvas, events, 0), 0);
    canvas.SetPixel(42, 60, 0x0000FF);
    EXPECT_EQ(lastUsedColumn(canvas, events, 0), 42);
}

} // namespace lumisona::playback
