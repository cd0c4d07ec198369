// Speed and memory of playing: rendering columns, the feeding of eight devices, the
// full-screen presentation's step, a long looped play, and the WAV export against the
// fluidsynth command line.
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "events/ScoreExtent.h"
#include "events/SpecialEventList.h"
#include "midi/ChannelSetup.h"
#include "midi/MidiPortBank.h"
#include "midi/system/MidiSystemFactory.h"
#include "midi/system/test/TestMidiSystem.h"
#include "playback/ColumnRenderer.h"
#include "playback/Player.h"
#include "playback/WavExport.h"
#include "playback/view/MediaPlayback.h"
#include "playback/view/PresentationWindow.h"
#include "support/SinkMonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include "support/BenchSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <benchmark/benchmark.h>

namespace lumisona::bench {

namespace {

struct CountingOutput final : playback::ColumnOutput {
    long events = 0;
    void emitEvent(int, std::uint32_t) override { ++events; }
};

std::uint32_t noteColour(int channel, int luminance)
{
    return colour::HlsToColour(luminance, std::uint8_t(channel + 1), 240);
}

playback::ChannelRoutes allOnDevices(int devices)
{
    playback::ChannelRoutes routes;
    for (int c = 0; c < 16; ++c)
        routes[std::size_t(c)] = playback::ChannelRoute{c % devices, true};
    return routes;
}

// Every one of the 128 rows changes colour in every column.
void paintAllRowsChanging(canvas::ScoreCanvas& canvas)
{
    for (int x = 0; x < canvas.width(); ++x)
        for (int y = 0; y < canvas::ScoreCanvas::NoteRows; ++y)
            canvas.SetPixel(x, y, noteColour((x + y) % 16, 60 + (x % 2) * 60));
}

void renderColumns(benchmark::State& state, canvas::ScoreCanvas& canvas)
{
    playback::ColumnRenderer renderer;
    renderer.setRoutes(allOnDevices(1));
    renderer.setPolyphonyLimit(playback::ColumnRenderer::Unlimited);
    CountingOutput out;
    for (auto _ : state) {
        renderer.resetRows(0);
        for (int x = 0; x < canvas.width(); ++x)
            renderer.render(canvas, x, out);
    }
    benchmark::DoNotOptimize(out.events);
    state.counters["columns"] = canvas.width();
    state.counters["events_per_pass"] = double(out.events) / double(state.iterations());
}

void BM_RenderEmptyCanvas(benchmark::State& state)
{
    canvas::ScoreCanvas canvas(20000);
    canvas.fill(0);
    renderColumns(state, canvas);
}
BENCHMARK(BM_RenderEmptyCanvas)->Unit(benchmark::kMillisecond);

void BM_RenderAllRowsChanging(benchmark::State& state)
{
    canvas::ScoreCanvas canvas(20000);
    paintAllRowsChanging(canvas);
    renderColumns(state, canvas);
}
BENCHMARK(BM_RenderAllRowsChanging)->Unit(benchmark::kMillisecond);

// A player on eight test outputs, the sixteen channels spread over them.
struct EightDevices {
    midi::TestMidiSystem system{{"A", "B", "C", "D", "E", "F", "G", "H"}, {}};
    midi::MidiPortBank ports{system};
    midi::ChannelValues channelValues = midi::defaultChannelValues();
    midi::ChannelSetup channels{ports, channelValues};
    canvas::ScoreCanvas canvas;
    events::SpecialEventList events;
    core::ScoreTiming timing;
    playback::Player player{canvas, ports, channels, events, timing};

