#include "smf/MidiFileReader.h"
#include "colour/NoteVelocity.h"
#include "smf/MidiFileWriter.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "events/SpecialEventList.h"

#include <QDir>
#include <QFile>

#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace lumisona::smf {

namespace {

QByteArray bigEndian(std::uint32_t v, int bytes)
{
    QByteArray out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
    return out;
}

QByteArray header(int format, int tracks, int division)
{
    return QByteArray("MThd") + bigEndian(6, 4) + bigEndian(std::uint32_t(format), 2) +
           bigEndian(std::uint32_t(tracks), 2) + bigEndian(std::uint32_t(division), 2);
}

// A track chunk around events given in hex, with the end of track added.
QByteArray track(const char* eventsHex, bool endOfTrack = true)
{
    QByteArray events = QByteArray::fromHex(eventsHex);
    if (endOfTrack)
        events += QByteArray::fromHex("00FF2F00");
    return QByteArray("MTrk") + bigEndian(std::uint32_t(events.size()), 4) + events;
}

// The note colour the reader draws for a velocity: the luminance of the painted note the
// writer writes with that velocity.
std::uint32_t drawnColour(int channel, int velocity)
{
    const int luminance = 2 * colour::paintedVelocityFor(velocity);
    return colour::HlsToColour(luminance, std::uint8_t(channel + 1),
                               std::uint8_t(luminance <= 120 ? luminance : 240 - luminance));
}

struct Reading : ::testing::Test {
    canvas::ScoreCanvas canvas{725};
    events::SpecialEventList events;
    QStringList messages;
    int beeps = 0;
    std::vector<std::pair<int, int>> programs;
    MidiReadHooks hooks;

    Reading()
    {
        canvas.fill(0);
        hooks.beep = [this] { ++beeps; };
        hooks.message = [this](const QString& title, const QString& text) {
            messages << title + QLatin1Char('|') + text;
        };
        hooks.programChange = [this](int channel, int program) { programs.emplace_back(channel, program); };
    }
    MidiReadResult read(const QByteArray& file, bool ignoreUpper = false)
    {
        return readMidiFile(file, canvas, events, ignoreUpper, hooks);
    }
    // The columns of a row that hold a colour, as [from, to] runs.
    std::vector<std::pair<int, int>> runs(int row) const
    {
        std::vector<std::pair<int, int>> out;
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.GetPixel(x, row) == 0)
                continue;
            if (!out.empty() && out.back().second == x - 1)
                out.back().second = x;
            else
                out.emplace_back(x, x);
        }
        return out;
    }
};

using Runs = std::vector<std::pair<int, int>>;

} // namespace

TEST_F(Reading, AFileOfOursReadsBackWithItsNotesTempoProgramsAndEvents)
{
    canvas::ScoreCanvas painted(725);
    painted.fill(0);
    for (int x = 2; x <= 4; ++x)
        painted.SetPixel(x, 67, colour::HlsToColour(120, 1, 240));
    for (int x = 30; x <= 60; ++x)
        painted.SetPixel(x, 20, colour::HlsToColour(90, 5, 240));
    events::SpecialEventList written;
    written.insert(events::eventkind::Controller, 0xB3 | (7u << 8) | (90u << 16), 10, QString(), false);
    written.insert(events::eventkind::Audio, events::eventkind::MediaEventWord, 40, QStringLiteral("/sonidos/gong.wav"),
                   false);
    MidiFileSettings settings;
    settings.tempoPosition = 4000;
    settings.instruments[3] = 40;

    const MidiReadResult result = read(buildMidiFile(painted, written, settings));
    EXPECT_EQ(result.timeDivision, 120u);
    EXPECT_EQ(result.divisionFactor, 1);
    EXPECT_EQ(result.columnDivisor, 1);
    EXPECT_EQ(result.tempoPosition, 4000);
    EXPECT_EQ(runs(67), (Runs{{2, 4}}));
    EXPECT_EQ(runs(20), (Runs{{30, 60}}));
    EXPECT_EQ(colour::DecodeNote(canvas.GetPixel(3, 67), colour::ColourRules{}).channel, 0);
    EXPECT_EQ(colour::DecodeNote(canvas.GetPixel(40, 20), colour::ColourRules{}).channel, 4);
    ASSERT_EQ(programs.size(), 16u);
    EXPECT_EQ(programs[3], (std::pair{3, 40}));
    ASSERT_EQ(events.count(), 2);
    EXPECT_EQ(events.at(0).column, 10);
    EXPECT_EQ(events.at(0).event, 0xB3 | (7u << 8) | (90u << 16));
    EXPECT_EQ(events.at(1).column, 40);
    EXPECT_EQ(events.at(1).kindNumber(), events::eventkind::Audio);
    EXPECT_EQ(events.at(1).channel, 15);
    EXPECT_EQ(events.mediaName(events.at(1).mediaIndex()), QStringLiteral("/sonidos/gong.wav"));
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(QLatin1Char('\n')));
}

