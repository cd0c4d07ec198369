#include "score/Score.h"

#include "colour/ColourModel.h"
#include "core/Preferences.h"
#include "pictures/PictureFiles.h"
#include "smf/MidiFileWriter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumisona::score {

namespace {

constexpr std::uint32_t Grey = 0x808080;

struct AScore : ::testing::Test {
    QTemporaryDir dir;
    core::Preferences preferences;
    Score score{preferences};

    AScore() { score.startUp(); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // A picture of one note, with a settings row giving the anti-colour channel.
    QString writePicture(const char* name, std::uint32_t colour, int antiColourChannel)
    {
        canvas::ScoreCanvas canvas;
        canvas.fill(0);
        for (int x = 10; x < 20; ++x)
            canvas.SetPixel(x, 60, colour);
        pictures::SettingsRowValues row;
        row.antiColourChannel = antiColourChannel;
        row.tempo = 4000;
        for (std::size_t c = 0; c < 16; ++c) {
            row.program[c] = int(c) + 20;
            row.pan[c] = 30;
            row.volume[c] = 90;
            row.outputChannel[c] = int(c);
            row.enabled[c] = true;
        }
        pictures::writeSettingsRow(canvas, row);
        EXPECT_TRUE(pictures::savePictureFile(path(name), canvas));
        return path(name);
    }
    QString writeMidi(const char* name)
    {
        canvas::ScoreCanvas canvas;
        canvas.fill(0);
        canvas.SetPixel(5, 60, colour::HlsToColour(120, 1, 240));
        events::SpecialEventList events;
        EXPECT_TRUE(smf::saveMidiFile(path(name), smf::buildMidiFile(canvas, events, {})));
        return path(name);
    }
};

} // namespace

// Which edits leave work unsaved, and what the caption says after each: decided by the
// score, whatever window or command asked for the edit.
TEST_F(AScore, EveryKindOfEditSetsTheUnsavedFlagAndCaptionItsOwnWay)
{
    const QString midi = writeMidi("tema.mid");
    const QString picture = writePicture("obra.bmp", 0x0000FF, 16);
    const auto never = [] { return false; };
    struct Case {
        const char* edit;
        std::function<void()> run;
        bool modified;
        QString caption;
    };
    const Case cases[] = {
        {"painting", [&] { score.edited(); }, true, "Lumisona"},
        {"an event edited", [&] { score.eventsEdited(); }, true, "Lumisona"},
        {"reading a MIDI file", [&] { ASSERT_TRUE(score.loadMidi(midi).result); }, false, "Lumisona   " + midi},
        {"inserting space", [&] { (void)score.insertSpace(3, 10, never); }, true, "Lumisona   " + midi},
        {"saving as MIDI", [&] { ASSERT_TRUE(score.saveMidi(path("a.mid"), score.midiFileBytes())); }, false,
         "Lumisona"},
        {"shrinking", [&] { score.shrink(); }, true, "Lumisona"},
        {"saving a picture", [&] { ASSERT_TRUE(score.savePicture(path("b.bmp"))); }, false, "Lumisona"},
        {"enlarging (no content changes)", [&] { (void)score.enlarge(100, never); }, false, "Lumisona"},
        {"opening a picture", [&] { ASSERT_TRUE(score.openPicture(picture)); }, false, "Lumisona  " + picture},
        {"saving as MIDI names the picture", [&] { ASSERT_TRUE(score.saveMidi(path("c.mid"), score.midiFileBytes())); },
         false, "Lumisonaobra.bmp"},
        {"another background", [&] { score.recolourBackground(0xFFFFFF); }, true, "Lumisonaobra.bmp"},
        {"a failed save", [&] { EXPECT_FALSE(score.savePicture(path("no/existe.bmp"))); }, true, "Lumisonaobra.bmp"},
        {"undo", [&] { score.takeSnapshot(), (void)score.undo(); }, true, "Lumisonaobra.bmp"},
        {"clearing", [&] { score.clear(); }, true, "Lumisona"},
    };
    EXPECT_FALSE(score.modified());
    EXPECT_EQ(score.caption(), QStringLiteral("Lumisona"));
    for (const Case& c : cases) {
        c.run();
        EXPECT_EQ(score.modified(), c.modified) << c.edit;
        EXPECT_EQ(score.caption(), c.caption) << c.edit;
    }
}

TEST_F(AScore, APicturesSettingsRowSetsTheChannelsTempoAndAntiColourChannel)
{
    QSignalSpy loaded(&score, &Score::channelsLoaded);
    ASSERT_TRUE(score.openPicture(writePicture("obra.bmp", Grey, 10)));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(score.timing().tempo, 4000u);
    EXPECT_EQ(preferences.values().antiColourChannel, 10);
    EXPECT_EQ(colour::DecodeNote(Grey, score.colourRules()).channel, 9) << "greys decode to channel 10 from now on";
    EXPECT_EQ(score.channels()[3].instrument, 23);
    EXPECT_EQ(score.channels()[3].pan, 30);
    EXPECT_EQ(score.channels()[3].volume, 90);
    EXPECT_EQ(score.pictureFileName(), path("obra.bmp"));

    // And back: the row written on save carries what was read.
    const pictures::SettingsRowValues row = score.settingsRow();
    EXPECT_EQ(row.antiColourChannel, 10);
    EXPECT_EQ(row.tempo, 4000);
    EXPECT_EQ(row.program[3], 23);
}

TEST_F(AScore, AFileThatCannotBeOpenedOrIsNotMidiChangesNothing)
{
    score.canvas().SetPixel(3, 3, 0xFF);
    score.edited();
    const QImage before = score.canvas().image();
    // A missing file, and one whose reading fails on the way (this process's memory: an I/O
    // error at once), which is told, not read as a shorter file.
    const QString failing = QStringLiteral("/proc/self/mem");
    const std::pair<core::Result, core::ProblemKind> unread[] = {
        {score.loadMidi(path("falta.mid")).result, core::ProblemKind::FileNotOpened},
        {score.openPicture(path("falta.bmp")), core::ProblemKind::FileNotOpened},
        {score.loadMidi(failing).result, core::ProblemKind::FileNotRead},
        {score.openPicture(failing), core::ProblemKind::FileNotRead},
    };
    for (const auto& [result, kind] : unread)
        EXPECT_EQ(result.kind(), kind) << qPrintable(result.text());
    // Bytes that are not a MIDI file change nothing either (the command line reads them so).
    for (const QByteArray& bytes : {QByteArray("texto"), QByteArray("MThd\0\0\0\6\0\0", 10),
                                    QByteArray("MThd\0\0\0\6\0\0\0\1\0\x60", 14)}) {
        const Score::MidiLoad load = score.loadMidiBytes(bytes, path("x.mid"));
        EXPECT_EQ(load.result.kind(), core::ProblemKind::NotMidi) << qPrintable(load.result.text());
    }
    EXPECT_EQ(score.canvas().image(), before);
    EXPECT_TRUE(score.modified());
    EXPECT_EQ(score.caption(), QStringLiteral("Lumisona"));
}

// A file written from a snapshot on another thread: what is painted meanwhile is not in it
// and stays unsaved; a reading cancelled half way leaves the work as it was.
TEST_F(AScore, FilesWrittenFromASnapshotAndReadingsCancelledLeaveTheWorkAsItIs)
{
    const std::uint32_t note = colour::HlsToColour(120, 1, 240);
    score.canvas().SetPixel(5, 60, note);
    score.edited();
    for (const bool paintedMeanwhile : {false, true}) {
        SCOPED_TRACE(paintedMeanwhile ? "painted meanwhile" : "untouched");
        score.edited();
        const Score::Snapshot snapshot = score.snapshot();
        if (paintedMeanwhile) {
            score.canvas().SetPixel(9, 40, note);
            score.edited();
        }
        const QByteArray bytes = Score::midiFileOf(snapshot);
        ASSERT_TRUE(smf::saveMidiFile(path("obra.mid"), bytes));
        score.midiSaved(path("obra.mid"), snapshot);
        EXPECT_EQ(score.modified(), paintedMeanwhile);
        EXPECT_EQ(score.midiFileName(), path("obra.mid"));
        ASSERT_TRUE(pictures::savePictureFile(path("obra.bmp"), snapshot.canvas));
        score.pictureSaved(path("obra.bmp"), snapshot);
        EXPECT_EQ(score.modified(), paintedMeanwhile);
        EXPECT_EQ(score.pictureFileName(), path("obra.bmp"));

        Score reader{preferences};
        ASSERT_TRUE(reader.loadMidiBytes(bytes, path("obra.mid")).result);
        EXPECT_NE(reader.canvas().GetPixel(5, 60), 0u);
        EXPECT_EQ(reader.canvas().GetPixel(9, 40), 0u) << "painted after the snapshot";
        // The snapshot kept its picture while the canvas changed.
        EXPECT_EQ(snapshot.canvas.GetPixel(9, 40), 0u);
    }

    // Cancelled at the first report: the score is as it was.
    score.edited();
    const QImage before = score.canvas().image().copy();
    const QString caption = score.caption();
    smf::MidiReadHooks cancelling;
    cancelling.progress = [](int) { return false; };
    QByteArray file = QByteArray("MThd") + QByteArray::fromHex("00000006 0000 0001 0078") + "MTrk";
    QByteArray track;
    for (int n = 0; n < 2000; ++n)
        track += QByteArray::fromHex(n == 0 ? "00903C40" : "0C903C40") + QByteArray::fromHex("0C803C00");
    track += QByteArray::fromHex("00FF2F00");
    QByteArray length(4, '\0');
    qToBigEndian(quint32(track.size()), length.data());
    file += length + track;
    const Score::MidiLoad cancelled = score.loadMidiBytes(file, path("larga.mid"), cancelling);
    EXPECT_TRUE(cancelled.read.cancelled);
    EXPECT_EQ(score.canvas().image(), before);
    EXPECT_TRUE(score.modified());
    EXPECT_EQ(score.caption(), caption);
    // Read whole, it is the work.
    ASSERT_TRUE(score.loadMidiBytes(file, path("larga.mid")).result);
    EXPECT_NE(score.canvas().GetPixel(4 * 1999, 127 - 60), 0u);
    EXPECT_FALSE(score.modified());
}

// A score read from a MIDI file of another division, kept as a picture and opened again,
// plays at the speed it had: the picture keeps the division beside the tempo. A picture
// written before (no division kept) opens at division 120, as it always did.
TEST_F(AScore, APictureKeepsTheSpeedOfTheMidiFileItWasMadeFrom)
{
    for (const std::uint32_t division : {96u, 7u, 144u, 120u}) {
        canvas::ScoreCanvas painted;
        painted.fill(0);
        painted.SetPixel(5, 60, colour::HlsToColour(120, 1, 240));
        smf::MidiFileSettings settings;
        settings.timeDivision = division;
        settings.tempoPosition = 4800;
        events::SpecialEventList none;
        ASSERT_TRUE(score.loadMidiBytes(smf::buildMidiFile(painted, none, settings), path("x.mid")).result);
        const core::ScoreTiming read = score.timing();
        ASSERT_EQ(read.timeDivision, division);
        ASSERT_TRUE(score.savePicture(path("obra.bmp")));

        core::Preferences otherPreferences;
        Score other{otherPreferences};
        other.startUp();
        ASSERT_TRUE(other.openPicture(path("obra.bmp")));
        EXPECT_EQ(other.timing(), read) << "division " << division;
        EXPECT_DOUBLE_EQ(other.timing().columnMicros(), read.columnMicros()) << "division " << division;
    }
    // A picture written before: column 34 of its settings row holds no division.
    ASSERT_TRUE(score.savePicture(path("antigua.bmp")));
    QImage old(path("antigua.bmp"));
    old.setPixel(34, canvas::ScoreCanvas::SettingsRow, qRgb(0, 0, 0));
    ASSERT_TRUE(old.save(path("antigua.bmp"), "BMP"));
    score.timing().timeDivision = 96;
    ASSERT_TRUE(score.openPicture(path("antigua.bmp")));
    EXPECT_EQ(score.timing().timeDivision, 120u);
}

// A long session of strokes, special events, tempo and instruments: undo walks back through
// every step with what it changed, and redo forward again.
TEST_F(AScore, UndoReachesFarAndEachStepBringsBackWhatItChanged)
{
    struct Seen {
        QImage picture;
        std::vector<events::SpecialEvent> events;
        core::ScoreTiming timing;
        int instrument;
    };
    const auto seen = [this] {
        return Seen{score.canvas().image().copy(), score.events().events(), score.timing(),
                    score.channels()[2].instrument};
    };
    std::vector<Seen> states{seen()};
    for (int n = 0; n < 160; ++n) {
        switch (n % 4) {
        case 0:
            score.canvas().SetPixel(10 + n, 30 + n % 90, 0xFF);
            score.edited();
            score.takeSnapshot();
            break;
        case 1:
            (void)score.events().insert(events::eventkind::Controller, 0xB0 | (7u << 8) | (std::uint32_t(n) << 16), n,
                                        {}, false);
            score.musicEdited(Score::MusicEdit::Events);
            break;
        case 2:
            score.timing().tempo = 3000 + std::uint32_t(n);
            score.musicEdited(Score::MusicEdit::Tempo);
            break;
        case 3:
            score.channels()[2].instrument = n % 128;
            score.musicEdited(Score::MusicEdit::Channels);
            break;
        }
        states.push_back(seen()); // each edit follows one of another kind: none is joined
    }
    const auto expectState = [&](std::size_t i, const char* way) {
        SCOPED_TRACE(testing::Message() << way << " to state " << i);
        EXPECT_EQ(score.canvas().image(), states[i].picture);
        EXPECT_EQ(score.events().events(), states[i].events);
        EXPECT_EQ(score.timing(), states[i].timing);
        EXPECT_EQ(score.channels()[2].instrument, states[i].instrument);
    };
    for (std::size_t i = states.size() - 1; i-- > 0;) {
        ASSERT_TRUE(score.undo()) << "step " << i;
        expectState(i, "undo");
    }
    EXPECT_FALSE(score.undo());
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(score.redo());
        expectState(i, "redo");
    }
    EXPECT_FALSE(score.redo());
}