    explicit EightDevices(int width) : canvas(width)
    {
        for (int d = 0; d < midi::MidiPortBank::Count; ++d)
            ports.useDevice(midi::MidiPortBank::Side::Output, d, true);
        ports.updateReferenceDevice();
        channels.initialise();
        for (int c = 0; c < midi::ChannelSetup::Channels; ++c)
            channels.setDevice(c, c % midi::MidiPortBank::Count);
        player.setPolyphonyLimit(playback::ColumnRenderer::Unlimited);
    }
};

// Play's start primes four buffers on each of the eight devices: four feeding passes,
// each a full batch (every buffer past its high-water mark) for all eight devices.
void BM_FeedingPassEightDevices(benchmark::State& state)
{
    EightDevices eight(20000);
    paintAllRowsChanging(eight.canvas);
    long columns = 0;
    for (auto _ : state) {
        if (eight.player.play(false) != playback::Player::StartResult::Started) {
            state.SkipWithError("play did not start");
            return;
        }
        state.PauseTiming();
        columns += eight.player.currentColumn();
        eight.player.stop();
        eight.player.rewind();
        eight.system.advance(1); // the stopped streams give their buffers back
        eight.system.clearMessages();
        state.ResumeTiming();
    }
    state.counters["feeding_passes"] =
        benchmark::Counter(midi::MidiPort::BufferCount, benchmark::Counter::kIsIterationInvariantRate);
    // Columns of 256 events each (every row ends a note and starts one), over 8 devices.
    state.counters["columns_per_pass"] = double(columns) / double(state.iterations()) / midi::MidiPort::BufferCount;
}
BENCHMARK(BM_FeedingPassEightDevices)->Unit(benchmark::kMillisecond);

// The presentation's drawing for one position step (2 columns) at zoom 5 on 1920 x 1080,
// with the window's own repaint.
void presentationStep(benchmark::State& state, bool uniform)
{
    canvas::ScoreCanvas canvas(20000);
    paintAllRowsChanging(canvas);
    playback::PresentationWindow window(canvas);
    playback::PresentationWindow::Options options;
    options.zoom = 5;
    options.uniform = uniform;
    options.centreLine = true;
    window.prepare(options, QRect(0, 0, 1920, 1080));
    int column = 0;
    for (auto _ : state) {
        column = column + 2 >= canvas.width() ? 2 : column + 2;
        window.columnsPlayed(column, 2);
        window.repaint();
    }
}
void BM_PresentationStepPage(benchmark::State& state) { presentationStep(state, false); }
void BM_PresentationStepUniform(benchmark::State& state) { presentationStep(state, true); }
BENCHMARK(BM_PresentationStepPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentationStepUniform)->Unit(benchmark::kMillisecond);

// Ten minutes of looped play on the test system's clock (it runs faster than real time):
// the resident memory after the first minute and at the end.
void BM_TenMinutesOfLoopedPlay(benchmark::State& state)
{
    EightDevices eight(2000); // one minute of columns, looped ten times
    paintAllRowsChanging(eight.canvas);
    long growth = 0;
    for (auto _ : state) {
        eight.player.setLoop(true);
        eight.player.play(false);
        long afterFirstMinute = 0;
        for (int step = 0; step < 10 * 60 * 20; ++step) { // 50 ms steps
            eight.system.advance(50'000);
            eight.player.positionStep();
            eight.system.clearMessages(); // the test system's own record, not the player's
            if (step == 60 * 20)
                afterFirstMinute = bench::residentKilobytes();
        }
        growth = bench::residentKilobytes() - afterFirstMinute;
        eight.player.stop();
        eight.player.rewind();
    }
    state.counters["rss_growth_kB"] = double(growth);
    state.counters["rss_kB"] = double(bench::residentKilobytes());
}
BENCHMARK(BM_TenMinutesOfLoopedPlay)->Unit(benchmark::kSecond)->Iterations(1);

// A three-minute tune: a melody, a bass and chords on four channels.
void paintTune(canvas::ScoreCanvas& canvas)
{
    canvas.fill(0);
    const int melody[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int x = 0; x + 8 < canvas.width(); x += 8) {
        const int step = x / 8;
        for (int k = 0; k < 7; ++k) {
            canvas.SetPixel(x + k, 127 - melody[step % 8], noteColour(0, 120));
            canvas.SetPixel(x + k, 127 - (36 + (step / 4) % 12), noteColour(1, 100));
        }
        if (step % 4 == 0)
            for (int k = 0; k < 30; ++k)
                for (int n : {48, 52, 55})
                    canvas.SetPixel(x + k, 127 - n, noteColour(2, 90));
    }
}

// The same notes as a Standard MIDI File (one track, 120 ticks per quarter, 5000 us per
// quarter: a column is 720 ticks, as in play).
QByteArray tuneAsMidiFile(const canvas::ScoreCanvas& canvas)
{
    struct Collect final : playback::ColumnOutput {
        QByteArray track;
        std::uint32_t lastTick = 0, tick = 0;
        void emitEvent(int, std::uint32_t word) override
        {
            std::uint32_t delta = tick - lastTick;
            lastTick = tick;
            QByteArray vlq;
            vlq.prepend(char(delta & 0x7F));
            while (delta >>= 7)
                vlq.prepend(char(0x80 | (delta & 0x7F)));
            track += vlq;
            track += char(word & 0xFF);
            track += char((word >> 8) & 0x7F);
            track += char((word >> 16) & 0x7F);
        }
    } out;
    out.track += QByteArray::fromHex("00FF5103001388"); // tempo: 5000 us per quarter
    playback::ColumnRenderer renderer;
    renderer.setRoutes(allOnDevices(1));
    renderer.resetRows(0);
    const int end = std::min(canvas.width() - 1, events::lastUsedColumn(canvas, events::SpecialEventList(), 0) + 2);
    for (int x = 0; x < end; ++x) {
        out.tick = std::uint32_t(x) * 720;
        renderer.render(canvas, x, out);
    }
    out.track += QByteArray::fromHex("00FF2F00");
    QByteArray file = QByteArray::fromHex("4D546864000000060000000100784D54726B");
    char length[4];
    qToBigEndian(std::uint32_t(out.track.size()), length);
    return file + QByteArray(length, 4) + out.track;
}

void BM_WavExportOfThreeMinutes(benchmark::State& state)
{
    canvas::ScoreCanvas canvas(6000); // 6000 columns of 30 ms
    paintTune(canvas);
    events::SpecialEventList events;
    playback::WavExportSettings settings;
    for (int c = 0; c < 16; ++c) {
        settings.routes[std::size_t(c)] = playback::ChannelRoute{0, true};
        settings.programs[std::size_t(c)] = 0;
        settings.programChannels[std::size_t(c)] = c;
        settings.pans[std::size_t(c)] = 64;
        settings.volumes[std::size_t(c)] = 100;
    }
    settings.polyphonyLimit = playback::ColumnRenderer::Unlimited;
    QTemporaryDir dir;
    double seconds = 0, audioSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const playback::WavExportResult result =
            playback::exportWav(dir.filePath("tune.wav"), canvas, events, settings, midi::createOfflineRenderer);
        seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!result.written()) {
            state.SkipWithError(qPrintable(result.outcome.text()));
            return;
        }
        audioSeconds = double(result.frames) / 44100.0;
    }
    state.counters["audio_s"] = audioSeconds;
    state.counters["x_realtime"] = audioSeconds / seconds;

