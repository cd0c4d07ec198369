// Speed of painting: the flood fill of a long canvas and one freehand drawing step.
#include "canvas/ScoreCanvas.h"
#include "canvas/view/CanvasView.h"
#include "draw/AreaEdits.h"
#include "draw/ColourChange.h"
#include "draw/FloodFill.h"
#include "draw/PaintSession.h"
#include "midi/ChannelSetup.h"
#include "midi/MidiPortBank.h"
#include "midi/system/test/TestMidiSystem.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace lumisona::bench {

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
        const QRect changed = draw::floodFill(image, {0, 0}, red ? qRgb(255, 0, 0) : qRgb(0, 0, 0));
        benchmark::DoNotOptimize(changed);
    }
    state.counters["pixels"] = 20000.0 * 128;
}
BENCHMARK(BM_FloodFillOfALongCanvas)->Unit(benchmark::kMillisecond);

// A paint session with the freehand tool on a canvas, sounding on the test MIDI system.
struct Painting {
    midi::TestMidiSystem system{{QStringLiteral("Salida")}, {}};
    midi::MidiPortBank ports{system};
    midi::ChannelValues channelValues = midi::defaultChannelValues();
    midi::ChannelSetup channels{ports, channelValues};
    canvas::ScoreCanvas canvas;
    draw::PaintSession session{canvas, channels, ports};

    explicit Painting(int columns) : canvas(columns)
    {
        ports.setSelected(midi::MidiPortBank::Side::Output, 0, true);
        ports.useDevice(midi::MidiPortBank::Side::Output, 0, true);
        channels.initialise();
        session.canvasResized();
        session.setColour(0x00005AF0, 0, 60, 120);
        session.setTool(draw::Tool::Point);
    }
};

// One pointer move of a freehand stroke on a 20000-column canvas: the pixels drawn, the
// note sounded on the test MIDI system, the dirty rectangle told.
void BM_FreehandStep(benchmark::State& state)
{
    Painting painting(20000);
    draw::PaintSession& session = painting.session;
    midi::TestMidiSystem& system = painting.system;
    session.options().lineWidth = 5;
    QRect dirty;
    QObject::connect(&session, &draw::PaintSession::canvasChanged, [&](const QRect& r) { dirty = r; });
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

// One step of a stroke past the end of a 19000-column canvas: the canvas grows by the few
// columns the pen needs and the drawing overlay follows, as painting past the end does.
void BM_GrowingStepPastTheEnd(benchmark::State& state)
{
    Painting painting(19000);
    int width = 19000;
    for (auto _ : state) {
        width += 4;
        if (width > 19900) {
            state.PauseTiming();
            width = 19004;
            painting.canvas.setWidth(19000);
            painting.session.canvasResized();
            state.ResumeTiming();
        }
        painting.canvas.setWidth(width, 0);
        painting.session.canvasResized();
        benchmark::DoNotOptimize(painting.canvas.image().constBits());
    }
    state.counters["capacity"] = painting.canvas.capacity();
}
BENCHMARK(BM_GrowingStepPastTheEnd)->Unit(benchmark::kMicrosecond);

// A press of the freehand tool, from the call to the note-on recorded by the MIDI system.
void BM_NoteOnPress(benchmark::State& state)
{
    Painting painting(2000);
    draw::PaintSession& session = painting.session;
    midi::TestMidiSystem& system = painting.system;
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % 128;
        session.press({100, row}, Qt::LeftButton, Qt::LeftButton);
        state.PauseTiming();
        session.release({100, row}, Qt::LeftButton, Qt::NoButton);
        system.clearMessages();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NoteOnPress)->Unit(benchmark::kMicrosecond);

// Repainting what the main window shows of a 20000-column canvas at 4x (the scroll box
// is 724 pixels wide and shows the canvas up to 4 x 129 pixels high).
void BM_RepaintVisiblePartAt4x(benchmark::State& state)
{
    canvas::ScoreCanvas canvas(20000);
    for (int x = 0; x < canvas.width(); x += 7)
        canvas.SetPixel(x, x % 128, 0x00005AF0);
    canvas::CanvasView view(canvas);
    view.setZoom(4);
    QImage screen(724, 129 * 4, QImage::Format_RGB32);
    const QRegion visible(QRect(40000, 0, 724, 129 * 4));
    for (auto _ : state) {
        view.render(&screen, QPoint(), visible, QWidget::DrawChildren);
        benchmark::DoNotOptimize(screen.constBits());
    }
}
BENCHMARK(BM_RepaintVisiblePartAt4x)->Unit(benchmark::kMillisecond);

void BM_MirrorOfALongArea(benchmark::State& state)
{
    canvas::ScoreCanvas canvas(20000);
    for (int x = 0; x < canvas.width(); x += 3)
        canvas.SetPixel(x, x % 128, 0x00005AF0);
    for (auto _ : state)
        draw::areaedits::mirror(canvas, QRect(0, 0, 20000, 128), true, true);
}
BENCHMARK(BM_MirrorOfALongArea)->Unit(benchmark::kMillisecond);

void BM_ColourChangeOfALongArea(benchmark::State& state)
{
    canvas::ScoreCanvas canvas(20000);
    for (int x = 0; x < canvas.width(); x += 3)
        canvas.SetPixel(x, x % 128, 0x00005AF0);
    draw::ColourChangeRule there;
    draw::ColourChangeRule back;
    there.newChannel = 2;
    back.channel = 2;
    bool forth = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            draw::changeColours(canvas, forth ? there : back, colour::ColourRules{16}, QRect(0, 0, 20000, 128)));
        forth = !forth;
    }
}
BENCHMARK(BM_ColourChangeOfALongArea)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace lumisona::bench
