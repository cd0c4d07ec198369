#include "smf/MidiFileWriter.h"

#include "smf/MidiFileReader.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "core/BeatGrid.h"
#include "core/ColourValue.h"
#include "events/SpecialEventList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumisona::smf {

namespace {

// A colour of the channel whose velocity decodes to exactly v.
std::uint32_t colourWithVelocity(int channel, int v)
{
    for (int luminance = 0; luminance <= 240; ++luminance)
        for (int saturation : {240, 200, 160}) {
            const std::uint32_t c = colour::HlsToColour(luminance, std::uint8_t(channel + 1), std::uint8_t(saturation));
            const colour::NoteColour n = colour::DecodeNote(c, colour::ColourRules{});
            if (n.velocity == v && n.channel == channel)
                return c;
        }
    ADD_FAILURE() << "no colour of channel " << channel << " with velocity " << v;
    return 0;
}

// A grey of velocity v (the velocity is half the brightness, 0..255): white is 127.
std::uint32_t greyWithVelocity(int v)
{
    const auto level = std::uint8_t(std::min(255, 2 * v + 1));
    return core::colourvalue::fromComponents(level, level, level);
}

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The sixteen program changes of a score whose instruments are all 0.
QByteArray programChanges()
{
    QByteArray out;
    for (int c = 0; c < 16; ++c)
        out += QByteArray("\x00", 1) + char(0xC0 + c) + QByteArray("\x00", 1);
    return out;
}

struct Writer : ::testing::Test {
    canvas::ScoreCanvas canvas{725};
    events::SpecialEventList events;
    MidiFileSettings settings;
    int beeps = 0;

    Writer() { canvas.fill(0); }
    QByteArray build()
    {
        return buildMidiFile(canvas, events, settings, [this] { ++beeps; });
    }
    // The track events after the header, the track length, the tempo and the programs.
    QByteArray notes()
    {
        const QByteArray file = build();
        return file.mid(14 + 8 + 7 + 48);
    }
    void paint(int row, int from, int to, std::uint32_t colour)
    {
        for (int x = from; x <= to; ++x)
            canvas.SetPixel(x, row, colour);
    }
};

} // namespace

TEST_F(Writer, ANewCanvasIsTheHeaderTheTempoAndTheProgramsAlone)
{
    const QByteArray file = build();
    EXPECT_EQ(file.left(14), hex("4D546864000000060000000100 78"));
    EXPECT_EQ(file.mid(14, 4), QByteArray("MTrk"));
    EXPECT_EQ(file.mid(22, 7), hex("00FF51030927C0"));
    EXPECT_EQ(file.mid(29, 48), programChanges());
    EXPECT_EQ(file.mid(77), hex("00FF2F00"));
    EXPECT_EQ(file.mid(18, 4), hex("0000003B")); // 7 + 48 + 4
}

TEST_F(Writer, OneNoteOverThreeColumnsIsTheTrackOfLengthSixtySeven)
{
    paint(67, 2, 4, colourWithVelocity(0, 90));
    const QByteArray file = build();
    EXPECT_EQ(file.mid(18, 4), hex("00000043"));
    EXPECT_EQ(file.mid(77), hex("0C903C60"
                                "12903C00"
                                "00FF2F00"));
    EXPECT_EQ(file.size(), 22 + 67);
}

TEST_F(Writer, ANoteAtTheRightEdgeEndsPastItAndNothingMoreFollows)
{
    paint(67, 720, 724, colourWithVelocity(0, 90));
    // 720 columns (4320 ticks, A1 60 as a variable-length quantity), then 5 columns.
    EXPECT_EQ(notes(), hex("A160903C60"
                           "1E903C00"
                           "00FF2F00"));
}

TEST_F(Writer, VelocityIsScaledAndClampedWithOneBeepPerNote)
{
    struct Case {
        int v;
        char written;
        int beeps;
    } cases[] = {{90, 96, 0}, {119, 127, 0}, {120, 127, 1}, {127, 127, 1}};
    for (const Case& c : cases) {
        canvas.fill(0);
        beeps = 0;
        paint(60, 1, 1, greyWithVelocity(c.v));
        paint(61, 1, 1, greyWithVelocity(c.v));
        const QByteArray track = notes();
        ASSERT_GE(track.size(), 4) << c.v;
        EXPECT_EQ(track.at(3), c.written) << "v = " << c.v;
        EXPECT_EQ(beeps, 2 * c.beeps) << "v = " << c.v;
    }
}

