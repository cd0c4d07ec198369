#include "BackendTestSupport.h"

#include "midi/system/fluidsynth/FluidSynthSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace lumisona::midi {

namespace {

// A snare drum: it speaks at once, so its onset is sharp.
constexpr std::uint32_t NoteOn = 0x99 | (38u << 8) | (100u << 16);
constexpr std::uint32_t AllSoundOff = 0xB9 | (120u << 8);
constexpr std::uint32_t ReverbSendOff = 0xB9 | (91u << 8);
constexpr std::uint32_t ChorusSendOff = 0xB9 | (93u << 8);
constexpr double Rate = 44100;
constexpr float Threshold = 1e-3f;

class ManualClock final : public StreamClock {
public:
    std::int64_t nowMicros() const override { return m_now; }
    void set(std::int64_t micros) { m_now = micros; }

private:
    std::int64_t m_now = 0;
};

// Plays the part of the audio thread: renders and keeps everything it rendered.
class Recorder {
public:
    explicit Recorder(FluidSynthSink& sink) : m_sink(sink) {}

    void renderUntilMicros(std::int64_t micros)
    {
        const std::int64_t frames = microsToFrames(micros, Rate) - m_sink.renderedFrames();
        if (frames <= 0)
            return;
        std::vector<float> left(std::size_t(frames), 0.0f), right(std::size_t(frames), 0.0f);
        m_sink.render(int(frames), left.data(), right.data());
        m_left.insert(m_left.end(), left.begin(), left.end());
    }

    const std::vector<float>& left() const { return m_left; }

    float peak(std::int64_t fromMicros, std::int64_t toMicros) const
    {
        float peak = 0;
        const auto to = std::min<std::size_t>(std::size_t(microsToFrames(toMicros, Rate)), m_left.size());
        for (auto i = std::size_t(microsToFrames(fromMicros, Rate)); i < to; ++i)
            peak = std::max(peak, std::fabs(m_left[i]));
        return peak;
    }