// Two scores side by side, each with its own anti-colour channel: each writes its grey note
// on its own channel, whichever was set last.
TEST(TwoScores, EachReadsGreysWithItsOwnRules)
{
    core::Preferences first, second;
    first.set(&core::SettingsValues::antiColourChannel, 3);
    Score a(first);
    Score b(second);
    second.set(&core::SettingsValues::antiColourChannel, 12);
    const auto greyNoteChannel = [](Score& score) {
        score.startUp();
        score.canvas().SetPixel(5, 60, Grey);
        const QByteArray file = score.midiFileBytes();
        for (qsizetype i = file.indexOf("MTrk"); i + 2 < file.size(); ++i)
            if ((std::uint8_t(file[i]) & 0xF0) == 0x90 && std::uint8_t(file[i + 1]) == 127 - 60)
                return std::uint8_t(file[i]) & 0x0F;
        return -1;
    };
    EXPECT_EQ(greyNoteChannel(a), 2);
    EXPECT_EQ(greyNoteChannel(b), 11);
    EXPECT_EQ(greyNoteChannel(a), 2);
}

// The canvas grows in room it keeps beyond its width: undo and redo give back exactly the
// picture of each width, however the canvas holds its rows.
TEST_F(AScore, UndoAndRedoGiveBackEveryPictureAcrossChangesOfWidth)
{
    std::vector<QImage> states{score.canvas().image().copy()};
    const auto paintAcross = [this](int n) {
        for (int x = 0; x < score.canvas().width(); x += 7)
            score.canvas().SetPixel(x, (x / 7 + n) % 128, 0x00C04000u + std::uint32_t(n));
    };
    for (int n = 1; n <= 6; ++n) {
        if (n % 3 == 0)
            score.canvas().setWidth(score.canvas().width() - 300); // narrower, in the same memory
        else
            ASSERT_EQ(score.enlarge(400 * n, [] { return true; }), canvas::canvassize::Growth::Grown);
        paintAcross(n);
        score.takeSnapshot();
        states.push_back(score.canvas().image().copy());
    }
    for (std::size_t i = states.size() - 1; i-- > 0;) {
        ASSERT_TRUE(score.undo());
        ASSERT_EQ(score.canvas().image(), states[i]) << "undo to " << i;
    }
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(score.redo());
        ASSERT_EQ(score.canvas().image(), states[i]) << "redo to " << i;
    }
}

