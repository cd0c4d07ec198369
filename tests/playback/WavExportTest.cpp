/*
 * Checks WAV export end to end. A fixture builds a test MIDI system, port bank, channel setup,
 * canvas, special-event list and player, then paints notes and events on them. Each test runs
 * exportWav with the offline renderer into a temporary folder and reads the file back with
 * decodeWavFile to measure its samples. Timing is judged in frame indices: column c lands at c ×
 * 0.030 s × 44100 frames. Helpers write plain 16-bit PCM files for the sound-file paths and find
 * onsets and peaks in the decoded left or right side.
 */
#include "playback/WavExport.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "events/SpecialEventList.h"
#include "midi/ChannelSetup.h"
#include "midi/MidiPortBank.h"
#include "midi/system/MidiSystemFactory.h"
#include "midi/system/test/TestMidiSystem.h"
#include "playback/Player.h"
#include "playback/SoundFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace lumisona::playback {

namespace {

// Sample rate used both to decode exported files and in all the frame arithmetic below.
constexpr double Rate = 44100.0;
// One column is 1323 frames at 44100 Hz, so column 10 starts at frame 13230.
constexpr double ColumnSeconds = 0.030; // default tempo and time division
// Canvas row for note 38, with rows counting down from 127.
constexpr int SnareRow = 127 - 38;
// Zero-based channel index, used both for note colours and to index settings routes.
constexpr int DrumChannel = 9;
// A controller message packed with the status byte in the low byte and controller 120 in the next.
// It is inserted as a Controller special event to cut each snare off.
constexpr std::uint32_t DrumsSoundOff = 0xB9 | (120u << 8);

// Pixel colour for a note on `channel`: channel + 1 goes in as the second component and 240 as the
// third, with luminance defaulting to 120.
std::uint32_t noteColour(int channel, int luminance = 120)
{
    return colour::HlsToColour(luminance, std::uint8_t(channel + 1), 240);
}

// A 16-bit WAV file: `seconds` of a constant level, at `rate`, mono or stereo.
void writeTone(const QString& path, double rate, int channels, double seconds, double level)
{
    // Frames are truncated, so 22050 × 0.2 gives 4410 frames, written as 4410 × channels samples.
    const int frames = int(rate * seconds);
    QByteArray data;
    for (int i = 0; i < frames * channels; ++i) {
        char sample[2];
        // Every sample has the same level scaled to 16 bits: 0.25 becomes lround(8191.75) = 8192,
        // and -0.5 becomes lround(-16383.5) = -16384.
        qToLittleEndian(qint16(std::lround(level * 32767.0)), sample);
        data.append(sample, 2);
    }
    // The RIFF tag, a four-byte size patched in at the end, WAVE and the fmt tag make 16 bytes.
    // The explicit length keeps the embedded zero bytes.
    QByteArray header("RIFF\0\0\0\0WAVEfmt ", 16);
    char field[4];
    auto u32 = [&](std::uint32_t v) {
        qToLittleEndian(v, field);
        header.append(field, 4);
    };
    auto u16 = [&](std::uint16_t v) {
        qToLittleEndian(v, field);
        header.append(field, 2);
    };
    // A 16-byte fmt chunk follows: format 1 (PCM), channels, rate, byte rate, block align and 16
    // bits, all little-endian.
    u32(16);
    u16(1);
    u16(std::uint16_t(channels));
    u32(std::uint32_t(rate));
    // Byte rate is rate × 2 bytes × channels, e.g. 22050 × 2 × 1 = 44100.
    u32(std::uint32_t(rate) * 2u * std::uint32_t(channels));
    u16(std::uint16_t(2 * channels));
    u16(16);
    header.append("data", 4);
    u32(std::uint32_t(data.size()));
    // The RIFF size counts everything after its own tag and field, so it is the 44-byte header
    // less 8, plus the data.
    qToLittleEndian(std::uint32_t(header.size() - 8 + data.size()), header.data() + 4);
    QFile f(path);
    // A failed ASSERT here only returns from this helper, and the caller's later decode then
    // fails.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(header + data);
}

// The first frame from `from` on whose magnitude reaches `threshold`, or -1.
long firstLoud(const std::vector<float>& samples, long from, float threshold)
{
    // A negative start is clamped to frame 0.
    for (auto i = std::size_t(std::max(0L, from)); i < samples.size(); ++i)
        if (std::abs(samples[i]) >= threshold)
            return long(i);
    return -1;
}

// Largest magnitude over frames [from, to), with both ends clamped to the samples; an empty range
// gives 0.
float peak(const std::vector<float>& samples, long from, long to)
{
    float p = 0;
    for (long i = std::max(0L, from); i < std::min(long(samples.size()), to); ++i)
        p = std::max(p, std::abs(samples[std::size_t(i)]));
    return p;
}

// Members are built in declaration order, which the references rely on: the port bank over the
// system, channels over ports and values, and the player over all the rest.
struct WavExport : ::testing::Test {
    // One port name in the first list and an empty second list; the constructor selects it as
    // output 0.
    midi::TestMidiSystem system{{QStringLiteral("Salida A")}, {}};
    midi::MidiPortBank ports{system};
    midi::ChannelValues channelValues = midi::defaultChannelValues();
    midi::ChannelSetup channels{ports, channelValues};
    canvas::ScoreCanvas canvas{400};
    events::SpecialEventList events;
    core::ScoreTiming timing;
    Player player{canvas, ports, channels, events, timing};
    QTemporaryDir dir;

