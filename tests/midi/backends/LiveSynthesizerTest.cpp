#include "BackendTestSupport.h"

#include "core/ThreadRole.h"
#include "midi/system/ScheduledStream.h"
#include "midi/system/fluidsynth/FluidSynthSink.h"
#include "midi/system/fluidsynth/LiveSynthesizer.h"
#include "support/TinySoundFont.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace lumisona::midi {

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t noteOn(int channel, int key)
{
    return std::uint32_t(0x90 | channel) | std::uint32_t(key) << 8 | 100u << 16;
}
constexpr std::uint32_t noteOff(int channel, int key)
{
    return std::uint32_t(0x80 | channel) | std::uint32_t(key) << 8;
}
constexpr std::uint32_t controller(int channel, int number, int value)
{
    return std::uint32_t(0xB0 | channel) | std::uint32_t(number) << 8 | std::uint32_t(value) << 16;
}
constexpr std::uint32_t program(int channel, int number)
{
    return std::uint32_t(0xC0 | channel) | std::uint32_t(number) << 8;
}

class LiveSynthesizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::optional<QString> installed = installedSoundFont();
        if (!installed)
            GTEST_SKIP() << "no SoundFont installed (timgm6mb-soundfont)";
        soundFont = *installed;
        options.soundFont = soundFont;
        options.effects = false;
    }

    std::unique_ptr<LiveSynthesizer> make()
    {
        return std::make_unique<LiveSynthesizer>(options, realtimeStreamClock(),
                                                 [this](const QString&, const QString& text) {
                                                     std::lock_guard lock(toldMutex);
                                                     told << text;
                                                 });
    }
    // Ready, with its audio output running; false (and the test skipped) without one.
    bool readyAndSounding(LiveSynthesizer& synth)
    {
        EXPECT_TRUE(synth.waitUntilLoaded(10s));
        EXPECT_EQ(synth.state(), LiveSynthesizer::State::Ready);
        synth.setStreaming(true);
        synth.setStreaming(false);
        // The output starts on the synthesizer's own thread.
        return within(5s, [&] { return synth.audioRunning(); });
    }
    QStringList toldSoFar()
    {
        std::lock_guard lock(toldMutex);
        return told;
    }
    static int cc(fluid_synth_t* synth, int channel, int number)
    {
        int value = -1;
        fluid_synth_get_cc(synth, channel, number, &value);
        return value;
    }
    static QString presetName(fluid_synth_t* synth, int channel)
    {
        int soundFontId = 0;
        int bank = 0;
        int preset = 0;
        if (fluid_synth_get_program(synth, channel, &soundFontId, &bank, &preset) != FLUID_OK)
            return {};
        fluid_sfont_t* font = fluid_synth_get_sfont_by_id(synth, soundFontId);
        fluid_preset_t* found = font ? fluid_sfont_get_preset(font, bank, preset) : nullptr;
        return found ? QString::fromLatin1(fluid_preset_get_name(found)) : QString();
    }

    QString soundFont;
    SynthesizerOptions options;
    std::mutex toldMutex;
    QStringList told;
};

#define SKIP_WITHOUT_AUDIO(synth)                                                                                      \
    if (!readyAndSounding(synth))                                                                                      \
    GTEST_SKIP() << "no audio output: start a sound server (scripts/test.sh starts PulseAudio with a null sink)"

