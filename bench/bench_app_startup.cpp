// Time from creating the windows to the main window shown, inside the process: windows
// created in their order, settings loaded, devices opened (on the test MIDI system, so
// the synthesizer's own start-up is measured apart), the main window initialised and
// painted once.
#include "app/LumisonaApp.h"
#include "app/view/MainWindow.h"
#include "midi/system/test/TestMidiSystem.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace lumisona::bench {

static void BM_MainWindowStartup(benchmark::State& state)
{
    QTemporaryDir dir;
    midi::TestMidiSystem midi;
    const QString settings = dir.filePath(QStringLiteral("settings.reg"));
    for (auto _ : state) {
        app::LumisonaApp app(midi, settings);
        app.createWindows();
        app.initialiseMainWindow();
        app.mainWindow().show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(app.mainWindow().isVisible());
        state.PauseTiming();
        app.mainWindow().hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowStartup)->Unit(benchmark::kMillisecond);

} // namespace lumisona::bench
