#include "app/Conversion.h"

#include "app/CommandLine.h"
#include "canvas/ScoreCanvas.h"
#include "core/SettingsValues.h"
#include "events/SpecialEventList.h"
#include "playback/ColumnRenderer.h"
#include "playback/WavExport.h"
#include "smf/MidiFileReader.h"
#include "smf/MidiFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace {

constexpr int PolyphonyUnlimitedPosition = 65; // the preference's "inf"

QString titled(const QString& title, const QString& text)
{
    return title.isEmpty() ? text : title + QStringLiteral(": ") + text;
}

} // namespace

int convertFile(const QString& input, const QString& output, const QString& settingsPath,
                const std::function<void(const QString& text)>& tell, const std::function<void(int percent)>& progress)
{
    SettingsValues settings;
    if (const SettingsLoadResult loaded = loadSettingsFile(settingsPath, settings); !loaded.ok())
        tell(titled(settingsFailureTitle(), loaded.reason.isEmpty() ? settingsFailureText() : loaded.reason));

    QFile in(input);
    if (!in.open(QIODevice::ReadOnly)) {
        tell(QStringLiteral("No se pudo abrir el archivo %1.\n%2")
                 .arg(QDir::toNativeSeparators(input), in.errorString()));
        return 1;
    }
    const QByteArray bytes = in.readAll();

    ScoreCanvas canvas;
    canvas.setBackgroundColour(settings.background);
    canvas.fill(canvas.backgroundColour());
    SpecialEventList events;
    std::array<int, 16> programs{};
    std::array<int, 16> pans;
    pans.fill(64);
    MidiReadHooks hooks;
    hooks.message = [&tell](const QString& title, const QString& text) { tell(titled(title, text)); };
    hooks.programChange = [&programs](int channel, int program) { programs[std::size_t(channel)] = program; };
    hooks.pan = [&pans](int channel, int value) { pans[std::size_t(channel)] = value; };
    if (progress)
        hooks.progress = [&progress](int percent) {
            progress(percent / 2);
            return true;
        };
    const MidiReadResult read = readMidiFile(bytes, canvas, events, settings.ignoreChannels11To16, hooks);
    if (!read.headerFound)
        return 1;

    QString error;
    switch (outputKind(output)) {
    case OutputKind::Midi: {
        MidiFileSettings file;
        file.timeDivision = read.timeDivision;
        file.tempoPosition = std::uint32_t(read.tempoPosition);
        file.instruments = programs;
        const QByteArray written = buildMidiFile(canvas, events, file, {}, [&progress](int percent) {
            if (progress)
                progress(50 + percent / 2);
        });
        if (!saveMidiFile(output, written, error)) {
            tell(error);
            return 1;
        }
        return 0;
    }
    case OutputKind::Wav: {
        WavExportSettings wav;
        for (int c = 0; c < 16; ++c) {
            wav.routes[std::size_t(c)] = ChannelRoute{0, true};
            wav.programs[std::size_t(c)] = programs[std::size_t(c)];
            wav.programChannels[std::size_t(c)] = c;
            wav.pans[std::size_t(c)] = pans[std::size_t(c)];
            wav.volumes[std::size_t(c)] = 100;
        }
        const int polyphony = settings.polyphonyPosition;
        wav.polyphonyLimit =
            polyphony >= PolyphonyUnlimitedPosition || polyphony <= 0 ? ColumnRenderer::Unlimited : polyphony;
        wav.background = canvas.backgroundColour();
        wav.tempo = std::uint32_t(read.tempoPosition);
        wav.timeDivision = read.timeDivision;
        wav.synth.gain = settings.synthGain / 100.0;
        const WavExportResult result = exportWav(output, canvas, events, wav, [&progress](int permille) {
            if (progress)
                progress(50 + permille / 20);
            return true;
        });
        for (const QString& skipped : result.skippedSounds)
            tell(QStringLiteral("El archivo WAV se grabó sin este sonido: %1").arg(skipped));
        if (result.status != WavExportResult::Status::Written) {
            tell(result.error);
            return 1;
        }
        return 0;
    }
    case OutputKind::Unknown:
        break;
    }
    tell(QStringLiteral("No se sabe escribir %1: use .mid o .wav.").arg(output));
    return 1;
}