TEST_F(LiveSynthesizerTest, WhatIsSentWhileTheSoundFontLoadsIsPlayedOnceItIsReady)
{
    struct Case {
        const char* name;
        bool timed;
    };
    for (const Case c : {Case{"sent now", false}, Case{"placed ahead", true}}) {
        SCOPED_TRACE(c.name);
        const auto synth = make();
        EXPECT_EQ(synth->state(), LiveSynthesizer::State::Loading) << "opening never waits for the SoundFont";
        const std::int64_t now = realtimeStreamClock()->nowMicros();
        for (const std::uint32_t message : {program(2, 40), controller(2, 7, 90), noteOn(2, 60)}) {
            if (c.timed)
                synth->sendAt(message, now + 20'000);
            else
                EXPECT_TRUE(synth->sendNow(message));
        }
        SKIP_WITHOUT_AUDIO(*synth);
        fluid_synth_t* fs = synth->synthesizer()->device().synth();
        // A note placed ahead sounds when the audio thread renders up to it, which a busy
        // sound server can hold back for a while: the wait is generous, and says how far
        // the rendering got when it ends without the note.
        EXPECT_TRUE(within(10s, [&] { return synth->synthesizer()->activeVoices() > 0; }))
            << "the note sounds; frames rendered: " << synth->synthesizer()->renderedFrames();
        int soundFontId = 0;
        int bank = 0;
        int preset = -1;
        fluid_synth_get_program(fs, 2, &soundFontId, &bank, &preset);
        EXPECT_EQ(preset, 40);
        EXPECT_EQ(cc(fs, 2, 7), 90);
    }
    EXPECT_TRUE(toldSoFar().isEmpty()) << qPrintable(toldSoFar().join('\n'));
}

TEST_F(LiveSynthesizerTest, AnotherSoundFontTakesOverWithTheChannelsAsTheyWere)
{
    QTemporaryDir dir;
    const QString tiny = dir.filePath(QStringLiteral("seno.sf2"));
    ASSERT_TRUE(support::writeTinySoundFont(tiny, QStringLiteral("Seno de prueba")));
    const auto synth = make();
    SKIP_WITHOUT_AUDIO(*synth);
    synth->sendNow(controller(3, 7, 33));
    synth->sendNow(controller(3, 10, 20));
    synth->sendNow(program(3, 0));
    synth->sendNow(0xE3 | (0x10u << 8) | (0x50u << 16)); // pitch wheel 0x2810
    EXPECT_NE(presetName(synth->synthesizer()->device().synth(), 3), QStringLiteral("Seno de prueba"));

    synth->switchSoundFont(tiny);
    ASSERT_TRUE(synth->waitUntilLoaded(10s));
    EXPECT_EQ(synth->soundFontPath(), tiny);
    fluid_synth_t* fs = synth->synthesizer()->device().synth();
    EXPECT_EQ(presetName(fs, 3), QStringLiteral("Seno de prueba"));
    EXPECT_EQ(cc(fs, 3, 7), 33);
    EXPECT_EQ(cc(fs, 3, 10), 20);
    int wheel = 0;
    fluid_synth_get_pitch_bend(fs, 3, &wheel);
    EXPECT_EQ(wheel, 0x2810);
    EXPECT_TRUE(within(5s, [&] { return synth->audioRunning(); })) << "the new one sounds where the old one did";
    synth->sendNow(noteOn(3, 69));
    EXPECT_TRUE(within(2s, [&] { return synth->synthesizer()->activeVoices() > 0; }));
    EXPECT_TRUE(toldSoFar().isEmpty()) << qPrintable(toldSoFar().join('\n'));
}

TEST_F(LiveSynthesizerTest, ASoundFontThatDoesNotLoadIsToldAndTheOneInUsePlaysOn)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("roto.sf2"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("RIFF\x10\0\0\0sfbkLIST", 16) + QByteArray(64, '\x7f')); // the right start, nothing after
    file.close();
    const auto synth = make();
    SKIP_WITHOUT_AUDIO(*synth);

    synth->switchSoundFont(broken);
    ASSERT_TRUE(synth->waitUntilLoaded(10s));
    EXPECT_EQ(synth->soundFontPath(), soundFont);
    const QStringList said = toldSoFar();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("no pudo cargar el banco de sonidos"))) << qPrintable(said[0]);
    EXPECT_TRUE(said[0].contains(QStringLiteral("roto.sf2"))) << qPrintable(said[0]);
    synth->sendNow(noteOn(0, 60));
    EXPECT_TRUE(within(2s, [&] { return synth->synthesizer()->activeVoices() > 0; }));
}