TEST_F(Writer, AChangeOfColourIsTheEndAZeroDeltaAndTheStart)
{
    const std::uint32_t a = colourWithVelocity(1, 60), b = colourWithVelocity(2, 60);
    paint(10, 0, 0, a);
    paint(10, 1, 1, b);
    // 127 - 10 = 117 (0x75); velocity 60 x 1.066666 = 64 (0x40).
    EXPECT_EQ(notes(), hex("0091 7540"
                           "0691 7500"
                           "0092 7540"
                           "0692 7500"
                           "00FF2F00"));
}

TEST_F(Writer, ADivisionThatDoesNotDivideSevenHundredTwentyKeepsEachEventAtItsColumn)
{
    settings.timeDivision = 96;
    const std::uint32_t c = colourWithVelocity(0, 90);
    paint(0, 1, 1, c);
    paint(0, 3, 3, c);
    // 720 / 96 = 7.5: columns 1 to 4 are at ticks 8, 15, 23 and 30 (7.5, 15, 22.5 and 30
    // rounded), not 7, 14, 21 and 28 as deltas of 7 each would put them.
    const QByteArray track = notes();
    EXPECT_EQ(track, hex("08907F60"
                         "07907F00"
                         "08907F60"
                         "07907F00"
                         "00FF2F00"));
    const QByteArray file = build();
    EXPECT_EQ(file.mid(12, 2), hex("0060"));
    EXPECT_EQ(file.mid(22, 7), hex("00FF510307530 0").replace(" ", "")) << "tempo 5000 x 96";
}

// The bar and beat lines the window draws are the quarter notes of the file written: a note
// painted where a beat's line is starts within half a column of that beat's tick.
TEST_F(Writer, ANoteOnABeatLineIsWrittenOnThatQuarterNote)
{
    for (const std::uint32_t division : {96u, 120u, 144u})
        for (const long beat : {1L, 4L, 13L}) {
            SCOPED_TRACE(testing::Message() << division << " ticks, beat " << beat);
            canvas.fill(0);
            settings.timeDivision = division;
            paint(0, core::BeatGrid::forDivision(division, 4).columnOf(beat),
                  core::BeatGrid::forDivision(division, 4).columnOf(beat), colourWithVelocity(0, 90));
            const QByteArray track = notes();
            std::uint32_t tick = 0; // the first event's delta, from the start
            for (int i = 0; i < track.size(); ++i) {
                tick = tick * 128 + (std::uint8_t(track[i]) & 0x7F);
                if (!(std::uint8_t(track[i]) & 0x80))
                    break;
            }
            const double quarter = double(beat) * division;
            EXPECT_LE(std::abs(double(tick) - quarter), 720.0 / division / 2 + 0.5) << tick;
        }
}

// Saved and opened again and again, a score whose division does not divide 720 keeps its
// notes in their columns and its length: the second save is the first, byte for byte.
TEST(WriterRoundTrip, EverySaveOfAScoreOfAnyDivisionIsTheFirst)
{
    // Divisions the reader keeps as they are (it reduces larger ones to at most 144 once).
    for (const std::uint32_t division : {96u, 100u, 7u, 144u, 120u}) {
        SCOPED_TRACE(testing::Message() << "division " << division);
        canvas::ScoreCanvas painted{3000};
        painted.fill(0);
        // Chords, runs and single columns in three channels, to column 2900.
        for (int x = 0; x < 2900; x += 37) {
            const int length = 1 + x % 5;
            for (int y : {40, 44, 47})
                for (int k = 0; k < length; ++k)
                    painted.SetPixel(x + k, y, colourWithVelocity(x % 3, 64));
            painted.SetPixel(x + 17, 90, colourWithVelocity(9, 100));
        }
        MidiFileSettings settings;
        settings.timeDivision = division;
        events::SpecialEventList noEvents;
        const QByteArray first = buildMidiFile(painted, noEvents, settings, [] {});
        QByteArray saved = first;
        for (int save = 2; save <= 10; ++save) {
            canvas::ScoreCanvas opened{1};
            opened.fill(0);
            events::SpecialEventList openedEvents;
            const MidiReadResult read = readMidiFile(saved, opened, openedEvents, false);
            ASSERT_TRUE(read.outcome.ok()) << save;
            ASSERT_EQ(read.timeDivision, division);
            for (int x = 0; x < 2900; ++x)
                for (int y : {40, 44, 47, 90})
                    ASSERT_EQ(opened.GetPixel(x, y) != 0, painted.GetPixel(x, y) != 0)
                        << "save " << save << ", column " << x << ", row " << y;
            settings.timeDivision = read.timeDivision;
            saved = buildMidiFile(opened, openedEvents, settings, [] {});
            ASSERT_EQ(saved, first) << "save " << save;
        }
    }
}

