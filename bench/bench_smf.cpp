// Speed of the MIDI files: saving a long busy canvas and opening a large multi-track file,
// each beside the midicsv tools doing the same work, when they are installed.
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "events/SpecialEventList.h"
#include "smf/MidiFileReader.h"
#include "smf/MidiFileWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace lumisona::bench {

namespace {

// Every row changes its note every 4 columns.
void paintBusy(canvas::ScoreCanvas& canvas)
{
    for (int x = 0; x < canvas.width(); ++x)
        for (int row = 0; row < canvas::ScoreCanvas::NoteRows; ++row)
            canvas.SetPixel(
                x, row, colour::HlsToColour(60 + 20 * ((x / 4 + row) % 4), std::uint8_t(1 + (row + x / 4) % 16), 240));
}

// Seconds a command takes, or a negative number when it is not installed or fails.
double timeCommand(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return -1;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(path, arguments);
    if (!process.waitForFinished(600'000) || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_SaveBusyCanvasOf20000Columns(benchmark::State& state)
{
    canvas::ScoreCanvas canvas(20000);
    paintBusy(canvas);
    events::SpecialEventList events;
    QTemporaryDir dir;
    const QString path = dir.filePath("busy.mid");
    QByteArray bytes;
    for (auto _ : state) {
        bytes = smf::buildMidiFile(canvas, events, smf::MidiFileSettings{});
        if (const core::Result saved = smf::saveMidiFile(path, bytes); !saved)
            state.SkipWithError(qPrintable(saved.text()));
    }
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    // csvmidi writing the same events (the CSV made once by midicsv, outside the timing).
    const QString csv = dir.filePath("busy.csv");
    QProcess toCsv;
    toCsv.start(QStandardPaths::findExecutable("midicsv"), {path, csv});
    if (toCsv.waitForFinished(600'000) && toCsv.exitCode() == 0) {
        const double csvmidi = timeCommand("csvmidi", {csv, dir.filePath("again.mid")});
        state.counters["csvmidi_ms"] = csvmidi * 1000;
    }
}
BENCHMARK(BM_SaveBusyCanvasOf20000Columns)->Unit(benchmark::kMillisecond);

QByteArray bigEndian(std::uint32_t v, int bytes)
{
    QByteArray out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
    return out;
}

// About 1 MB of format 1: eight tracks of notes on their own channels, running status.
QByteArray multiTrackFile()
{
    QByteArray file = QByteArray("MThd") + bigEndian(6, 4) + bigEndian(1, 2) + bigEndian(9, 2) + bigEndian(480, 2);
    QByteArray tempo = QByteArray::fromHex("00FF510307A120 00FF2F00");
    file += QByteArray("MTrk") + bigEndian(std::uint32_t(tempo.size()), 4) + tempo;
    for (int t = 0; t < 8; ++t) {
        QByteArray events;
        events += char(0);
        events += char(0x90 | t);
        for (int i = 0; i < 30000; ++i) {
            const char note = char(36 + (i * 7 + t * 5) % 60);
            if (i > 0)
                events += char(0);
            events += note;
            events += char(40 + i % 80);
            events += char(60); // delta
            events += note;
            events += char(0);
        }
        events += QByteArray::fromHex("00FF2F00");
        file += QByteArray("MTrk") + bigEndian(std::uint32_t(events.size()), 4) + events;
    }
    return file;
}

void BM_OpenMultiTrackFileOf1MB(benchmark::State& state)
{
    const QByteArray file = multiTrackFile();
    for (auto _ : state) {
        canvas::ScoreCanvas canvas(725);
        canvas.fill(0);
        events::SpecialEventList events;
        const smf::MidiReadResult r = smf::readMidiFile(file, canvas, events, false);
        benchmark::DoNotOptimize(r.tempoPosition);
        state.counters["columns"] = canvas.width();
    }
    state.counters["file_MB"] = double(file.size()) / 1e6;
    QTemporaryDir dir;
    QFile out(dir.filePath("multi.mid"));
    out.open(QIODevice::WriteOnly);
    out.write(file);
    out.close();
    const double midicsv = timeCommand("midicsv", {out.fileName(), dir.filePath("multi.csv")});
    if (midicsv >= 0)
        state.counters["midicsv_ms"] = midicsv * 1000;
}
BENCHMARK(BM_OpenMultiTrackFileOf1MB)->Unit(benchmark::kMillisecond);

// About 1.2 MB of format 1, division 480: sixteen tracks, each on its own channel with 6000
// notes (half a beat long, a beat apart) and 6000 controllers.
QByteArray sixteenTrackFile()
{
    QByteArray file = QByteArray("MThd") + bigEndian(6, 4) + bigEndian(1, 2) + bigEndian(16, 2) + bigEndian(480, 2);
    for (int t = 0; t < 16; ++t) {
        QByteArray events;
        if (t == 0)
            events += QByteArray::fromHex("00FF510307A120");
        for (int i = 0; i < 6000; ++i) {
            const char note = char(36 + (i * 7 + t * 5) % 60);
            // On, a beat after the previous one; off half a beat later (running status);
            // a modulation controller with it.
            events += i == 0 ? QByteArray(1, '\0') : bigEndian(0x8170, 2); // 240 ticks
            events += char(0x90 | t);
            events += note;
            events += char(40 + i % 80);
            events += bigEndian(0x8170, 2);
            events += note;
            events += char(0);
            events += char(0);
            events += char(0xB0 | t);
            events += char(1);
            events += char(i % 128);
        }
        events += QByteArray::fromHex("00FF2F00");
        file += QByteArray("MTrk") + bigEndian(std::uint32_t(events.size()), 4) + events;
    }
    return file;
}

// Range 0: the canvas grows as reading goes; range 1: it is sized at once, as the program
// and the conversion do (up to the width they may take without asking).
void BM_ReadSixteenTrackFile(benchmark::State& state)
{
    const QByteArray file = sixteenTrackFile();
    smf::MidiReadHooks hooks;
    hooks.widthWithoutAsking = state.range(0) == 1 ? 1000000 : 0;
    for (auto _ : state) {
        canvas::ScoreCanvas canvas(725);
        canvas.fill(0);
        events::SpecialEventList events;
        const smf::MidiReadResult r = smf::readMidiFile(file, canvas, events, false, hooks);
        benchmark::DoNotOptimize(r.tempoPosition);
        state.counters["columns"] = canvas.width();
    }
    state.counters["file_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_ReadSixteenTrackFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole program converting that file to MIDI (`lumisona -o`, every column of it read),
// beside the whole of midicsv reading it, when midicsv is installed.
void BM_ConvertSixteenTrackFileAsAProgram(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("dieciseis.mid");
    QFile out(in);
    out.open(QIODevice::WriteOnly);
    out.write(sixteenTrackFile());
    out.close();
    for (auto _ : state) {
        if (timeCommand(QStringLiteral(LUMISONA_PROGRAM),
                        {"-o", dir.filePath("x.mid"), "--max-columns", "1000000", in}) < 0)
            state.SkipWithError("lumisona -o failed");
    }
    const double midicsv = timeCommand("midicsv", {in, dir.filePath("x.csv")});
    if (midicsv >= 0)
        state.counters["midicsv_ms"] = midicsv * 1000;
}
BENCHMARK(BM_ConvertSixteenTrackFileAsAProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

} // namespace lumisona::bench

BENCHMARK_MAIN();
