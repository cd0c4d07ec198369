/*
 * Converts one input file into one output file with no window, the way the program would open and
 * then save it. Preferences are loaded from the given settings path into a Score with undo
 * switched off. The input is read as MIDI through read hooks, or else opened as a picture, and is
 * then written as MIDI, WAV or a picture by the output's extension. Messages go to `tell`, and
 * progress comes in two halves: reading reports 0..50 and writing 50..100. Every failure is told
 * and returns exit code 1.
 */
#include "app/Conversion.h"

#include "app/CommandLine.h"
#include "core/Preferences.h"
#include "midi/system/SoundFonts.h"
#include "pictures/RecentFiles.h"
#include "playback/WavExport.h"
#include "score/Score.h"

namespace lumisona::app {

namespace {

// A problem as one line: its title, a colon and its text, or just the text when the title is
// empty; {"Error", "bad file"} gives "Error: bad file".
QString titled(const core::Problem& problem)
{
    return problem.title.isEmpty() ? problem.text : problem.title + QStringLiteral(": ") + problem.text;
}

// The WAV export plays what Play would: every sounding channel on the built-in
// synthesizer, with the score's setup and the preferences' polyphony and loudness.
playback::WavExportSettings wavSettings(const score::Score& score, const core::Preferences& preferences)
{
    playback::WavExportSettings wav;
    // Channel c of the score fills index c of each per-channel array; every route goes to output 0
    // and carries the channel's enabled flag.
    for (std::size_t c = 0; c < score.channels().size(); ++c) {
        const midi::ChannelState& channel = score.channels()[c];
        wav.routes[c] = playback::ChannelRoute{0, channel.enabled};
        wav.programs[c] = channel.instrument;
        wav.programChannels[c] = channel.programChannel;
        wav.pans[c] = channel.pan;
        wav.volumes[c] = channel.volume;
    }
    wav.polyphonyLimit = preferences.polyphonyLimit();
    wav.background = score.canvas().backgroundColour();
    wav.timing = score.timing();
    wav.colourRules = score.colourRules();
    wav.synth.gain = preferences.synthesizerGain();
    wav.synth.soundFont = preferences.values().soundFont;
    return wav;
}

} // namespace

int convertFile(const QString& input, const QString& output, const QString& settingsPath,
                const midi::OfflineRendererFactory& renderers, const std::function<void(const QString& text)>& tell,
                const std::function<void(int percent)>& progress, const ConversionOptions& options)
{
    const int maxColumns = options.maxColumns;
    core::Preferences preferences;
    // A settings file that does not load is only told, and the conversion goes on with the
    // preferences as they then stand.
    if (const core::Result loaded = preferences.load(settingsPath); !loaded)
        tell(titled(loaded.problem()));

    // The score as the program has it after opening the input.
    score::Score score(preferences);
    score.setKeepsUndo(false);
    score.startUp();
    if (pictures::opensAsMidi(input)) {
        smf::MidiReadHooks hooks;
        hooks.message = [&tell](const QString& title, const QString& text) { tell(titled({title, text})); };
        bool toldLimit = false;
        hooks.widthWithoutAsking = maxColumns;
        // Any width up to maxColumns passes; past it the file is cut there and only the first
        // refusal is told. With maxColumns 1000, widths 1200 and then 1500 both return false and
        // give a single message.
        hooks.allowWidth = [&](int width) {
            if (width <= maxColumns)
                return true;
            if (!toldLimit)
                tell(QStringLiteral("%1 pide más de %2 columnas: se convierte hasta la columna %2. Para ir más allá, "
                                    "use --max-columns N.")
                         .arg(input)
                         .arg(maxColumns));
            toldLimit = true;
            return false;
        };
        // Reading fills the first half of the progress: 60 percent read shows 30. Returning true
        // never stops the read. With no progress callback the hook stays unset.
        if (progress)
            hooks.progress = [&progress](int percent) {
                progress(percent / 2);
                return true;
            };
        const score::Score::MidiLoad load = score.loadMidi(input, hooks);
        if (!load.result) {
            tell(titled(load.result.problem()));
            return 1;
        }
    } else if (const core::Result opened = score.openPicture(input); !opened) {
        tell(opened.problem().text);
        return 1;
    }

    core::Result written;
    switch (outputKind(output)) {
    case OutputKind::Midi:
        // This lambda is always passed, so it checks `progress` itself. Writing fills the second
        // half: 40 percent of the bytes shows 50 + 20 = 70.
        written = score.saveMidi(output, score.midiFileBytes({}, [&progress](int percent) {
            if (progress)
                progress(50 + percent / 2);
        }));
        break;
    case OutputKind::Wav: {
        playback::WavExportSettings settings = wavSettings(score, preferences);
        // A SoundFont named in the options that has a problem ends the conversion. One from the
        // preferences that has a problem is dropped with a warning, which leaves the sound font
        // empty.
        if (!options.soundFont.isEmpty()) {
            if (const QString problem = midi::soundFontProblem(options.soundFont); !problem.isEmpty()) {
                tell(problem);
                return 1;
            }
            settings.synth.soundFont = options.soundFont;
        } else if (!settings.synth.soundFont.isEmpty()) {
            if (const QString problem = midi::soundFontProblem(settings.synth.soundFont); !problem.isEmpty()) {
                tell(problem + QStringLiteral(" Se usa el banco de sonidos automático."));
                settings.synth.soundFont.clear();
            }
        }
        const playback::WavExportResult result =
            exportWav(output, score.canvas(), score.events(), settings, renderers, [&progress](int permille) {
                if (progress)
                    progress(50 + permille / 20);
                return true;
            });
        // Each skipped sound is told, yet the export still counts as written when its outcome is
        // ok.
        for (const QString& skipped : result.skippedSounds)
            tell(QStringLiteral("El archivo WAV se grabó sin este sonido: %1").arg(skipped));
        written = result.outcome;
        break;
    }
    case OutputKind::Picture:
        written = score.savePicture(output);
        break;
    case OutputKind::Unknown:
        // An unknown extension ends the same way as a failed write: it is told and the exit code
        // is 1.
        written = core::Result::failed(
            core::ProblemKind::UnknownFormat, {},
            QStringLiteral("No se sabe escribir %1: use .mid, .wav, .bmp, .png, .ico, .emf o .wmf.").arg(output));
        break;
    }
    if (!written) {
        tell(written.problem().text);
        return 1;
    }
    return 0;
}

} // namespace lumisona::app
