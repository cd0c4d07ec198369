// What the undo history costs: 100 steps on a 20 000-column canvas full of notes, as strokes,
// as changes over the whole canvas, and as edits of a long special-event list. The counters
// give the bytes the history keeps and how much the process grew.
#include "support/BenchSupport.h"

#include "core/Preferences.h"
#include "score/Score.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

using lumisona::score::Score;

constexpr int Columns = 20000;

// Notes over the whole canvas: a four-voice texture, a note every few columns in each.
void fillWithNotes(Score& score)
{
    score.canvas().setWidth(Columns);
    for (int x = 0; x < Columns; ++x)
        for (int voice = 0; voice < 4; ++voice)
            if ((x / 20 + voice) % 3 != 0)
                score.canvas().SetPixel(x, 40 + voice * 12 + (x / 80 + voice) % 7, 0x00C08040u + std::uint32_t(voice));
}

// A started score, its canvas full of notes, as the first step.
struct FullScore {
    lumisona::core::Preferences preferences;
    Score score{preferences};
    FullScore()
    {
        score.startUp();
        fillWithNotes(score);
        score.takeSnapshot();
    }
};

void report(benchmark::State& state, const Score& score, long residentBefore)
{
    const auto& history = score.undoHistory();
    state.counters["steps_kept"] = history.stepsBack();
    state.counters["history_MB"] = double(history.bytesHeld()) / (1 << 20);
    state.counters["bytes_per_step"] = double(history.bytesHeld()) / std::max(1, history.stepsBack());
    state.counters["resident_growth_MB"] = double(lumisona::bench::residentKilobytes() - residentBefore) / 1024;
}

// A stroke as a melody line is painted: 30 columns in one row.
void BM_HundredStrokes(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FullScore full;
        Score& score = full.score;
        const long before = lumisona::bench::residentKilobytes();
        state.ResumeTiming();
        for (int n = 0; n < 100; ++n) {
            for (int x = 0; x < 30; ++x)
                score.canvas().SetPixel(n * 190 + x, 20 + n % 80, 0x0040C080u);
            score.takeSnapshot();
        }
        state.PauseTiming();
        report(state, score, before);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HundredStrokes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every note of the canvas changes colour at each step (as a colour change over all does).
void BM_HundredWholeCanvasChanges(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FullScore full;
        Score& score = full.score;
        const long before = lumisona::bench::residentKilobytes();
        state.ResumeTiming();
        for (int n = 0; n < 100; ++n) {
            for (int y = 0; y < 128; ++y) {
                auto* row = reinterpret_cast<QRgb*>(score.canvas().image().scanLine(y));
                for (int x = 0; x < Columns; ++x)
                    if ((row[x] & 0xFFFFFF) != 0)
                        row[x] = 0xFF000000u | ((row[x] + 0x010203u * std::uint32_t(n % 7 + 1)) & 0xFFFFFF);
            }
            score.takeSnapshot();
        }
        state.PauseTiming();
        report(state, score, before);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HundredWholeCanvasChanges)->Unit(benchmark::kMillisecond)->Iterations(1);

// A list of 10 000 special events, one of them edited at each step.
void BM_HundredEventEdits(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        lumisona::core::Preferences preferences;
        Score score(preferences);
        score.startUp();
        fillWithNotes(score);
        for (int i = 0; i < 10000; ++i)
            (void)score.events().insert(lumisona::events::eventkind::Controller,
                                        0xB0u | (7u << 8) | (std::uint32_t(i % 128) << 16), i * 2, {}, true);
        score.musicEdited(Score::MusicEdit::Events);
        const long before = lumisona::bench::residentKilobytes();
        state.ResumeTiming();
        for (int n = 0; n < 100; ++n) {
            auto e = score.events().at(n * 50);
            e.event ^= 1u << 16;
            (void)score.events().set(n * 50, e);
            score.musicEdited(Score::MusicEdit::Events);
            score.takeSnapshot(); // a stroke between, so no two edits join
        }
        state.PauseTiming();
        report(state, score, before);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HundredEventEdits)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
