#include "BackendTestSupport.h"

#include "midi/system/ScheduledStream.h"
#include "midi/system/fluidsynth/FluidSynthSink.h"
#include "midi/system/fluidsynth/WavRenderer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace lumisona::midi {

namespace {

// A snare drum: it speaks at once, so its onset is sharp.
constexpr std::uint32_t NoteOn = 0x99 | (38u << 8) | (100u << 16);
constexpr std::uint32_t AllSoundOff = 0xB9 | (120u << 8);
constexpr std::uint32_t ReverbSendOff = 0xB9 | (91u << 8);
constexpr std::uint32_t ChorusSendOff = 0xB9 | (93u << 8);

constexpr std::int64_t NoteLengthMicros = 80'000;
constexpr float OnsetThreshold = 1e-3f;

// A reference note at 0, then notes whose times creep through a whole 64-frame block,
// so both roundings (earlier and later) of an event to its block are exercised.
std::vector<std::int64_t> noteTimes()
{
    std::vector<std::int64_t> times{0};
    for (std::int64_t k = 0; k < 9; ++k)
        times.push_back(150'000 * (k + 1) + 181 * k);
    return times;
}

std::int64_t endOfNotes() { return noteTimes().back() + 200'000; }

struct TimedMessage {
    std::int64_t micros;
    std::uint32_t message;
};

// Dry notes cut off by All Sound Off, so each starts after true silence.
std::vector<TimedMessage> noteStream()
{
    std::vector<TimedMessage> stream{{0, ReverbSendOff}, {0, ChorusSendOff}};
    for (std::int64_t t : noteTimes()) {
        stream.push_back({t, NoteOn});
        stream.push_back({t + NoteLengthMicros, AllSoundOff});
    }
    return stream;
}

// How far each note (after the reference) starts from its time. The SoundFont's own
// attack, from the block where a note starts to its first audible sample, is measured
// on the reference note, which starts on a block boundary, and taken off every onset:
// what is left is where the renderer put each note.
std::vector<double> onsetErrorsMicros(const PcmAudio& audio)
{
    const double rate = audio.sampleRate;
    const std::vector<std::int64_t> times = noteTimes();
    std::vector<double> errors;
    std::optional<double> attack;
    for (std::int64_t t : times) {
        const auto onset = onsetAfterSilence(audio.left, microsToFrames(t - 40'000, rate),
                                             microsToFrames(t + 40'000, rate), OnsetThreshold);
        if (!onset) {
            ADD_FAILURE() << "no onset after silence near " << t << " us";
            return {};
        }
        const double onsetMicros = framesToMicros(*onset, rate);
        if (!attack) {
            attack = onsetMicros - double(t);
            EXPECT_LT(*attack, 2'000.0) << "the SoundFont's attack alone";
            continue;
        }
        errors.push_back(onsetMicros - *attack - double(t));
    }
    return errors;
}

double largestError(const std::vector<double>& errors)
{
    double largest = 0;
    for (double e : errors)
        largest = std::max(largest, std::fabs(e));
    return largest;
}

class WavRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!installedSoundFont())
            GTEST_SKIP() << "no SoundFont in " << qPrintable(SynthesizerOptions{}.soundFontFolder)
                         << " (install timgm6mb-soundfont)";
        ASSERT_TRUE(m_dir.isValid());
    }

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    std::shared_ptr<WavRenderer> create(const QString& file, double sampleRate = 44100)
    {
        core::Result error;
        auto renderer = WavRenderer::create(file, offlineOptions(sampleRate), error);
        EXPECT_TRUE(renderer) << qPrintable(error.text());
        return renderer;
    }

    static void finish(WavRenderer& renderer, std::int64_t micros)
    {
        core::Result error;
        error = renderer.renderUntil(micros);
        ASSERT_TRUE(error) << qPrintable(error.text());
        error = renderer.finish();
        ASSERT_TRUE(error) << qPrintable(error.text());
    }

    QTemporaryDir m_dir;
};

class WavRendererTimingTest : public WavRendererTest, public ::testing::WithParamInterface<double> {};

TEST_P(WavRendererTimingTest, NotesSentAheadStartWithinOneMillisecondOfTheirTimes)
{
    const double rate = GetParam();
    auto renderer = create(path("timed.wav"), rate);
    ASSERT_TRUE(renderer);
    for (const TimedMessage& m : noteStream())
        renderer->sink()->sendAt(m.message, m.micros);
    finish(*renderer, endOfNotes());

    const auto audio = readWav(path("timed.wav"));
    ASSERT_TRUE(audio);
    ASSERT_EQ(audio->sampleRate, int(rate));
    const std::vector<double> errors = onsetErrorsMicros(*audio);
    ASSERT_EQ(errors.size(), noteTimes().size() - 1);
    for (std::size_t i = 0; i < errors.size(); ++i)
        EXPECT_LE(std::fabs(errors[i]), 1000.0) << "note " << i + 1;
    // Half a 64-frame block is the most that rounding to a block boundary may cost.
    EXPECT_LE(largestError(errors), 32e6 / rate + 1.0);
    RecordProperty("largest_onset_error_us", int(std::lround(largestError(errors))));
}

INSTANTIATE_TEST_SUITE_P(SampleRates, WavRendererTimingTest, ::testing::Values(44100.0, 96000.0),
                         [](const auto& testCase) { return std::to_string(int(testCase.param)); });

TEST_F(WavRendererTest, AStreamOnTheRendererClockPlaysItsNotesOnTime)
{
    auto renderer = create(path("stream.wav"));
    ASSERT_TRUE(renderer);
    ScheduledStream stream(renderer->sink(), renderer, ScheduledStream::Driver::Manual);
    // One tick is one microsecond, so the deltas are the times above.
    ASSERT_EQ(stream.setTimeDivision(1000), MidiResult::Ok);
    ASSERT_EQ(stream.setTempo(1000), MidiResult::Ok);
    std::vector<MidiStreamEvent> events;
    std::int64_t last = 0;
    for (const TimedMessage& m : noteStream()) {
        events.push_back({std::uint32_t(m.micros - last), 0, m.message});
        last = m.micros;
    }
    ASSERT_EQ(stream.queueBuffer(1, events.data(), int(events.size())), MidiResult::Ok);
    ASSERT_EQ(stream.restart(), MidiResult::Ok);

    core::Result error;
    // Steps shorter than the sink's lookahead: every event is placed before its time.
    for (std::int64_t t = 0; t < endOfNotes(); t += 10'000) {
        stream.runDue();
        error = renderer->renderUntil(t + 10'000);
        ASSERT_TRUE(error) << qPrintable(error.text());
    }
    error = renderer->finish();
    ASSERT_TRUE(error) << qPrintable(error.text());

    const auto audio = readWav(path("stream.wav"));
    ASSERT_TRUE(audio);
    const std::vector<double> errors = onsetErrorsMicros(*audio);
    ASSERT_EQ(errors.size(), noteTimes().size() - 1);
    EXPECT_LE(largestError(errors), 1000.0);
}

TEST_F(WavRendererTest, WritesAStereo16BitFileOfTheRenderedLength)
{
    auto renderer = create(path("length.wav"), 48000);
    ASSERT_TRUE(renderer);
    renderer->sink()->sendNow(NoteOn);
    finish(*renderer, 250'000);
    EXPECT_EQ(renderer->nowMicros(), 250'000);

    QFile file(path("length.wav"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 44 + 12'000 * 4);
    const auto audio = readWav(path("length.wav"));
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_EQ(audio->left.size(), 12'000u);
    EXPECT_TRUE(std::any_of(audio->left.begin(), audio->left.end(), [](float s) { return s != 0; }));
}

TEST_F(WavRendererTest, AnUnfinishedRenderLeavesTheEarlierFileAlone)
{
    const QString target = path("keep.wav");
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    {
        auto renderer = create(target);
        ASSERT_TRUE(renderer);
        core::Result error;
        error = renderer->renderUntil(100'000);
        ASSERT_TRUE(error);
    }
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("earlier"));
}

TEST_F(WavRendererTest, RefusesToGoOnAfterFinishing)
{
    auto renderer = create(path("done.wav"));
    ASSERT_TRUE(renderer);
    finish(*renderer, 10'000);
    core::Result error;
    error = renderer->renderUntil(20'000);
    EXPECT_FALSE(error);
    EXPECT_FALSE(error.text().isEmpty());
    error = renderer->finish();
    EXPECT_FALSE(error);
    EXPECT_FALSE(error.text().isEmpty());
}

TEST_F(WavRendererTest, AFolderThatDoesNotExistIsReportedInSpanish)
{
    core::Result error;
    const QString target = path("no/such/folder/out.wav");
    EXPECT_FALSE(WavRenderer::create(target, offlineOptions(44100), error));
    EXPECT_EQ(error.text(), QStringLiteral("No se pudo escribir el archivo %1.\nLa carpeta no existe.").arg(target));
}

TEST(WavRendererWithoutSoundFont, ReportsTheMissingSoundFont)
{
    QTemporaryDir empty;
    SynthesizerOptions options;
    options.soundFontFolder = empty.path();
    core::Result error;
    StderrCapture stderrText;
    EXPECT_FALSE(WavRenderer::create(empty.filePath(QStringLiteral("out.wav")), options, error));
    EXPECT_EQ(error.text(), standardMidiErrorText(MidiResult::NoSoundFont).value());
    EXPECT_EQ(stderrText.text(), QByteArray());
    EXPECT_FALSE(QFile::exists(empty.filePath(QStringLiteral("out.wav"))));
}

} // namespace

// The loudness preference: the options' gain sets the level a renderer starts with, and
// the sink's base gain changes it later, with the device volume still scaling it.
TEST_F(WavRendererTest, TheGainScalesTheLevelAndCanChangeWhileRendering)
{
    const auto peakOf = [](const std::vector<float>& samples, std::size_t from, std::size_t to) {
        float peak = 0;
        for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    };
    std::vector<float> peaks;
    for (const double gain : {0.3, 0.6}) {
        SynthesizerOptions options = offlineOptions(44100);
        options.gain = gain;
        core::Result error;
        auto renderer = WavRenderer::create(path("gain.wav"), options, error);
        ASSERT_TRUE(renderer) << qPrintable(error.text());
        for (const TimedMessage& m : noteStream())
            renderer->sink()->sendAt(m.message, m.micros);
        finish(*renderer, endOfNotes());
        const auto audio = readWav(path("gain.wav"));
        ASSERT_TRUE(audio);
        peaks.push_back(peakOf(audio->left, 0, audio->left.size()));
    }
    ASSERT_GT(peaks[0], 0.01f);
    EXPECT_NEAR(peaks[1] / peaks[0], 2.0f, 0.05f);

    // Halfway through, a base gain of a third of the first, at half the device volume.
    auto renderer = create(path("changed.wav"));
    ASSERT_TRUE(renderer);
    for (const TimedMessage& m : noteStream())
        renderer->sink()->sendAt(m.message, m.micros);
    core::Result error;
    const std::int64_t half = noteTimes()[5] - 20'000;
    error = renderer->renderUntil(half);
    ASSERT_TRUE(error);
    auto* synth = dynamic_cast<FluidSynthSink*>(renderer->sink().get());
    ASSERT_TRUE(synth);
    synth->setBaseGain(SynthesizerOptions::DefaultGain / 3);
    synth->setVolume(0x7FFF7FFF);
    finish(*renderer, endOfNotes());
    const auto audio = readWav(path("changed.wav"));
    ASSERT_TRUE(audio);
    const auto split = std::size_t(double(half) * 44100 / 1e6);
    const float before = peakOf(audio->left, 0, split);
    // FluidSynth eases a voice into a new gain; a note later it holds.
    const auto settled = std::size_t(double(noteTimes()[6] - 20'000) * 44100 / 1e6);
    const float after = peakOf(audio->left, settled, audio->left.size());
    EXPECT_NEAR(after / before, 1.0f / 6.0f, 0.02f);
}

} // namespace lumisona::midi