    // The fluidsynth command line on the same notes, when it is installed.
    const QString fluidsynth = QStandardPaths::findExecutable("fluidsynth");
    const QString soundFont = "/usr/share/sounds/sf2/default-GM.sf2";
    if (fluidsynth.isEmpty() || !QFile::exists(soundFont))
        return;
    QFile midiFile(dir.filePath("tune.mid"));
    midiFile.open(QIODevice::WriteOnly);
    midiFile.write(tuneAsMidiFile(canvas));
    midiFile.close();
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(fluidsynth,
                  {"-ni", "-q", "-r", "44100", "-F", dir.filePath("reference.wav"), soundFont, midiFile.fileName()});
    process.waitForFinished(600'000);
    const double reference = double(timer.nsecsElapsed()) / 1e9;
    state.counters["fluidsynth_F_s"] = reference;
    state.counters["ours_s"] = seconds;
    state.counters["ours_vs_fluidsynth"] = seconds / reference;
}
BENCHMARK(BM_WavExportOfThreeMinutes)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

// How long a sound event's file takes from its request until it is heard, opened when it
// is requested (range 0) or ahead of time, as play does two seconds before its column
// (range 1). Heard is measured on the audio server: the first loud sample recorded from
// the default sink's monitor (parec), so the output's latency is included. Needs a
// PulseAudio server (a null sink will do) and parec.
void BM_SoundEventStart(benchmark::State& state)
{
    const bool prepared = state.range(0) == 1;
    constexpr int Rate = 44100;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("golpe.wav"));
    {
        // One second of a 440 Hz tone, 16-bit mono.
        QByteArray samples;
        for (int i = 0; i < Rate; ++i) {
            const auto v = qint16(12000 * std::sin(2 * 3.14159265 * 440 * i / Rate));
            samples.append(reinterpret_cast<const char*>(&v), 2);
        }
        QByteArray wav("RIFF");
        const auto le32 = [&](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
        const auto le16 = [&](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
        le32(quint32(36 + samples.size()));
        wav += "WAVEfmt ";
        le32(16), le16(1), le16(1), le32(Rate), le32(Rate * 2), le16(2), le16(16);
        wav += "data";
        le32(quint32(samples.size()));
        wav += samples;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(wav) != wav.size()) {
            state.SkipWithError("could not write the sound file");
            return;
        }
    }
    SinkMonitor monitor;
    if (!monitor.started()) {
        state.SkipWithError("parec is not there");
        return;
    }
    std::vector<double> starts;
    for (auto _ : state) {
        playback::MediaPlayback media;
        if (prepared) {
            media.prepareSound(path);
            runEventsFor(2000); // the two seconds play gives it
        }
        runEventsFor(100);
        monitor.clear(); // what came before is not this sound
        const qint64 requested = monitor.now();
        media.playSound(path);
        const qint64 heard = monitor.heardAfter(requested, 3000);
        if (heard < 0) {
            state.SkipWithError("the sound was not heard (no audio server?)");
            return;
        }
        const double seconds = double(heard - requested) / 1e9;
        state.SetIterationTime(seconds);
        starts.push_back(seconds * 1000);
        media.stopAll();
        runEventsFor(1200);
    }
    std::sort(starts.begin(), starts.end());
    if (!starts.empty()) {
        state.counters["median_ms"] = starts[starts.size() / 2];
        state.counters["worst_ms"] = starts.back();
    }
}
BENCHMARK(BM_SoundEventStart)->Arg(0)->Arg(1)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace lumisona::bench