TEST_F(LiveSynthesizerTest, TheAudioOutputRestsWhenIdleAndTheNextNoteTakesItAgain)
{
    options.idleReleaseMicros = 300'000;
    const auto synth = make();
    SKIP_WITHOUT_AUDIO(*synth);
    synth->sendNow(noteOn(0, 60));
    synth->sendNow(noteOff(0, 60));
    // A note that comes while the output is being let go (the sound server drains it, which
    // takes a while) takes it again once it is gone.
    ASSERT_TRUE(within(10s, [&] { return !synth->audioRunning(); })) << "let go once silent";
    EXPECT_TRUE(synth->sendNow(noteOn(0, 64)));
    EXPECT_TRUE(within(5s, [&] { return synth->audioRunning(); }));
    EXPECT_TRUE(within(2s, [&] { return synth->synthesizer()->activeVoices() > 0; }));
    synth->sendNow(noteOff(0, 64));
    ASSERT_TRUE(within(10s, [&] { return synth->audioReleased(); }));
    EXPECT_EQ(synth->synthesizer()->activeVoices(), 0);

    EXPECT_TRUE(synth->sendNow(noteOn(0, 62)));
    EXPECT_TRUE(within(5s, [&] { return synth->audioRunning(); })) << "the next note takes the output again";
    EXPECT_TRUE(within(2s, [&] { return synth->synthesizer()->activeVoices() > 0; }));
    synth->sendNow(noteOff(0, 62));
    ASSERT_TRUE(within(10s, [&] { return synth->audioReleased(); }));

    // A stream that plays keeps it, through any silence, and its start takes it.
    synth->setStreaming(true);
    EXPECT_TRUE(within(5s, [&] { return synth->audioRunning(); }));
    QThread::msleep(1000);
    EXPECT_TRUE(synth->audioRunning());
    synth->setStreaming(false);
    EXPECT_TRUE(within(10s, [&] { return synth->audioReleased(); }));
    EXPECT_TRUE(toldSoFar().isEmpty()) << qPrintable(toldSoFar().join('\n'));
}

