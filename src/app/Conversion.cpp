#include "app/Conversion.h"

#include "app/CommandLine.h"
#include "canvas/ScoreCanvas.h"
#include "core/SettingsValues.h"
#include "events/SpecialEventList.h"
#include "pictures/PictureFiles.h"
#include "pictures/RecentFiles.h"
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

    // The score as the program would have it after opening the input.
    ScoreCanvas canvas;
    canvas.setBackgroundColour(settings.background);
    canvas.fill(canvas.backgroundColour());
    SpecialEventList events;
    SettingsRowValues setup;
    for (int c = 0; c < 16; ++c) {
        const auto i = std::size_t(c);
        setup.pan[i] = 64;
        setup.volume[i] = 100;
        setup.outputChannel[i] = c;
        setup.enabled[i] = true;
    }
    setup.antiColourChannel = settings.antiColourChannel;
    std::uint32_t timeDivision = 120;

    if (opensAsMidi(input)) {
        QFile in(input);
        if (!in.open(QIODevice::ReadOnly)) {
            tell(QStringLiteral("No se pudo abrir el archivo %1.\n%2")
                     .arg(QDir::toNativeSeparators(input), in.errorString()));
            return 1;
        }
        MidiReadHooks hooks;
        hooks.message = [&tell](const QString& title, const QString& text) { tell(titled(title, text)); };
        hooks.programChange = [&setup](int channel, int program) { setup.program[std::size_t(channel)] = program; };
        hooks.pan = [&setup](int channel, int value) { setup.pan[std::size_t(channel)] = value; };
        if (progress)
            hooks.progress = [&progress](int percent) {
                progress(percent / 2);
                return true;
            };
        const MidiReadResult read = readMidiFile(in.readAll(), canvas, events, settings.ignoreChannels11To16, hooks);
        if (!read.headerFound)
            return 1;
        setup.tempo = read.tempoPosition;
        timeDivision = read.timeDivision;
    } else {
        if (!QFileInfo(input).isFile()) {
            tell(QStringLiteral("No se pudo abrir el archivo %1.").arg(QDir::toNativeSeparators(input)));
            return 1;
        }
        QString error;
        const QImage picture = loadPicture(input, error);
        if (picture.isNull()) {
            tell(error);
            return 1;
        }
        if (!placePicture(canvas, picture, false)) {
            tell(QStringLiteral("No hay memoria para una imagen de %1 columnas.").arg(picture.width()));
            return 1;
        }
        if (picture.height() > ScoreCanvas::SettingsRow) {
            const SettingsRowRead row = readSettingsRow(canvas);
            const auto take = [](auto& to, const auto& from) {
                if (from)
                    to = *from;
            };
            take(setup.tempo, row.tempo);
            take(setup.antiColourChannel, row.antiColourChannel);
            for (std::size_t i = 0; i < 16; ++i) {
                take(setup.program[i], row.program[i]);
                take(setup.pan[i], row.pan[i]);
                take(setup.volume[i], row.volume[i]);
                take(setup.device[i], row.device[i]);
                take(setup.outputChannel[i], row.outputChannel[i]);
                take(setup.enabled[i], row.enabled[i]);
            }
        }
    }

    QString error;
    switch (outputKind(output)) {
    case OutputKind::Midi: {
        MidiFileSettings file;
        file.timeDivision = timeDivision;
        file.tempoPosition = std::uint32_t(setup.tempo);
        file.instruments = setup.program;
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
        for (std::size_t c = 0; c < 16; ++c) {
            wav.routes[c] = ChannelRoute{0, setup.enabled[c]};
            wav.programs[c] = setup.program[c];
            wav.programChannels[c] = setup.outputChannel[c];
            wav.pans[c] = setup.pan[c];
            wav.volumes[c] = setup.volume[c];
        }
        const int polyphony = settings.polyphonyPosition;
        wav.polyphonyLimit =
            polyphony >= PolyphonyUnlimitedPosition || polyphony <= 0 ? ColumnRenderer::Unlimited : polyphony;
        wav.background = canvas.backgroundColour();
        wav.tempo = std::uint32_t(setup.tempo);
        wav.timeDivision = timeDivision;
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
    case OutputKind::Picture:
        writeSettingsRow(canvas, setup);
        if (!savePictureFile(output, canvas, error)) {
            tell(error);
            return 1;
        }
        return 0;
    case OutputKind::Unknown:
        break;
    }
    tell(QStringLiteral("No se sabe escribir %1: use .mid, .wav, .bmp, .png, .ico, .emf o .wmf.").arg(output));
    return 1;
}