    std::optional<double> onsetMicros(std::int64_t fromMicros, std::int64_t toMicros) const
    {
        const auto onset =
            onsetAfterSilence(m_left, microsToFrames(fromMicros, Rate), microsToFrames(toMicros, Rate), Threshold);
        if (!onset)
            return std::nullopt;
        return framesToMicros(*onset, Rate);
    }

private:
    FluidSynthSink& m_sink;
    std::vector<float> m_left;
};

// The block boundary where the sink should apply an offline event due at `micros`.
std::int64_t expectedFrame(std::int64_t micros)
{
    const std::int64_t frame = std::llround(double(micros) * Rate / 1e6);
    const int block = FluidSynthSink::BlockFrames;
    return frame <= 0 ? 0 : (frame + block / 2) / block * block;
}

// A note-on whose key and velocity spell a running number (below 127 x 128), on the
// sender's channel. Velocity 0 would be a note-off, so it starts at 1.
std::uint32_t numbered(int channel, int number)
{
    return 0x90u | std::uint32_t(channel) | (std::uint32_t(number % 128) << 8) |
           (std::uint32_t(1 + number / 128) << 16);
}

int channelOf(std::uint32_t message) { return int(message & 0x0F); }

int numberOf(std::uint32_t message) { return int((message >> 8) & 0x7F) + 128 * (int((message >> 16) & 0x7F) - 1); }

struct AppliedEvent {
    std::uint32_t message;
    std::int64_t frame;
};

class FluidSynthSinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!installedSoundFont())
            GTEST_SKIP() << "no SoundFont installed (timgm6mb-soundfont)";
    }

    static std::unique_ptr<FluidSynthDevice> openDevice()
    {
        std::unique_ptr<FluidSynthDevice> device;
        EXPECT_EQ(FluidSynthDevice::open(offlineOptions(Rate), device), MidiResult::Ok);
        return device;
    }

    static void dry(FluidSynthSink& sink)
    {
        sink.sendNow(ReverbSendOff);
        sink.sendNow(ChorusSendOff);
    }

    // When a note started on a block boundary sounds: the SoundFont's own attack.
    static double attackMicros()
    {
        FluidSynthSink sink(openDevice());
        dry(sink);
        sink.sendNow(NoteOn);
        Recorder recorder(sink);
        recorder.renderUntilMicros(20'000);
        return recorder.onsetMicros(-1, 20'000).value_or(-1e9);
    }
};

TEST_F(FluidSynthSinkTest, ANoteSentNowSoundsInTheNextBlock)
{
    const double attack = attackMicros();
    EXPECT_GT(attack, 0);
    EXPECT_LT(attack, 1'500) << "a 64-frame block is 1451 us";
}

TEST_F(FluidSynthSinkTest, MalformedShortMessagesAreRefused)
{
    FluidSynthSink sink(openDevice());
    EXPECT_FALSE(sink.sendNow(0x3C)); // a data byte where the status belongs
    EXPECT_FALSE(sink.sendNow(0xF0)); // system exclusive only travels as a long message
    EXPECT_FALSE(sink.sendNow(0xF7));
    EXPECT_TRUE(sink.sendNow(0x80 | (60u << 8))); // a note-off for a silent key is fine
    EXPECT_TRUE(sink.sendNow(0xFE));              // active sensing
}

TEST_F(FluidSynthSinkTest, OnlyFramedSystemExclusiveGoesOutAsALongMessage)
{
    FluidSynthSink sink(openDevice());
    EXPECT_TRUE(sink.sendLong(QByteArray("\xF0\x7E\x7F\x09\x01\xF7", 6))); // General MIDI System On
    EXPECT_FALSE(sink.sendLong(QByteArray("\x7E\x7F\x09\x01", 4)));
    EXPECT_FALSE(sink.sendLong(QByteArray("\xF0", 1)));
    EXPECT_FALSE(sink.sendLong(QByteArray()));
}

TEST_F(FluidSynthSinkTest, ResetDropsEventsPlacedAhead)
{
    FluidSynthSink sink(openDevice());
    Recorder recorder(sink);
    sink.sendAt(NoteOn, 200'000);
    recorder.renderUntilMicros(50'000);
    sink.reset();
    recorder.renderUntilMicros(400'000);
    EXPECT_LT(recorder.peak(0, 400'000), 1e-6f);
}

TEST_F(FluidSynthSinkTest, ResetEndsSoundingNotes)
{
    // An organ holds its note for as long as the key is down.
    const auto peakLate = [](bool reset) {
        FluidSynthSink sink(openDevice());
        sink.sendNow(0xC0 | (19u << 8));
        sink.sendNow(0xB0 | (91u << 8));
        sink.sendNow(0x90 | (60u << 8) | (100u << 16));
        Recorder recorder(sink);
        recorder.renderUntilMicros(100'000);
        if (reset)
            sink.reset();
        recorder.renderUntilMicros(1'500'000);
        return recorder.peak(1'000'000, 1'500'000);
    };
    const float held = peakLate(false);
    ASSERT_GT(held, 10 * Threshold);
    EXPECT_LT(peakLate(true), held / 100);
}

struct VolumeCase {
    std::uint32_t leftRight;
    double expectedRatio;
};

class FluidSynthVolumeTest : public FluidSynthSinkTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(FluidSynthVolumeTest, ScalesTheSoundByTheLowWord)
{
    const auto peakAt = [](std::optional<std::uint32_t> volume) {
        FluidSynthSink sink(openDevice());
        dry(sink);
        if (volume) {
            EXPECT_TRUE(sink.setVolume(*volume));
        }
        sink.sendNow(NoteOn);
        Recorder recorder(sink);
        recorder.renderUntilMicros(100'000);
        return recorder.peak(0, 100'000);
    };
    const float full = peakAt(std::nullopt);
    ASSERT_GT(full, Threshold);
    EXPECT_NEAR(peakAt(GetParam().leftRight) / full, GetParam().expectedRatio, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Levels, FluidSynthVolumeTest,
                         ::testing::Values(VolumeCase{0xFFFF, 1.0}, VolumeCase{0x8000, 0.5}, VolumeCase{0x0000, 0.0},
                                           VolumeCase{0xFFFF0000u, 0.0}, VolumeCase{0x0000FFFFu, 1.0}));

// Live: the audio thread renders ahead of the stream clock; played here by the test.
TEST_F(FluidSynthSinkTest, LiveEventsKeepTheirSpacingAfterAFixedLatency)
{
    const double attack = attackMicros();
    auto clock = std::make_shared<ManualClock>();
    FluidSynthSink sink(openDevice(), clock, 25'000);
    dry(sink);
    Recorder recorder(sink);
    recorder.renderUntilMicros(40'000); // the audio thread runs 40 ms ahead of the clock
    sink.sendAt(NoteOn, 10'000);
    sink.sendAt(AllSoundOff, 60'000);
    recorder.renderUntilMicros(70'000);
    clock->set(30'000);
    sink.sendAt(NoteOn, 110'000);
    sink.sendAt(AllSoundOff, 160'000);
    recorder.renderUntilMicros(300'000);

    // Anchored when the first event came: 40 ms rendered + 25 ms latency + 10 ms ahead.
    const auto first = recorder.onsetMicros(40'000, 100'000);
    const auto second = recorder.onsetMicros(140'000, 250'000);
    ASSERT_TRUE(first && second);
    EXPECT_NEAR(*first - attack, 75'000, 750);
    EXPECT_NEAR(*second - *first, 100'000, 1'500);
}

TEST_F(FluidSynthSinkTest, LiveEventsFollowTheAudioClockWhenItDriftsAway)
{
    const double attack = attackMicros();
    auto clock = std::make_shared<ManualClock>();
    FluidSynthSink sink(openDevice(), clock, 25'000);
    dry(sink);
    Recorder recorder(sink);
    sink.sendAt(NoteOn, 0);
    sink.sendAt(AllSoundOff, 50'000);
    recorder.renderUntilMicros(200'000);
    // The stream clock ran a whole second while the audio device played 200 ms: keeping
    // the old anchor would hold this note back for 800 ms.
    clock->set(1'000'000);
    sink.sendAt(NoteOn, 1'010'000);
    recorder.renderUntilMicros(400'000);
    const auto onset = recorder.onsetMicros(150'000, 400'000);
    ASSERT_TRUE(onset);
    EXPECT_NEAR(*onset - attack, 235'000, 750);
}

// The anchor that moves with the audio clock never puts a message before one due earlier:
// here the audio device stalls while the stream clock runs on, so the second note's anchor
// moves back by 60 ms; were its note-off placed there, it would come before the note-on and
// leave the note sounding.
TEST_F(FluidSynthSinkTest, AnAnchorThatMovesBackKeepsMessagesInTheirOrder)
{
    auto clock = std::make_shared<ManualClock>();
    FluidSynthSink sink(openDevice(), clock, 25'000);
    std::vector<std::uint32_t> applied;
    sink.setApplyObserver([&](std::uint32_t message, std::int64_t) { applied.push_back(message); });
    sink.sendAt(NoteOn, 30'000);
    clock->set(60'000);                              // no sound rendered meanwhile
    const std::uint32_t noteOff = 0x89 | (38u << 8); // NoteOn's key
    sink.sendAt(noteOff, 31'000);
    Recorder recorder(sink);
    recorder.renderUntilMicros(200'000);
    EXPECT_EQ(applied, (std::vector<std::uint32_t>{NoteOn, noteOff}));
}

TEST_F(FluidSynthSinkTest, SendsFromOtherThreadsWhileRenderingAreSafe)
{
    FluidSynthSink sink(openDevice());
    Recorder recorder(sink);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (std::uint32_t i = 0; !done; ++i) {
            sink.sendNow(0x90 | ((36 + i % 48) << 8) | (80u << 16));
            sink.sendAt(0x80 | ((36 + i % 48) << 8), std::int64_t(i) * 1000);
            if (i % 64 == 0)
                sink.reset();
        }
    });
    recorder.renderUntilMicros(2'000'000);
    done = true;
    sender.join();
    EXPECT_EQ(sink.renderedFrames(), microsToFrames(2'000'000, Rate));
}

TEST_F(FluidSynthSinkTest, EventsBeyondTheRingAndTheFirstHeapAllSoundInTimeOrder)
{
    FluidSynthSink sink(openDevice());
    std::vector<AppliedEvent> applied;
    sink.setApplyObserver([&](std::uint32_t message, std::int64_t frame) { applied.push_back({message, frame}); });
    // Latest first, three to a time, so the heap has to sort them and keep the three of a
    // time (and the times that share a block) in the order they came.
    const int count = int(3 * std::max(FluidSynthSink::RingCapacity, FluidSynthSink::InitialHeapCapacity));
    std::vector<std::int64_t> due(std::size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        due[std::size_t(i)] = std::int64_t(count / 3 - i / 3) * 1'000;
        sink.sendAt(numbered(0, i), due[std::size_t(i)]);
    }
    Recorder recorder(sink);
    recorder.renderUntilMicros(due.front() + 10'000);

    std::vector<int> expected(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        expected[std::size_t(i)] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        return expectedFrame(due[std::size_t(a)]) < expectedFrame(due[std::size_t(b)]);
    });
    ASSERT_EQ(applied.size(), expected.size());
    for (std::size_t k = 0; k < applied.size(); ++k) {
        const int number = expected[k];
        ASSERT_EQ(numberOf(applied[k].message), number) << "event " << k << " applied";
        ASSERT_EQ(applied[k].frame, expectedFrame(due[std::size_t(number)])) << "event " << number;
    }
}

TEST_F(FluidSynthSinkTest, ResetDropsEventsWaitingBeyondTheRing)
{
    FluidSynthSink sink(openDevice());
    std::vector<AppliedEvent> applied;
    sink.setApplyObserver([&](std::uint32_t message, std::int64_t frame) { applied.push_back({message, frame}); });
    const int count = int(2 * FluidSynthSink::RingCapacity);
    for (int i = 0; i < count; ++i)
        sink.sendAt(numbered(0, i), 100'000 + i);
    sink.reset();
    sink.sendAt(numbered(1, 7), 150'000);
    Recorder recorder(sink);
    recorder.renderUntilMicros(300'000);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].message, numbered(1, 7));
    EXPECT_EQ(applied[0].frame, expectedFrame(150'000));
}

// Several threads hand events over while another renders, as the scheduler, the
// user-interface thread and the audio thread do live: none may be lost, repeated, applied
// before its block, or overtaken by a later one of the same sender.
TEST_F(FluidSynthSinkTest, EventsFromSeveralThreadsWhileRenderingAllSoundInOrder)
{
    constexpr int Senders = 4;
    constexpr int PerSender = 4'000;            // together far more than the ring holds
    constexpr std::int64_t SpacingMicros = 400; // four to a time, several times to a block
    const auto dueOf = [](int number) { return std::int64_t(number / 4) * SpacingMicros; };
    const std::int64_t end = dueOf(PerSender - 1) + 20'000;

    // The interleavings differ from run to run: a few rounds meet more of them.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        FluidSynthSink sink(openDevice());
        std::vector<AppliedEvent> applied;
        applied.reserve(std::size_t(Senders * PerSender));
        sink.setApplyObserver([&](std::uint32_t message, std::int64_t frame) { applied.push_back({message, frame}); });

        std::atomic<int> sendersDone{0};
        std::thread renderer([&] {
            constexpr int Steps[] = {37, 64, 200, 512, 5};
            std::vector<float> left(512), right(512);
            for (int step = 0;; ++step) {
                // Read before the step: what was handed over by then, this step takes.
                const bool allSent = sendersDone == Senders;
                const int frames = Steps[step % 5];
                std::fill_n(left.begin(), frames, 0.0f);
                std::fill_n(right.begin(), frames, 0.0f);
                sink.render(frames, left.data(), right.data());
                if (allSent && sink.renderedFrames() >= microsToFrames(end, Rate))
                    break;
                // Past the last time, events can only come late; leave the cores to the senders.
                if (sink.renderedFrames() >= microsToFrames(end, Rate))
                    std::this_thread::yield();
            }
        });
        std::vector<std::thread> senders;
        for (int channel = 0; channel < Senders; ++channel) {
            senders.emplace_back([&, channel] {
                for (int number = 0; number < PerSender; ++number) {
                    sink.sendAt(numbered(channel, number), dueOf(number));
                    if (number % 512 == 0)
                        std::this_thread::yield();
                }
                ++sendersDone;
            });
        }
        for (std::thread& sender : senders)
            sender.join();
        renderer.join();

        std::vector<int> next(Senders, 0);
        for (const AppliedEvent& event : applied) {
            const int channel = channelOf(event.message);
            const int number = numberOf(event.message);
            ASSERT_LT(channel, Senders);
            ASSERT_EQ(number, next[std::size_t(channel)]) << "sender " << channel;
            ASSERT_GE(event.frame, expectedFrame(dueOf(number)))
                << "sender " << channel << " event " << number << " came early";
            ++next[std::size_t(channel)];
        }
        for (int channel = 0; channel < Senders; ++channel)
            EXPECT_EQ(next[std::size_t(channel)], PerSender) << "sender " << channel;
    }
}

} // namespace

} // namespace lumisona::midi