TEST_F(Writer, SpecialEventsFollowRowZeroAndPrecedeTheOtherRows)
{
    const std::uint32_t c = colourWithVelocity(0, 90);
    paint(0, 5, 5, c);  // note 127
    paint(20, 5, 5, c); // note 107
    events.insert(events::eventkind::Controller, 0xB0 | (7u << 8) | (100u << 16), 5, QString(), false);
    events.insert(events::eventkind::ProgramChange, 0xC0 | (40u << 8), 8, QString(), false);
    EXPECT_EQ(notes(), hex("1E907F60"
                           "00B00764"
                           "00906B60"
                           "06907F00"
                           "00906B00"
                           "0CC028"
                           "00FF2F00"));
}

// An event whose kind does not match its event word (a kind stepped in the event list and
// never stored, or an older list) is written as its status byte says, or not at all: a
// message with the wrong number of data bytes wrecked the rest of the track.
TEST_F(Writer, AnEventIsWrittenAsItsStatusSaysWhateverItsKind)
{
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::uint32_t word;
        const char* written; // after the delta of 5 columns (1E), hex
    };
    const Case cases[] = {
        {"a program change called a controller", events::eventkind::Controller, 0x6405C0, "1EC005"},
        {"a controller called a program change", events::eventkind::ProgramChange, 0x0007B3, "1EB30700"},
        {"a pitch wheel called channel pressure", events::eventkind::ChannelAfterTouch, 0x4000E2, "1EE20040"},
        {"a media word called a pitch wheel: nothing", events::eventkind::PitchWheel, events::eventkind::MediaEventWord,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        events.insert(events::eventkind::Controller, 0xB0 | (7u << 8) | (100u << 16), 5, QString(), false);
        events::SpecialEvent e = events.at(0);
        e.kind = c.kind;
        e.event = c.word;
        ASSERT_TRUE(events.set(0, e));
        // A note after it shows that the track goes on in step.
        paint(67, 9, 9, colourWithVelocity(0, 90));
        const QByteArray noteAfter = QByteArray(c.written).isEmpty() ? hex("36903C60") : hex("18903C60");
        EXPECT_EQ(notes(), hex(c.written) + noteAfter + hex("06903C0000FF2F00"));
    }
}

TEST_F(Writer, MediaNamesAndEventsAreThePrivateMetaEvents)
{
    const QString name = QStringLiteral("/s/") + QString(197, QLatin1Char('a')); // 200 bytes
    events.insert(events::eventkind::Audio, events::eventkind::MediaEventWord, 3, name, false);
    events.insert(events::eventkind::Video, events::eventkind::MediaEventWord, 4, QStringLiteral("/v.avi"), false);
    const QByteArray file = build();
    const QByteArray track = file.mid(22);
    EXPECT_TRUE(track.startsWith(hex("00FF718148") + name.toLatin1() + hex("00FF7106") + QByteArray("/v.avi")));
    const qsizetype names = 3 + 2 + 200 + 4 + 6;
    EXPECT_EQ(track.mid(names + 7 + 48), hex("12FF70020005"
                                             "06FF70020106"
                                             "00FF2F00"));
}

// The background colour is silence as black is: a white or coloured canvas saves its painted
// notes and nothing of the background.
TEST_F(Writer, TheBackgroundColourIsSilenceWhateverItIs)
{
    QByteArray onBlack;
    for (const std::uint32_t background : {0x000000u, 0xFFFFFFu, colour::HlsToColour(200, 7, 120)}) {
        canvas.setBackgroundColour(background);
        canvas.fill(background);
        paint(60, 10, 19, colourWithVelocity(2, 64));
        paint(70, 12, 15, colourWithVelocity(5, 100));
        const QByteArray file = notes();
        if (background == 0)
            onBlack = file;
        else
            EXPECT_EQ(file.toHex(' '), onBlack.toHex(' ')) << "background " << std::hex << background;
    }
}

TEST(MidiFileSave, ASaveThatFailsLeavesTheEarlierFileAndNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("obra.mid"));
    ASSERT_TRUE(saveMidiFile(path, QByteArray("primera")));
    ASSERT_TRUE(saveMidiFile(path, QByteArray("segunda")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("segunda"));
    f.close();

    const core::Result failed = saveMidiFile(dir.filePath(QStringLiteral("no/existe.mid")), QByteArray("x"));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(failed.text().startsWith(QStringLiteral("No se pudo grabar el archivo"))) << qPrintable(failed.text());
    // A folder where the file should go: nothing can be written, nothing is left.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("carpeta.mid")));
    EXPECT_FALSE(saveMidiFile(dir.filePath(QStringLiteral("carpeta.mid")), QByteArray("tercera")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("segunda"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("obra.mid")});
}

} // namespace lumisona::smf