// Play pressed while the output rests, or while it is still being let go: the stream's
// notes wait until the output renders and then sound with the spacing they were given,
// none lost and none cut short (before, those sent meanwhile were all placed on one frame,
// their note-ons and note-offs together, and the opening of the piece was silent).
TEST_F(LiveSynthesizerTest, APlayThatWakesTheOutputKeepsEveryNoteAndItsSpacing)
{
    struct Case {
        const char* name;
        bool whileLettingGo;
    };
    for (const Case c : {Case{"at rest", false}, Case{"while being let go", true}}) {
        SCOPED_TRACE(c.name);
        options.idleReleaseMicros = 300'000;
        const std::shared_ptr<LiveSynthesizer> synth = make();
        ASSERT_TRUE(synth->waitUntilLoaded(10s));
        ASSERT_EQ(synth->state(), LiveSynthesizer::State::Ready);
        // Nothing has rendered yet: the observer is in place before the first block.
        std::mutex appliedMutex;
        std::vector<std::pair<std::uint32_t, std::int64_t>> applied;
        synth->synthesizer()->setApplyObserver([&](std::uint32_t message, std::int64_t frame) {
            const int key = int(message >> 8 & 0x7F);
            if (key >= 70 && key < 78) {
                std::lock_guard lock(appliedMutex);
                applied.emplace_back(message, frame);
            }
        });
        SKIP_WITHOUT_AUDIO(*synth);
        synth->sendNow(noteOn(0, 60));
        QThread::msleep(50);
        synth->sendNow(noteOff(0, 60));
        // No longer running: being let go, which takes the sound server a while (now and
        // then it is quick, and this case meets the output at rest).
        if (c.whileLettingGo)
            ASSERT_TRUE(within(10s, [&] { return !synth->audioRunning(); }));
        else
            ASSERT_TRUE(within(10s, [&] { return synth->audioReleased(); }));

        // Eight notes a tenth of a second apart, each half as long, from the start.
        ScheduledStream stream(synth, realtimeStreamClock(), ScheduledStream::Driver::OwnThread);
        stream.setTimeDivision(120);
        stream.setTempo(500'000); // a tick is 1/240 s
        std::vector<MidiStreamEvent> piece;
        for (int n = 0; n < 8; ++n) {
            piece.push_back({n == 0 ? 0u : 12u, 0, noteOn(0, 70 + n)});
            piece.push_back({12, 0, noteOff(0, 70 + n)});
        }
        ASSERT_EQ(stream.queueBuffer(0, piece.data(), int(piece.size())), MidiResult::Ok);
        ASSERT_EQ(stream.restart(), MidiResult::Ok);
        const auto appliedCount = [&] {
            std::lock_guard lock(appliedMutex);
            return applied.size();
        };
        ASSERT_TRUE(within(10s, [&] { return appliedCount() == 16; })) << appliedCount() << " of 16 sounded";
        stream.stop();
        std::lock_guard lock(appliedMutex);
        const double rate = synth->synthesizer()->sampleRate();
        const auto frames = [rate](double seconds) { return std::int64_t(std::llround(seconds * rate)); };
        const std::int64_t slack = 2 * FluidSynthSink::BlockFrames;
        for (int n = 0; n < 8; ++n) {
            const auto& [on, onFrame] = applied[std::size_t(2 * n)];
            const auto& [off, offFrame] = applied[std::size_t(2 * n + 1)];
            EXPECT_EQ(on, noteOn(0, 70 + n));
            EXPECT_EQ(off, noteOff(0, 70 + n));
            EXPECT_NEAR(double(offFrame - onFrame), double(frames(0.05)), double(slack)) << "note " << n;
            if (n > 0) {
                EXPECT_NEAR(double(onFrame - applied[std::size_t(2 * n - 2)].second), double(frames(0.1)),
                            double(slack))
                    << "note " << n;
            }
        }
    }
    EXPECT_TRUE(toldSoFar().isEmpty()) << qPrintable(toldSoFar().join('\n'));
}

// The scheduler hands timed messages over while the window and the echo send and ask all
// the time: it never waits for them (what it cannot hand over at once waits in a backlog the
// next holder of the synthesizer takes on), and every message still sounds, in order, also
// where the audio server takes sound in bursts and the synthesizer's time anchor moves.
TEST_F(LiveSynthesizerTest, TheSchedulerNeverWaitsForOtherSendersAndLosesNothing)
{
    const std::shared_ptr<LiveSynthesizer> synth = make();
    ASSERT_TRUE(synth->waitUntilLoaded(10s));
    std::mutex appliedMutex;
    std::vector<std::uint32_t> applied;
    synth->synthesizer()->setApplyObserver([&](std::uint32_t message, std::int64_t) {
        if ((message & 0xFF) == 0xA1) {
            std::lock_guard lock(appliedMutex);
            applied.push_back(message);
        }
    });
    SKIP_WITHOUT_AUDIO(*synth);
    synth->setStreaming(true);
    std::atomic<bool> done{false};
    std::thread window([&] {
        for (int value = 0; !done; value = (value + 1) % 128) {
            synth->sendNow(controller(2, 7, value));
            static_cast<void>(synth->outputLatencyMicros());
        }
    });
    constexpr int Messages = 3000;
    std::vector<std::uint32_t> sent;
    std::thread scheduler([&] {
        core::sayThreadRole(core::ThreadRole::Scheduler);
        for (int i = 0; i < Messages; ++i) {
            const std::uint32_t pressure = 0xA1u | std::uint32_t(i % 128) << 8 | std::uint32_t(i / 128) << 16;
            sent.push_back(pressure);
            synth->sendAt(pressure, realtimeStreamClock()->nowMicros() + 20'000);
            if (i % 100 == 99)
                std::this_thread::sleep_for(1ms);
        }
    });
    scheduler.join();
    const auto count = [&] {
        std::lock_guard lock(appliedMutex);
        return applied.size();
    };
    EXPECT_TRUE(within(10s, [&] { return count() == std::size_t(Messages); })) << count() << " of " << Messages;
    done = true;
    window.join();
    synth->setStreaming(false);
    EXPECT_GT(synth->backloggedSends(), 0u) << "the window never held the synthesizer when the scheduler came";
    std::lock_guard lock(appliedMutex);
    EXPECT_EQ(applied, sent);
}

} // namespace

} // namespace lumisona::midi