TEST_F(Reading, TheDivisionIsReducedAndTheColumnsFollowIt)
{
    struct Case {
        int division;
        const char* tempo; // a tempo event at time 0, or none
        std::uint32_t d;
        int k, l, tempoPosition;
    } cases[] = {
        {480, "", 120, 4, 2, 2084},    {96, "00FF5103 07A120", 96, 1, 1, 5208},
        {120, "", 120, 1, 1, 4167},    {0, "", 120, 1, 1, 4167}, // no division: 120
        {0xE728, "", 125, 4, 2, 2000}, // 25 frames of 40 ticks: 1000 a second, read as 500 a beat
    };
    for (const Case& c : cases) {
        const MidiReadResult r = read(header(0, 1, c.division) + track(c.tempo));
        EXPECT_EQ(r.timeDivision, c.d) << c.division;
        EXPECT_EQ(r.divisionFactor, c.k) << c.division;
        EXPECT_EQ(r.columnDivisor, c.l) << c.division;
        EXPECT_EQ(r.tempoPosition, c.tempoPosition) << c.division;
    }
}

TEST_F(Reading, TimesFallInTheirColumns)
{
    // Division 96: one quarter note (96 ticks) is column 13. Division 480: 12 ticks a
    // column. Division 120: 9 ticks (D x A = 1080) is exactly half-way and goes to column 1.
    read(header(0, 1, 96) + track("00FF510307A120 00903C40 60803C00"));
    EXPECT_EQ(runs(127 - 60), (Runs{{0, 12}}));
    canvas.fill(0);
    read(header(0, 1, 480) + track("00903D40 18803D00"));
    EXPECT_EQ(runs(127 - 61), (Runs{{0, 1}}));
    canvas.fill(0);
    read(header(0, 1, 120) + track("09903E40 09803E00"));
    EXPECT_EQ(runs(127 - 62), (Runs{{1, 2}}));
}

TEST_F(Reading, ATempoFromColumnFiftyStretchesWhatFollows)
{
    // 300 ticks is column 50 at division 120; the tempo doubles there, so the next 120
    // ticks take 40 columns rather than 20. At column 49 (294 ticks) it only sets the speed.
    read(header(0, 1, 120) + track("00FF51030927C0 00903C40 822C FF510312 4F80 7880 3C00"));
    EXPECT_EQ(runs(127 - 60), (Runs{{0, 89}}));
    canvas.fill(0);
    const MidiReadResult early = read(header(0, 1, 120) + track("00FF51030927C0 00903C40 8226FF510312 4F80 7880 3C00"));
    EXPECT_EQ(runs(127 - 60), (Runs{{0, 68}}));
    EXPECT_EQ(early.tempoPosition, 10000);
}

// A note ends where its note-off is, whatever else happens at that tick: the three notes of a
// chord ending together all end there (they used to end a column later but the first, and
// again at each open); a note that starts and ends on one tick shows as one column.
TEST_F(Reading, NotesEndingOnOneTickEndInTheirColumn)
{
    // Division 120: tick 120 is column 20, tick 240 column 40.
    read(header(0, 1, 120) + track("00903C40"
                                   "00904040"
                                   "00904340"
                                   "7880 3C00"
                                   "0080 4000"
                                   "0080 4300"
                                   "78 9048 40"
                                   "0080 4800"));
    using Runs = std::vector<std::pair<int, int>>;
    for (int note : {0x3C, 0x40, 0x43})
        EXPECT_EQ(runs(127 - note), (Runs{{0, 19}})) << "note " << note;
    EXPECT_EQ(runs(127 - 0x48), (Runs{{40, 40}}));
}

