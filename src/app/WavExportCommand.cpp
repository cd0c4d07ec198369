/*
 * Exports the score to a WAV file. exportWav asks for a file name and hands it to exportWavTo.
 * exportWavTo stops playback and gathers the synthesizer settings from the channels, ports,
 * player, preferences and score. It then renders a snapshot of the score inside a background job
 * while a progress window is shown. The renderer factory reaches the MIDI system from the job's
 * thread, and the job works only from the snapshot and the prepared settings. Failures and any
 * sounds left out are reported after the job ends.
 */
#include "app/WavExportCommand.h"

#include "app/FileQuestions.h"
#include "core/Messages.h"
#include "core/Preferences.h"
#include "midi/ChannelSetup.h"
#include "midi/system/MidiSystem.h"
#include "playback/Player.h"
#include "playback/WavExport.h"
#include "score/Score.h"
#include "ui/BackgroundJob.h"

#include <QFileDialog>

namespace lumisona::app {

WavExportCommand::WavExportCommand(const score::Score& score, const core::Preferences& preferences, QWidget& window,
                                   const midi::ChannelSetup& channels, playback::Player& player, midi::MidiSystem& midi,
                                   QObject* parent)
    : QObject(parent), m_score(score), m_preferences(preferences), m_window(window), m_channels(channels),
      m_player(player), m_midi(midi)
{
}

void WavExportCommand::exportWav()
{
    QString path = QFileDialog::getSaveFileName(&m_window, QStringLiteral("Exportar WAV"), QString(),
                                                QStringLiteral("Sonido WAV (*.wav)"));
    if (path.isEmpty())
        return;
    // A name typed without the extension gets ".wav" added, so "canción" becomes "canción.wav",
    // while "X.WAV" is kept as is. The extended name is a different file, so
    // mayReplaceWithExtension is asked about it, and a refusal ends the export.
    if (!path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".wav");
        if (!mayReplaceWithExtension(path))
            return;
    }
    exportWavTo(path);
}

bool WavExportCommand::exportWavTo(const QString& path)
{
    m_player.stop();
    playback::WavExportSettings settings = playback::WavExportSettings::fromProgram(
        m_channels, m_channels.ports(), m_player, m_score.canvas().backgroundColour());
    settings.colourRules = m_score.colourRules();
    settings.synth.gain = m_preferences.synthesizerGain();
    settings.synth.soundFont = m_preferences.values().soundFont; // the one playing: a refused one never stays
    // The range of 1000 matches the per-mille values that the export reports through the job.
    ui::JobProgressWindow progress(&m_window, QStringLiteral("Lumisona"), QStringLiteral("Exportando WAV..."), 1000);
    progress.setObjectName(QStringLiteral("wavExportProgress"));
    // The renderer is made on the job's thread: it belongs to the job alone.
    const midi::OfflineRendererFactory renderers = [this](const QString& file, const midi::SynthesizerOptions& options,
                                                          core::Result& failure) {
        return m_midi.createOfflineRenderer(file, options, failure);
    };
    // The score is snapshotted here, before the job starts. The job rebuilds its own event list
    // from snapshot.events, so the render reads this copy and not the live score.
    const score::Score::Snapshot snapshot = m_score.snapshot();
    playback::WavExportResult result;
    // result is filled inside the job and read after runJob returns. The export's progress
    // callback passes per-mille values to the link and returns false once the link is cancelled,
    // which is how "Cancelar" reaches the export.
    ui::runJob({&progress, [&progress](int permille) { progress.setValue(permille); }, 300}, [&](ui::JobLink& link) {
        events::SpecialEventList events;
        events.restore(snapshot.events);
        result = playback::exportWav(path, snapshot.canvas, events, settings, renderers, [&link](int permille) {
            link.progress(permille);
            return !link.cancelled();
        });
    });
    // A cancelled export returns false without a message. Otherwise a failed outcome goes through
    // toldIfFailed, and false from it ends the export as unwritten.
    if (result.cancelled || !toldIfFailed(result.outcome))
        return false;
    // A written file may still lack some sounds. Their names are listed one per line in a warning,
    // and the export still counts as written.
    if (!result.skippedSounds.isEmpty())
        core::showMessage(QStringLiteral("Lumisona"),
                          QStringLiteral("El archivo WAV se grabó sin estos sonidos:\n%1")
                              .arg(result.skippedSounds.join(QLatin1Char('\n'))),
                          core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
    return true;
}

} // namespace lumisona::app
