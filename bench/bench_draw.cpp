// Speed of painting: the flood fill of a long canvas and one freehand drawing step.
#include "canvas/ScoreCanvas.h"
#include "draw/FloodFill.h"
#include "draw/PaintSession.h"
#include "midi/ChannelSetup.h"
#include "midi/MidiPortBank.h"
#include "midi/system/test/TestMidiSystem.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// The whole note area of a 20000-column canvas (20000 x 128) filled from one seed.
void BM_FloodFillOfALongCanvas(benchmark::State& state)
{
    QImage image(20000, 129, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, 128, qRgb(1, 1, 1)); // the settings row is not part of the region
    bool red = false;
    for (auto _ : state) {
        red = !red;
        const QRect changed = floodFill(image, {0, 0}, red ? qRgb(255, 0, 0) : qRgb(0, 0, 0));
        benchmark::DoNotOptimize(changed);
    }
    state.counters["pixels"] = 20000.0 * 128;
}
BENCHMARK(BM_FloodFillOfALongCanvas)->Unit(benchmark::kMillisecond);

// One pointer move of a freehand stroke on a 20000-column canvas: the pixels drawn, the
// note sounded on the test MIDI system, the dirty rectangle told.
void BM_FreehandStep(benchmark::State& state)
{
    TestMidiSystem system({QStringLiteral("Salida")}, {});
    MidiPortBank ports(system);
    ports.setSelected(MidiPortBank::Side::Output, 0, true);
    ports.useDevice(MidiPortBank::Side::Output, 0, true);
    ChannelSetup channels(ports);
    channels.initialise();
    ScoreCanvas canvas(20000);
    PaintSession session(canvas, channels, ports);
    session.setColour(0x00005AF0, 0, 60, 120);
    session.setTool(Tool::Point);
    session.options().lineWidth = 5;
    QRect dirty;
    QObject::connect(&session, &PaintSession::canvasChanged, [&](const QRect& r) { dirty = r; });
    session.press({10000, 60}, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        ++step;
        session.move({10000 + step % 500, 30 + step % 60}, Qt::LeftButton);
        benchmark::DoNotOptimize(dirty);
        if (step % 4096 == 0) {
            state.PauseTiming();
            system.clearMessages();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_FreehandStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