// A key struck again where its previous note ended stays two notes, as the recorder keeps
// them: the previous note ends a column earlier, or when it has only one column the new one
// starts a column later. (They touched, and became one note at the first save.)
TEST_F(Reading, AKeyStruckAgainWhereItEndedStaysTwoNotes)
{
    struct Case {
        const char* what;
        const char* events; // 6 ticks a column at division 120
        Runs runs;
    } cases[] = {
        {"off and on at one tick", "00903C40 78803C00 00903C40 3C803C00", {{0, 18}, {20, 29}}},
        {"on again without an off", "00903C40 78903C40 3C803C00", {{0, 18}, {20, 29}}},
        {"a one-column note struck again in the next column", "00903C40 03803C00 03903C40 3C803C00", {{0, 0}, {2, 10}}},
        {"a silent column between already", "00903C40 78803C00 06903C40 3C803C00", {{0, 19}, {21, 30}}},
        {"another key", "00903C40 78803C00 00903E40 3C803E00", {{0, 19}}},
    };
    for (const Case& c : cases) {
        canvas.fill(0);
        read(header(0, 1, 120) + track(c.events));
        EXPECT_EQ(runs(127 - 60), c.runs) << c.what;
    }
    // A key struck on every column: no note starts more than a column after its strike (they
    // touch rather than drift later and later).
    canvas.fill(0);
    QByteArray roll;
    for (int hit = 0; hit < 12; ++hit)
        roll += QByteArray::fromHex("00903C40 03803C00 03");
    read(header(0, 1, 120) + track((roll.toHex() + "803C00").constData()));
    const Runs drawn = runs(127 - 60);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().first, 0);
    EXPECT_LE(drawn.back().second, 12) << "the last hit, struck at column 11, ends by column 12";
    // Another channel's note on the same key is left alone.
    canvas.fill(0);
    read(header(0, 1, 120) + track("00913C40 00903C40 3C803C00 00903C40 3C803C00 00813C00"));
    EXPECT_EQ(runs(127 - 60), (Runs{{0, 19}})) << "channel 2 holds the key across";
    // Saved and opened again, they stay as they are.
    canvas.fill(0);
    read(header(0, 1, 120) + track("00903C40 78803C00 00903C40 3C803C00"));
    const QByteArray saved = buildMidiFile(canvas, events, {}, {});
    canvas.fill(0);
    read(saved);
    EXPECT_EQ(runs(127 - 60), (Runs{{0, 18}, {20, 29}}));
}

TEST_F(Reading, NotesAreDrawnInTheirChannelsColoursFromVelocity)
{
    const int velocities[] = {5, 25, 45, 65, 70, 71, 85, 105, 125};
    QByteArray notes;
    for (int i = 0; i < 9; ++i)
        notes += QByteArray::fromHex("0094") + char(40 + i) + char(velocities[i]);
    notes += QByteArray::fromHex("0A80") + char(40) + char(0);
    read(header(0, 1, 120) + track(notes.toHex().constData()));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(canvas.GetPixel(0, 127 - 40 - i), drawnColour(4, velocities[i])) << "velocity " << velocities[i];
    EXPECT_EQ(drawnColour(4, 70), colour::HlsToColour(132, 5, 108));
    EXPECT_EQ(drawnColour(4, 71), colour::HlsToColour(134, 5, 106));
    EXPECT_EQ(drawnColour(4, 127), colour::HlsToColour(238, 5, 2));
}

// Opening a file and saving it again keeps its velocities: each one the writer writes comes
// back the same, the eight it never writes move once to the next one up and stay there. (The
// reader used to draw them darker, and each open and save took a tenth off every velocity.)
TEST_F(Reading, OpeningAndSavingAgainKeepsTheVelocities)
{
    const auto cycle = [this](int velocity) {
        canvas.fill(0);
        events.clear();
        const QByteArray note = QByteArray::fromHex("00903C") + char(velocity) + QByteArray::fromHex("0C803C00");
        read(header(0, 1, 120) + track(note.toHex().constData()));
        const QByteArray written = buildMidiFile(canvas, events, {}, {});
        const qsizetype noteOn = written.indexOf(QByteArray::fromHex("903C"));
        return noteOn < 0 ? -1 : int(quint8(written.at(noteOn + 2)));
    };
    const std::set<int> neverWritten{8, 24, 40, 56, 72, 88, 104, 120};
    for (int velocity = 1; velocity <= 127; ++velocity) {
        const int once = cycle(velocity);
        EXPECT_EQ(once, neverWritten.count(velocity) ? velocity + 1 : velocity) << "velocity " << velocity;
        EXPECT_EQ(cycle(once), once) << "velocity " << velocity;
    }
}

