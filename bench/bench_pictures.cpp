// Speed of the picture files: saving and opening a 20000-column canvas as a bitmap.
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "pictures/PictureFiles.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace lumisona::bench {

namespace {

// Every column gets a coloured pixel in every fifth row, starting at row x % 5, which gives
// diagonal stripes. Luminance runs from 60 to 179 across the columns and the hue index from 1 to
// 16 down the rows. The settings row is then written with default values.
canvas::ScoreCanvas busyCanvas()
{
    canvas::ScoreCanvas canvas(20000);
    canvas.fill(0);
    for (int x = 0; x < canvas.width(); ++x)
        for (int row = x % 5; row < canvas::ScoreCanvas::NoteRows; row += 5)
            canvas.SetPixel(x, row, colour::HlsToColour(60 + x % 120, std::uint8_t(1 + row % 16), 240));
    pictures::writeSettingsRow(canvas, pictures::SettingsRowValues{});
    return canvas;
}

void BM_SaveBitmapOf20000Columns(benchmark::State& state)
{
    const canvas::ScoreCanvas canvas = busyCanvas();
    QTemporaryDir dir;
    const QString path = dir.filePath("obra.bmp");
    for (auto _ : state) {
        // Each iteration overwrites the same file. A failed save skips the benchmark with the
        // result's text.
        if (const core::Result saved = pictures::savePictureFile(path, canvas); !saved)
            state.SkipWithError(qPrintable(saved.text()));
    }
}
BENCHMARK(BM_SaveBitmapOf20000Columns)->Unit(benchmark::kMillisecond);

void BM_OpenBitmapOf20000Columns(benchmark::State& state)
{
    const canvas::ScoreCanvas canvas = busyCanvas();
    QTemporaryDir dir;
    const QString path = dir.filePath("obra.bmp");
    // The file is written once, before timing, so only opening is measured.
    if (const core::Result saved = pictures::savePictureFile(path, canvas); !saved)
        state.SkipWithError(qPrintable(saved.text()));
    for (auto _ : state) {
        QImage picture;
        if (const core::Result loaded = pictures::loadPicture(path, picture); !loaded)
            state.SkipWithError(qPrintable(loaded.text()));
        // Keeps the loaded pixels in use, so the load is not optimised away.
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_OpenBitmapOf20000Columns)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace lumisona::bench