// A slider dragged is one step; a value the undo put back, told again, is no step.
TEST_F(AScore, EditsOfOneKindInAMomentAreOneStep)
{
    for (std::uint32_t tempo = 4000; tempo <= 4100; tempo += 10) {
        score.timing().tempo = tempo;
        score.musicEdited(Score::MusicEdit::Tempo);
    }
    ASSERT_TRUE(score.undo());
    EXPECT_EQ(score.timing().tempo, core::ScoreTiming::DefaultTempo);
    EXPECT_FALSE(score.undo());
    score.musicEdited(Score::MusicEdit::Tempo); // the slider showing the value put back
    EXPECT_TRUE(score.undoHistory().redoEnabled());
    ASSERT_TRUE(score.redo());
    EXPECT_EQ(score.timing().tempo, 4100u);
}

// An edit that replaces the whole work is one undo step: undo brings back the whole earlier
// work (picture, special events, tempo, division, instruments, names), redo the work it
// made; nothing of the one mixes into the other. A stroke painted afterwards and undone
// leaves the new work's events as they are.
TEST_F(AScore, UndoingAWholeWorkStepBringsBackTheWholeEarlierWork)
{
    const QString midi = writeMidi("abierta.mid");
    const QString picture = writePicture("abierta.bmp", Grey, 4);
    struct Case {
        const char* what;
        std::function<void()> replace;
    } cases[] = {
        {"opening a MIDI file", [&] { ASSERT_TRUE(score.loadMidi(midi).result); }},
        {"opening a picture", [&] { ASSERT_TRUE(score.openPicture(picture)); }},
        {"clearing", [&] { score.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        score.startUp();
        score.events().clear();
        // The earlier work, edited as the windows do: a snapshot after each edit.
        for (int x = 100; x < 120; ++x)
            score.canvas().SetPixel(x, 40, 0xFF);
        score.edited();
        score.takeSnapshot();
        (void)score.events().insert(events::eventkind::Controller, 0xB3 | (7u << 8) | (90u << 16), 30, {}, false);
        score.timing() = {6000, 96};
        score.channels()[3].instrument = 77;
        score.setWorkFile(path("antes.mid"));
        const QImage earlierPicture = score.canvas().image().copy();
        const std::vector<events::SpecialEvent> earlierEvents = score.events().events();

        c.replace();
        const QImage laterPicture = score.canvas().image().copy();
        const std::vector<events::SpecialEvent> laterEvents = score.events().events();
        const core::ScoreTiming laterTiming = score.timing();
        const int laterInstrument = score.channels()[3].instrument;
        const QString laterWorkFile = score.workFile();
        ASSERT_NE(laterPicture, earlierPicture);

        ASSERT_TRUE(score.undo());
        EXPECT_EQ(score.canvas().image(), earlierPicture) << "one step back is the earlier work";
        EXPECT_EQ(score.events().events(), earlierEvents);
        EXPECT_EQ(score.timing(), (core::ScoreTiming{6000, 96}));
        EXPECT_EQ(score.channels()[3].instrument, 77);
        EXPECT_EQ(score.workFile(), path("antes.mid"));

        ASSERT_TRUE(score.redo());
        EXPECT_EQ(score.canvas().image(), laterPicture);
        EXPECT_EQ(score.events().events(), laterEvents);
        EXPECT_EQ(score.timing(), laterTiming);
        EXPECT_EQ(score.channels()[3].instrument, laterInstrument);
        EXPECT_EQ(score.workFile(), laterWorkFile);

        // A stroke on the new work, undone: the picture goes back, the rest stays.
        (void)score.events().insert(events::eventkind::Controller, 0xB1 | (7u << 8) | (20u << 16), 50, {}, false);
        score.musicEdited(Score::MusicEdit::Events); // as the windows do
        const std::vector<events::SpecialEvent> edited = score.events().events();
        score.canvas().SetPixel(300, 20, 0xFF00);
        score.edited();
        score.takeSnapshot();
        ASSERT_TRUE(score.undo());
        EXPECT_EQ(score.canvas().image(), laterPicture);
        EXPECT_EQ(score.events().events(), edited);
    }
}

// A step left open (a take being recorded) takes in what is painted meanwhile, and undo waits
// for its end: the take and the stroke go back together, events included. A step whose change
// failed leaves nothing behind.
TEST_F(AScore, AnOpenStepTakesInWhatIsPaintedMeanwhile)
{
    const QImage before = score.canvas().image().copy();
    score.beginWholeWorkStep();
    (void)score.events().insert(events::eventkind::Controller, 0xB0 | (64u << 8) | (127u << 16), 10, {}, false);
    score.canvas().SetPixel(20, 30, 0xFF);
    score.edited();
    score.takeSnapshot(); // a stroke during the take
    EXPECT_FALSE(score.undo()) << "undo waits for the take's end";
    score.canvas().SetPixel(40, 30, 0xFF);
    score.endWholeWorkStep();
    const QImage after = score.canvas().image().copy();
    ASSERT_TRUE(score.undo());
    EXPECT_EQ(score.canvas().image(), before);
    EXPECT_EQ(score.events().count(), 0);
    ASSERT_TRUE(score.redo());
    EXPECT_EQ(score.canvas().image(), after);
    EXPECT_EQ(score.events().count(), 1);

    // Undone, then a step that fails: redo still brings back the work it undid, whole.
    ASSERT_TRUE(score.undo());
    score.beginWholeWorkStep();
    score.abandonWholeWorkStep();
    ASSERT_TRUE(score.redo());
    EXPECT_EQ(score.canvas().image(), after);
    EXPECT_EQ(score.events().count(), 1);
}

TEST_F(AScore, InsertingSpaceMovesTheEventsWithTheColumns)
{
    (void)score.events().insert(1, 0xB0, 10, {}, false);
    (void)score.events().insert(1, 0xB0, 3, {}, false);
    score.canvas().SetPixel(5, 5, 0xFF);
    EXPECT_EQ(score.insertSpace(4, 100, [] { return true; }), canvas::canvassize::Growth::Grown);
    EXPECT_EQ(score.canvas().GetPixel(105, 5), 0xFFu);
    EXPECT_EQ(score.events().at(0).column, 3);
    EXPECT_EQ(score.events().at(1).column, 110);

    // One step: undone, the space and the events' move go together, whatever comes after.
    score.canvas().SetPixel(300, 20, 0xFF00);
    score.takeSnapshot();
    (void)score.events().insert(1, 0xB1, 200, {}, false);
    score.musicEdited(Score::MusicEdit::Events);
    ASSERT_TRUE(score.undo()); // the event
    ASSERT_TRUE(score.undo()); // the stroke
    EXPECT_EQ(score.events().at(1).column, 110);
    ASSERT_TRUE(score.undo()); // the space
    EXPECT_EQ(score.canvas().GetPixel(5, 5), 0xFFu);
    EXPECT_EQ(score.canvas().GetPixel(105, 5), 0u);
    EXPECT_EQ(score.events().at(1).column, 10);
}

// A picture's settings row belongs to the step that opened it: undone, the tempo and the
// channels go back with the picture; redone, they come again.
TEST_F(AScore, APicturesSettingsRowIsPartOfItsOpening)
{
    const QString picture = writePicture("con-ajustes.bmp", Grey, 4);
    const core::ScoreTiming before = score.timing();
    const midi::ChannelValues channelsBefore = score.channels();
    ASSERT_TRUE(score.openPicture(picture));
    ASSERT_EQ(score.timing().tempo, 4000u);
    ASSERT_EQ(score.channels()[3].instrument, 23);
    score.musicEdited(Score::MusicEdit::Channels); // the channels' views telling what they show
    ASSERT_TRUE(score.undo());
    EXPECT_EQ(score.timing(), before);
    EXPECT_EQ(score.channels(), channelsBefore);
    EXPECT_FALSE(score.undo());
    ASSERT_TRUE(score.redo());
    EXPECT_EQ(score.timing().tempo, 4000u);
    EXPECT_EQ(score.channels()[3].instrument, 23);
}

// "Disminuir" cuts columns off the right: a click too many must not lose them for good.
TEST_F(AScore, ShrinkingCanBeUndone)
{
    ASSERT_EQ(score.enlarge(200, [] { return true; }), canvas::canvassize::Growth::Grown);
    score.canvas().SetPixel(900, 60, Grey);
    const QImage before = score.canvas().image();
    score.shrink();
    EXPECT_EQ(score.canvas().width(), 825);
    EXPECT_TRUE(score.modified());
    ASSERT_TRUE(score.undo());
    EXPECT_EQ(score.canvas().image(), before);
    ASSERT_TRUE(score.redo());
    EXPECT_EQ(score.canvas().width(), 825);

    // At the smallest width nothing is cut and no step is taken.
    score.shrink();
    score.shrink();
    EXPECT_EQ(score.canvas().width(), canvas::ScoreCanvas::DefaultWidth);
    ASSERT_TRUE(score.undo());
    EXPECT_EQ(score.canvas().width(), 825);
}

TEST(Polyphony, OneRuleForTheWindowsAndTheCommandLine)
{
    struct Case {
        int position;
        int limit;
    } cases[] = {{1, 1},
                 {32, 32},
                 {64, 64},
                 {65, core::Preferences::UnlimitedPolyphony},
                 {300, core::Preferences::UnlimitedPolyphony},
                 {0, core::Preferences::UnlimitedPolyphony}};
    for (const Case& c : cases) {
        core::Preferences p;
        core::SettingsValues v;
        v.polyphonyPosition = std::int16_t(c.position);
        p.replace(v);
        EXPECT_EQ(p.polyphonyLimit(), c.limit) << c.position;
    }
    // A number typed in the field is the limit for this run; the control's nearest position
    // is what is kept, and the arrows make the position the limit again.
    core::Preferences p;
    p.setTypedPolyphony(100);
    EXPECT_EQ(p.polyphonyLimit(), 100);
    EXPECT_EQ(p.values().polyphonyPosition, 65);
    p.setPolyphonyPosition(40);
    EXPECT_EQ(p.polyphonyLimit(), 40);
}

// Opening a MIDI file may quantize it to columns once; after that, opening and saving change
// nothing: for every file of the corpora read without a message, the second save is the
// first, byte for byte, and the third the second.
TEST(ScoreRoundTrip, EveryMidiFileReadWithoutAMessageReachesItsFixpointAtTheFirstSave)
{
    QStringList read, drifting;
    for (const QDir& corpus : support::readerCorpora(QStringLiteral(LUMISONA_CORPORA_DIR "/midi-jazz-soft"),
                                                     QStringLiteral(LUMISONA_FIXTURES_DIR "/midi")))
        for (const QString& name : corpus.entryList({QStringLiteral("*.mid")}, QDir::Files, QDir::Name)) {
            QFile f(corpus.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
            const QByteArray original = f.readAll();
            core::Preferences preferences;
            Score score{preferences};
            score.startUp();
            int messages = 0;
            smf::MidiReadHooks hooks;
            hooks.message = [&messages](const QString&, const QString&) { ++messages; };
            const auto openAndSave = [&](const QByteArray& bytes) {
                const Score::MidiLoad load = score.loadMidiBytes(bytes, name, hooks);
                return load.result && load.read.outcome ? score.midiFileBytes({}, {}) : QByteArray();
            };
            const QByteArray first = openAndSave(original);
            if (first.isEmpty() || messages > 0)
                continue; // told: a file cut short, damaged or not MIDI at all
            read << name;
            const QByteArray second = openAndSave(first);
            const QByteArray third = openAndSave(second);
            if (second != first || third != second)
                drifting << name;
        }
    EXPECT_TRUE(drifting.isEmpty()) << drifting.size() << " of " << read.size()
                                    << " files change again at the second or third save: "
                                    << qPrintable(drifting.join(QStringLiteral(", ")));
    EXPECT_GE(read.size(), 70) << "the corpora are there";
}

} // namespace lumisona::score