TEST_F(Reading, NoteOnsAndOffsCases)
{
    // A note-on again strikes the key again (one silent column before it); velocity 0 ends
    // a note; a note that starts and ends in one column is one pixel; channel 11 is passed
    // over when asked, its note-off read normally.
    read(header(0, 1, 120) + track("00903C40 0C903C60 0C903C00 00903D40 00803D00 00 9A4040 0C8A4000"), true);
    EXPECT_EQ(runs(127 - 60), (Runs{{0, 0}, {2, 3}}));
    EXPECT_EQ(canvas.GetPixel(2, 127 - 60), drawnColour(0, 0x60));
    EXPECT_EQ(runs(127 - 61), (Runs{{4, 4}}));
    EXPECT_TRUE(runs(127 - 64).empty());
}

// The canvas grows only when an event's column c is past its width, to c + 60: an event at
// the width itself does not grow it, so a later event a few columns on decides.
TEST_F(Reading, TheWidthAfterReadingFollowsTheGrowthRule)
{
    struct Case {
        const char* name;
        const char* events; // 6 ticks a column at division 120; A17E is 4350 ticks, column 725
        int width;
    };
    const Case cases[] = {
        {"an event at the width", "00903C40 A17E803C00", 725},
        {"one column past it", "00903C40 A204803C00", 786},
        {"at the width, then six columns on", "00903C40 A17E803C00 24903E40 00803E00", 791},
    };
    for (const Case& c : cases) {
        canvas.setWidth(725);
        canvas.fill(0);
        read(header(0, 1, 120) + track(c.events));
        EXPECT_EQ(canvas.width(), c.width) << c.name;
    }
}

TEST_F(Reading, TheCanvasGrowsSixtyColumnsPastTheLastEventBeyondItsEnd)
{
    // 6 ticks a column at division 120: 6000 ticks is column 1000.
    read(header(0, 1, 120) + track("00903C40 AE7080 3C00"));
    EXPECT_EQ(canvas.width(), 1060);
    EXPECT_EQ(runs(127 - 60), (Runs{{0, 999}}));

    // Refused past 900 columns: the track ends there, with a beep.
    canvas.setWidth(725);
    canvas.fill(0);
    hooks.allowWidth = [](int width) { return width <= 900; };
    read(header(0, 1, 120) + track("00903C40 AE7080 3C00"));
    EXPECT_EQ(canvas.width(), 725);
    EXPECT_EQ(beeps, 1);
}

// A canvas sized at once for the whole file reads the same as one grown step by step.
TEST_F(Reading, ACanvasSizedAtOnceReadsTheSameAsOneGrownStepByStep)
{
    const QByteArray file = header(1, 2, 120) + track("00903C40 AE7080 3C00") + track("00913E40 8170913E00 00B10740");
    read(file);
    const QImage grown = canvas.image().copy();
    const std::vector<events::SpecialEvent> grownEvents = events.events();
    EXPECT_EQ(canvas.width(), 1060);

    canvas.setWidth(725);
    canvas.fill(0);
    events.clear();
    hooks.widthWithoutAsking = 100000;
    read(file);
    EXPECT_EQ(canvas.width(), 1060);
    EXPECT_EQ(canvas.image(), grown);
    EXPECT_EQ(events.events(), grownEvents);
}

TEST_F(Reading, TextsProgramsAndSystemExclusive)
{
    QByteArray sysex = QByteArray::fromHex("00F08148") + QByteArray(200, '\x11');
    const QByteArray file =
        header(1, 2, 120) +
        track("00FF0302 5069 00FF0102 6162 00FF0102 6364 00FF0203 2863 29 00FF0409 5069616E6F 0A 42616A") +
        track((sysex.toHex() + "0AC105 8222C207").constData());
    const MidiReadResult r = read(file);
    EXPECT_EQ(r.texts.trackNames, QStringList{QStringLiteral("1: Pi")});
    EXPECT_EQ(r.texts.notes, (QStringList{QStringLiteral("ab"), QStringLiteral("cd")}));
    EXPECT_EQ(r.texts.copyright, QStringLiteral("(c)"));
    EXPECT_EQ(r.texts.instruments, (QStringList{QStringLiteral("Piano"), QStringLiteral("Baj")}));
    // The program at column 10 is sent and chosen; the one at column 50 is stored.
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0], (std::pair{1, 5}));
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.at(0).column, 50);
    EXPECT_EQ(events.at(0).kindNumber(), events::eventkind::ProgramChange);
    EXPECT_EQ(events.at(0).event, 0xC2u | (7u << 8));
}

