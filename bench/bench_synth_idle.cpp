// The built-in synthesizer as the program lives with it: how long the program takes from
// its start to its main window, with and without the synthesizer (whose SoundFont loads in
// the background); what the program costs doing nothing once its audio output rests; and
// how soon a note is heard, with the output running and at rest.
//
// Needs a PulseAudio server (a null sink will do) and parec for the sound; the program's
// figures use the machine's default SoundFont, as the program does.

#include "midi/system/ScheduledStream.h"
#include "midi/system/fluidsynth/FluidSynthSink.h"
#include "midi/system/fluidsynth/LiveSynthesizer.h"
#include "midi/system/platform/PlatformMidiSystem.h"
#include "support/SinkMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace lumisona::bench {

namespace {

void reportSpread(benchmark::State& state, std::vector<double> values, const char* unit)
{
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    state.counters[std::string("median_") + unit] = values[values.size() / 2];
    state.counters[std::string("worst_") + unit] = values.back();
}

// The program, started afresh with its own settings folder: with the built-in synthesizer
// (the first start's choice) or with no output device at all.
class ProgramRun {
public:
    explicit ProgramRun(bool synthesizer)
    {
        const QString folder = m_config.filePath(QStringLiteral("Lumisona"));
        QDir().mkpath(folder);
        if (!synthesizer) {
            QFile settings(folder + QStringLiteral("/settings.reg"));
            if (settings.open(QIODevice::WriteOnly))
                settings.write("Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]\n"
                               "\"MidiDev\"=hex:00,00,00,00,00,00,00,00\n");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumisona.startup.debug=true"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~ProgramRun()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Milliseconds from the start to the main window shown; negative when it never showed.
    double startToWindow()
    {
        QElapsedTimer clock;
        clock.start();
        m_process.start(QStringLiteral(LUMISONA_PROGRAM), {});
        QByteArray said;
        while (clock.elapsed() < 20000 && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(5);
            said += m_process.readAll();
            if (said.contains("main window shown"))
                return double(clock.nsecsElapsed()) / 1e6;
        }
        return -1;
    }
    // Its CPU time (user and system), in clock ticks.
    long cpuTicks() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).split(' ');
        // After the name: state is field 3, utime 14 and stime 15 of the whole line.
        return fields.size() > 13 ? fields[12].toLong() + fields[13].toLong() : -1;
    }

private:
    QTemporaryDir m_config;
    QProcess m_process;
};

} // namespace