    // Selects output 0, then updates the reference device and initialises the channels, and clears
    // the canvas to 0 so that only painted notes sound.
    WavExport()
    {
        ports.useDevice(midi::MidiPortBank::Side::Output, 0, true);
        ports.updateReferenceDevice();
        channels.initialise();
        canvas.fill(0);
    }

    WavExportSettings settings() const
    {
        // Settings are taken from the program's channels, ports and player, with 0 as the last
        // argument.
        WavExportSettings s = WavExportSettings::fromProgram(channels, ports, player, 0);
        s.synth.effects = false; // dry, so that every note starts after silence
        return s;
    }

    // A short snare at each column, silenced eight columns later by a special event.
    void paintSnares(const std::vector<int>& columns)
    {
        // Two pixels make each note two columns long. The sound-off at c + 8 puts the last event
        // for column 150 at 158.
        for (int c : columns) {
            canvas.SetPixel(c, SnareRow, noteColour(DrumChannel));
            canvas.SetPixel(c + 1, SnareRow, noteColour(DrumChannel));
            events.insert(events::eventkind::Controller, DrumsSoundOff, c + 8, QString(), false);
        }
    }

    // Paths resolve inside the temporary folder, which is removed along with the fixture.
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

} // namespace

TEST_F(WavExport, NotesStartAtTheirColumnsTimesWithinTwoMilliseconds)
{
    const std::vector<int> columns{10, 43, 77, 111, 150};
    paintSnares(columns);
    const WavExportResult result = exportWav(path("out.wav"), canvas, events, settings(), midi::createOfflineRenderer);
    ASSERT_TRUE(result.written()) << qPrintable(result.outcome.text());

    const DecodedSound sound = decodeWavFile(path("out.wav"), Rate);
    ASSERT_TRUE(sound.ok()) << qPrintable(sound.error);
    // Two columns after the last used one (the last sound-off at 158), then the tail.
    EXPECT_NEAR(double(sound.left.size()) / Rate, 160 * ColumnSeconds + 2.0, 0.01);

    // The SoundFont's own attack is measured on the first note and taken off the others.
    std::vector<long> onsets;
    for (int c : columns) {
        // Expected frame for column c, e.g. column 43 gives lround(43 × 0.03 × 44100) = 56889.
        const long expected = std::lround(c * ColumnSeconds * Rate);
        // The search starts 220 frames (5 ms) early, so a note slightly ahead of its column is
        // still found.
        onsets.push_back(firstLoud(sound.left, expected - long(0.005 * Rate), 1e-3f));
        ASSERT_GE(onsets.back(), 0) << "no note at column " << c;
        // Frames 2646 to 220 before the column must stay below 1e-3, so the onset found belongs to
        // this note and not to a previous one.
        EXPECT_LT(peak(sound.left, expected - long(0.06 * Rate), expected - long(0.005 * Rate)), 1e-3f)
            << "silence before column " << c;
    }
    for (std::size_t k = 1; k < columns.size(); ++k) {
        // Each onset is measured against the first note's, so the synth's attack and any fixed
        // start delay cancel out. 2 ms is about 88 frames.
        const double errorMs =
            (double(onsets[k] - onsets[0]) / Rate - (columns[k] - columns[0]) * ColumnSeconds) * 1000.0;
        EXPECT_LE(std::abs(errorMs), 2.0) << "note at column " << columns[k];
    }
}

TEST_F(WavExport, ADisabledOrUnroutedChannelIsSilentAsInPlay)
{
    paintSnares({10, 40});
    // The same export runs with the drum route off and then on. Off must give exact zeros, and on
    // must peak above 0.01, which shows that the silence is not just a quiet render.
    for (const bool enabled : {false, true}) {
        WavExportSettings s = settings();
        s.routes[DrumChannel].enabled = enabled;
        ASSERT_TRUE(exportWav(path("out.wav"), canvas, events, s, midi::createOfflineRenderer).written());
        const DecodedSound sound = decodeWavFile(path("out.wav"), Rate);
        ASSERT_TRUE(sound.ok());
        if (enabled)
            EXPECT_GT(peak(sound.left, 0, long(sound.left.size())), 0.01f);
        else
            EXPECT_EQ(peak(sound.left, 0, long(sound.left.size())), 0.0f);
    }
}

TEST_F(WavExport, SoundFilesOfAudioEventsAreMixedInAtTheirColumns)
{
    // Mono at another rate: decoded, spread to both sides and resampled.
    writeTone(path("tono.wav"), 22050, 1, 0.2, 0.25);
    // The tone at column 50 starts at frame 66150. The file named at column 60 does not exist and
    // must be reported without failing the export.
    events.insert(events::eventkind::Audio, events::eventkind::MediaEventWord, 50, path("tono.wav"), false);
    events.insert(events::eventkind::Audio, events::eventkind::MediaEventWord, 60, path("no-existe.wav"), false);
    const WavExportResult result = exportWav(path("out.wav"), canvas, events, settings(), midi::createOfflineRenderer);
    ASSERT_TRUE(result.written()) << qPrintable(result.outcome.text());
    // The skipped entry begins with the file name, not the full path.
    ASSERT_EQ(result.skippedSounds.size(), 1);
    EXPECT_TRUE(result.skippedSounds.front().startsWith(QStringLiteral("no-existe.wav")));

    const DecodedSound sound = decodeWavFile(path("out.wav"), Rate);
    ASSERT_TRUE(sound.ok());
    const long start = std::lround(50 * ColumnSeconds * Rate);
    // Nothing reaches 0.1 before the tone, and its first loud frame lands exactly on column 50.
    EXPECT_EQ(firstLoud(sound.left, 0, 0.1f), start);
    // 4000 frames in lies well inside the tone's 8820 frames at 44100 Hz, and the mono level shows
    // on the right side too.
    EXPECT_NEAR(sound.right[std::size_t(start + 4000)], 0.25f, 0.001f);
    // From 9261 frames (0.21 s) after the start to the end, the output must be quiet.
    EXPECT_LT(peak(sound.left, start + long(0.21 * Rate), long(sound.left.size())), 1e-3f) << "it plays once";
}

TEST_F(WavExport, ACancelledOrFailedExportLeavesNoFileAndKeepsAnEarlierOne)
{
    // Snares reaching column 390 make a longer export than in the other tests.
    paintSnares({10, 200, 390});
    QFile earlier(path("out.wav"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    int reports = 0;
    const WavExportResult cancelled = exportWav(path("out.wav"), canvas, events, settings(),
                                                midi::createOfflineRenderer, [&reports](int) { return ++reports < 3; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.outcome) << "a cancel is not a failure: nothing to tell";
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    // The earlier file is the only one left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.wav")}) << "no temporary file";

    const WavExportResult failed =
        exportWav(path("no-such-folder/out.wav"), canvas, events, settings(), midi::createOfflineRenderer);
    EXPECT_FALSE(failed.outcome);
    EXPECT_FALSE(failed.cancelled);
    EXPECT_FALSE(failed.outcome.text().isEmpty());
    EXPECT_FALSE(QFile::exists(path("no-such-folder/out.wav")));
}

// Stereo at 44100 Hz needs no resampling, so 0.1 s gives 4410 frames per side.
TEST(SoundFile, DecodesTheWavKindsItKnowsAndRefusesOthers)
{
    QTemporaryDir dir;
    const QString stereo = dir.filePath(QStringLiteral("stereo.wav"));
    writeTone(stereo, 44100, 2, 0.1, -0.5);
    const DecodedSound s = decodeWavFile(stereo, 44100);
    ASSERT_TRUE(s.ok()) << qPrintable(s.error);
    EXPECT_EQ(s.left.size(), 4410u);
    EXPECT_NEAR(s.right[100], -0.5f, 0.001f);

    const QString text = dir.filePath(QStringLiteral("texto.wav"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("esto no es sonido");
    f.close();
    // Plain text and a missing file both decode as not ok.
    EXPECT_FALSE(decodeWavFile(text, 44100).ok());
    EXPECT_FALSE(decodeWavFile(dir.filePath(QStringLiteral("falta.wav")), 44100).ok());
}

} // namespace lumisona::playback