TEST_F(Reading, DamagedFilesSayWhatWentWrongAndKeepWhatWasRead)
{
    // A data byte above 127: the track ends with the message, the next track is read.
    const MidiReadResult bad = read(header(1, 2, 120) + track("00903C40 0C903CF0") + track("00903E40 0C803E00"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error con el archivo|Un byte en offset 12 debería ser menor")));
    EXPECT_EQ(runs(127 - 62), (Runs{{0, 1}}));
    EXPECT_TRUE(bad.outcome);

    // What the message says, where the case has one of its own.
    struct Case {
        const char* what;
        QByteArray file;
        const char* says;
    } cases[] = {
        {"no header", QByteArray("no es midi"), "no tiene la cabecera MThd"},
        {"cut in the header", header(0, 1, 120).left(10), "termina dentro de su cabecera (MThd)"},
        {"cut in an event", header(0, 1, 120) + track("00903C40 0C90", false), "termina antes de lo esperado"},
        {"tracks declared and missing", header(1, 20, 120) + track("00903C40 0C803C00"),
         "declara 20 pistas y tiene 1. Se conserva lo leído."},
        {"a length past the end", header(0, 1, 120) + track("00903C40 00FF017F 41", false), nullptr},
        {"a sysex past the end", header(0, 1, 120) + track("00F0FFFFFF7F", false), nullptr},
        {"a delta of five bytes", header(0, 1, 120) + track("FFFFFFFF7F 903C40", false), nullptr},
        {"data before any status", header(0, 1, 120) + track("003C40 00903C40 0C803C00"), nullptr},
    };
    for (const Case& c : cases) {
        messages.clear();
        canvas.fill(0);
        const MidiReadResult r = read(c.file);
        EXPECT_LE(messages.size(), 1) << c.what;
        if (!r.outcome) {
            EXPECT_TRUE(messages.value(0).startsWith(QStringLiteral("Error con el archivo|"))) << c.what;
        }
        if (c.says) {
            EXPECT_FALSE(r.outcome) << c.what;
            EXPECT_TRUE(messages.value(0).contains(QString::fromUtf8(c.says)))
                << c.what << ": " << qPrintable(messages.value(0));
        }
    }
    // Every declared track there, and more after them: nothing to tell.
    messages.clear();
    EXPECT_TRUE(read(header(1, 1, 120) + track("00903C40 0C803C00") + track("00903E40 0C803E00")).outcome);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
    canvas.fill(0);
    const MidiReadResult cut = read(header(0, 1, 120) + track("00903C40 0C803C00 0C903D40 0C", false));
    EXPECT_FALSE(cut.outcome);
    EXPECT_EQ(runs(127 - 60), (Runs{{0, 1}})) << "what was read stays";
}

// What other programs write and read: stray system messages with their data bytes, running
// status across a meta event or a system exclusive, a header that declares no track. The
// notes around them are all there and nothing is told.
TEST_F(Reading, FilesAsOtherProgramsWriteThemKeepTheirNotes)
{
    struct Case {
        const char* what;
        const char* events;
    } cases[] = {
        {"a time code quarter frame", "00903C40 00F17F 0C803C00 00903E40 0C803E00"},
        {"a song position", "00903C40 00F27F7F 0C803C00 00903E40 0C803E00"},
        {"a song select", "00903C40 00F37F 0C803C00 00903E40 0C803E00"},
        {"a tune request and a clock", "00903C40 00F6 00F8 0C803C00 00903E40 0C803E00"},
        {"running status after a meta event", "00903C40 00FF0104 74657874 0C3C00 003E40 0C3E00"},
        {"running status after a system exclusive", "00903C40 00F0037E7FF7 0C3C00 003E40 0C3E00"},
        {"running status after an escape", "00903C40 00F701F8 0C3C00 003E40 0C3E00"},
    };
    for (const Case& c : cases) {
        canvas.fill(0);
        messages.clear();
        const MidiReadResult r = read(header(0, 1, 120) + track(c.events));
        EXPECT_TRUE(r.outcome) << c.what;
        EXPECT_TRUE(messages.isEmpty()) << c.what << ": " << qPrintable(messages.join('\n'));
        EXPECT_EQ(runs(127 - 60), (Runs{{0, 1}})) << c.what;
        EXPECT_EQ(runs(127 - 62), (Runs{{2, 3}})) << c.what;
    }
    // No track declared and none there: a whole, empty file.
    messages.clear();
    canvas.fill(0);
    EXPECT_TRUE(checkMidiFile(header(1, 0, 96)));
    EXPECT_TRUE(read(header(1, 0, 96)).outcome);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
}

// Before anything of the score is touched: a file that is not a whole MIDI file is refused
// with what is wrong with it.
TEST_F(Reading, WhatIsNotAWholeMidiFileIsRefusedFirst)
{
    struct Case {
        const char* what;
        QByteArray file;
        const char* says; // nullptr: accepted
    } cases[] = {
        {"no header", QByteArray("RIFF....WAVE"), "no tiene la cabecera MThd"},
        {"cut in the header", header(0, 1, 120).left(11), "termina dentro de su cabecera (MThd)"},
        {"a header and no track", header(0, 1, 120), "no tiene ninguna pista (MTrk)"},
        {"a header and a track", header(0, 1, 120) + track("00903C40 0C803C00"), nullptr},
    };
    for (const Case& c : cases) {
        const core::Result checked = checkMidiFile(c.file);
        EXPECT_EQ(checked.kind(), c.says ? core::ProblemKind::NotMidi : core::ProblemKind::None) << c.what;
        if (c.says) {
            EXPECT_TRUE(checked.text().contains(QString::fromUtf8(c.says)))
                << c.what << ": " << qPrintable(checked.text());
        }
    }
}

// Files written by others: every one opens without a crash; the ones that are not MIDI
// files or are cut short say so; a plain scale is drawn note by note.
TEST(ReadingOthersFiles, EveryFileOfTheCorpusOpens)
{
    for (const QDir& corpus : support::readerCorpora(QStringLiteral(LUMISONA_CORPORA_DIR "/midi-jazz-soft"),
                                                     QStringLiteral(LUMISONA_FIXTURES_DIR "/midi")))
        for (const QString& name : corpus.entryList({QStringLiteral("*.mid")}, QDir::Files, QDir::Name)) {
            QFile f(corpus.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
            canvas::ScoreCanvas canvas(725);
            canvas.fill(0);
            events::SpecialEventList events;
            int messages = 0;
            MidiReadHooks hooks;
            hooks.message = [&messages](const QString&, const QString&) { ++messages; };
            const MidiReadResult r = readMidiFile(f.readAll(), canvas, events, false, hooks);
            if (name.contains(QStringLiteral("not-a-midi")) || name == QStringLiteral("test-empty-file.mid") ||
                name == QStringLiteral("cut-short.mid")) {
                EXPECT_FALSE(r.outcome) << qPrintable(name);
            }
            EXPECT_LE(messages, 16) << qPrintable(name);
            if (name == QStringLiteral("test-c-major-scale.mid")) {
                int notes = 0;
                for (int row = 0; row < canvas::ScoreCanvas::NoteRows; ++row)
                    for (int x = 0; x < canvas.width(); ++x)
                        if (canvas.GetPixel(x, row) != 0 && (x == 0 || canvas.GetPixel(x - 1, row) == 0))
                            ++notes;
                EXPECT_GE(notes, 8) << "the scale's notes";
            }
        }
}

// A sequence number that declares another length than two is passed over by the length
// it declares: the track goes on after it.
TEST_F(Reading, ASequenceNumberOfAnyLengthKeepsTheTrack)
{
    for (const char* sequence : {"00FF0000", "00FF00020001", "00FF000103"}) {
        canvas.fill(0);
        read(header(0, 1, 96) + track((QByteArray(sequence) + " 00903C40 60803C00").constData()));
        EXPECT_EQ(runs(127 - 60), (Runs{{0, 12}})) << sequence;
    }
}

} // namespace lumisona::smf