// Range 0: no output device at all; range 1: the built-in synthesizer with the machine's
// default SoundFont.
void BM_ProgramStartToWindow(benchmark::State& state)
{
    std::vector<double> times;
    for (auto _ : state) {
        ProgramRun run(state.range(0) == 1);
        const double ms = run.startToWindow();
        if (ms < 0) {
            state.SkipWithError("the main window never showed");
            return;
        }
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    reportSpread(state, times, "ms");
}
BENCHMARK(BM_ProgramStartToWindow)->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The program doing nothing with its window open, once the synthesizer has loaded and its
// output has had time to rest: its CPU use over ten seconds, in percent of one core.
void BM_IdleProgramCpu(benchmark::State& state)
{
    for (auto _ : state) {
        ProgramRun run(true);
        if (run.startToWindow() < 0) {
            state.SkipWithError("the main window never showed");
            return;
        }
        runEventsFor(int(midi::SynthesizerOptions::DefaultIdleReleaseMicros / 1000) + 5000);
        const long before = run.cpuTicks();
        QElapsedTimer clock;
        clock.start();
        runEventsFor(10000);
        const long after = run.cpuTicks();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["cpu_percent"] = 100.0 * double(after - before) / double(sysconf(_SC_CLK_TCK)) / seconds;
    }
}
BENCHMARK(BM_IdleProgramCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

namespace {

// The built-in synthesizer loaded (without effects, letting its output go after
// `idleReleaseMicros`, 0 never) beside a monitor of the sound server; none, and the
// benchmark skipped, when either is missing.
std::shared_ptr<midi::LiveSynthesizer> synthesizerBesideMonitor(benchmark::State& state, const SinkMonitor& monitor,
                                                                std::int64_t idleReleaseMicros)
{
    if (!monitor.started()) {
        state.SkipWithError("parec is not there");
        return nullptr;
    }
    midi::SynthesizerOptions options;
    options.effects = false;
    options.idleReleaseMicros = idleReleaseMicros;
    auto synth = std::make_shared<midi::LiveSynthesizer>(options, midi::realtimeStreamClock(),
                                                         midi::LiveSynthesizer::ProblemHandler{});
    if (!synth->waitUntilLoaded(std::chrono::seconds(30)) || synth->state() != midi::LiveSynthesizer::State::Ready) {
        state.SkipWithError("the synthesizer did not load (no SoundFont?)");
        return nullptr;
    }
    return synth;
}

} // namespace

// From a note sent to the synthesizer until it is heard on the sound server. Range 0: the
// output is running; range 1: the output rests and the note takes it again.
void BM_FirstNoteHeard(benchmark::State& state)
{
    const bool resting = state.range(0) == 1;
    SinkMonitor monitor;
    const std::shared_ptr<midi::LiveSynthesizer> loaded =
        synthesizerBesideMonitor(state, monitor, resting ? 200'000 : 0);
    if (!loaded)
        return;
    midi::LiveSynthesizer& synth = *loaded;
    constexpr std::uint32_t NoteOn = 0x90 | (72u << 8) | (127u << 16);
    constexpr std::uint32_t NoteOff = 0x80 | (72u << 8);
    std::vector<double> times;
    for (auto _ : state) {
        synth.sendNow(NoteOff);
        // Silent, and at rest or running as asked.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000 &&
               (synth.synthesizer()->activeVoices() > 0 || (resting ? !synth.audioReleased() : false)))
            runEventsFor(20);
        if (!resting) {
            synth.setStreaming(true);
            synth.setStreaming(false);
        }
        runEventsFor(300);
        monitor.clear();
        const qint64 sent = monitor.now();
        synth.sendNow(NoteOn);
        const qint64 heard = monitor.heardAfter(sent, 3000);
        if (heard < 0) {
            state.SkipWithError("the note was not heard (no audio server?)");
            return;
        }
        const double ms = double(heard - sent) / 1e6;
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    synth.sendNow(NoteOff);
    reportSpread(state, times, "ms");
}
BENCHMARK(BM_FirstNoteHeard)->Arg(0)->Arg(1)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

// Play pressed after a rest, as the player plays: a stream on the synthesizer with a
// piece whose first note is at its very start. From the press until that note is heard.
// Range 0: the output had gone to rest; range 1: it was still being let go.
void BM_PlayAfterARest(benchmark::State& state)
{
    const bool whileLettingGo = state.range(0) == 1;
    SinkMonitor monitor;
    const std::shared_ptr<midi::LiveSynthesizer> synth = synthesizerBesideMonitor(state, monitor, 300'000);
    if (!synth)
        return;
    midi::ScheduledStream stream(synth, midi::realtimeStreamClock(), midi::ScheduledStream::Driver::OwnThread);
    stream.setTimeDivision(120);
    stream.setTempo(500'000);
    // Four notes, a beat apart, each a fifth of a beat long.
    std::vector<midi::MidiStreamEvent> piece;
    for (std::uint32_t n = 0; n < 4; ++n) {
        piece.push_back({n == 0 ? 0u : 96u, 0, 0x90 | (72u << 8) | (127u << 16)});
        piece.push_back({24, 0, 0x80 | (72u << 8)});
    }
    std::vector<double> times;
    int bufferId = 0;
    for (auto _ : state) {
        // Sounding once, so that the output runs, then resting.
        synth->sendNow(0x90 | (60u << 8) | (100u << 16));
        runEventsFor(50);
        synth->sendNow(0x80 | (60u << 8));
        QElapsedTimer waited;
        waited.start();
        if (whileLettingGo)
            while (waited.elapsed() < 15000 && synth->audioRunning())
                runEventsFor(1);
        else
            while (waited.elapsed() < 15000 && !synth->audioReleased())
                runEventsFor(20);
        if (!whileLettingGo)
            runEventsFor(1000);
        monitor.clear();
        stream.queueBuffer(bufferId++, piece.data(), int(piece.size()));
        const qint64 pressed = monitor.now();
        stream.restart();
        const qint64 heard = monitor.heardAfter(pressed, 5000);
        stream.stop();
        if (heard < 0) {
            state.SkipWithError("the first note was not heard (no audio server?)");
            return;
        }
        const double ms = double(heard - pressed) / 1e6;
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
        runEventsFor(200);
    }
    reportSpread(state, times, "ms");
}
BENCHMARK(BM_PlayAfterARest)->Arg(0)->Arg(1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Quitting while the synthesizer's output runs: from the moment the program lets go of
// its MIDI system (the synthesizer sounding a note through the stream the player uses)
// until everything is gone.
void BM_QuitWithTheOutputRunning(benchmark::State& state)
{
    std::vector<double> times;
    for (auto _ : state) {
        auto system = std::make_unique<midi::PlatformMidiSystem>();
        std::unique_ptr<midi::MidiOutputStream> stream;
        if (system->openOutput(0, stream) != midi::MidiResult::Ok) {
            state.SkipWithError("the built-in synthesizer did not open");
            return;
        }
        stream->shortMessage(0x90 | (60u << 8) | (100u << 16));
        runEventsFor(1500); // loaded, the output started, the note sounding
        QElapsedTimer quitting;
        quitting.start();
        stream.reset();
        system.reset();
        const double ms = double(quitting.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    reportSpread(state, times, "ms");
}
BENCHMARK(BM_QuitWithTheOutputRunning)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace lumisona::bench
