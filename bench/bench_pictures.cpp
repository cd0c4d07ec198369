// Speed of the picture files: saving and opening a 20000-column canvas as a bitmap.
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "pictures/PictureFiles.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace lumisona::bench {

namespace {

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
        QString error;
        if (!pictures::savePictureFile(path, canvas, error))
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_SaveBitmapOf20000Columns)->Unit(benchmark::kMillisecond);

void BM_OpenBitmapOf20000Columns(benchmark::State& state)
{
    const canvas::ScoreCanvas canvas = busyCanvas();
    QTemporaryDir dir;
    const QString path = dir.filePath("obra.bmp");
    QString error;
    pictures::savePictureFile(path, canvas, error);
    for (auto _ : state) {
        const QImage picture = pictures::loadPicture(path, error);
        if (picture.isNull())
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_OpenBitmapOf20000Columns)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace lumisona::bench
