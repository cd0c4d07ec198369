/*
 * Runs the MIDI commands: it saves the score as a Standard MIDI File, puts the same bytes on the
 * clipboard, and opens a MIDI file into the score. Each command hands its slow part to ui::runJob
 * as a lambda that captures locals by reference. Those locals (the Result, the beep flags, the
 * collected programs) are read only after runJob returns. Saving converts a snapshot and then
 * tells the score it was saved. Opening reads into a separate MidiWork and only then lets the
 * score adopt it, sending the file's programs to the channel devices.
 */
#include "app/MidiFileCommands.h"

#include "app/FileQuestions.h"
#include "app/RecentFilesMenu.h"
#include "app/view/MainWindow.h"
#include "canvas/CanvasSize.h"
#include "core/Messages.h"
#include "core/MidiVocabulary.h"
#include "core/Preferences.h"
#include "midi/ChannelSetup.h"
#include "playback/view/TransportPanel.h"
#include "score/Score.h"
#include "smf/view/MidiInfoWindow.h"
#include "smf/view/MidiSaveProgress.h"
#include "ui/BackgroundJob.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumisona::app {

MidiFileCommands::MidiFileCommands(score::Score& score, const core::Preferences& preferences, MainWindow& window,
                                   midi::ChannelSetup& channels, smf::MidiInfoWindow& midiInfo, RecentFilesMenu& recent,
                                   std::function<bool()> mayReplaceWork, QObject* parent)
    : QObject(parent), m_score(score), m_preferences(preferences), m_window(window), m_channels(channels),
      m_midiInfo(midiInfo), m_recent(recent), m_mayReplaceWork(std::move(mayReplaceWork))
{
}

bool MidiFileCommands::saveMidi(bool askName)
{
    // The name the score last had as MIDI. When it is empty, the dialog is shown even though
    // askName is false.
    QString path = m_score.midiFileName();
    if (askName || path.isEmpty()) {
        path = QFileDialog::getSaveFileName(&m_window, QStringLiteral("Guardar Como MIDI"),
                                            m_preferences.values().midiFolder,
                                            QStringLiteral("Midi Files (*.mid);;All Files (*)"));
        if (path.isEmpty())
            return false;
        // Only a name typed without a suffix gets ".mid", and mayReplaceWithExtension then decides
        // about that longer name. False cancels the whole save.
        if (QFileInfo(path).suffix().isEmpty()) {
            path += QStringLiteral(".mid");
            if (!mayReplaceWithExtension(path))
                return false;
        }
    }
    return saveMidiTo(path);
}

bool MidiFileCommands::saveMidiTo(const QString& path)
{
    smf::MidiSaveProgress window(&m_window);
    const score::Score::Snapshot snapshot = m_score.snapshot();
    // Atomic because the conversion sets it on the job's thread while the window thread reads it
    // after the job.
    std::atomic<bool> loweredVelocity{false};
    core::Result saved;
    // Written from the snapshot: what is painted or recorded meanwhile stays unsaved.
    const auto showProgress = [&window](int value) {
        window.setConverted(std::min(value, 100));
        window.setSaved(value > 100 ? 100 : 0);
    };
    ui::runJob({&window, showProgress, 0}, [&](ui::JobLink& link) {
        const QByteArray bytes = score::Score::midiFileOf(
            snapshot, [&loweredVelocity] { loweredVelocity.store(true, std::memory_order_relaxed); },
            [&link](int percent) { link.progress(percent); });
        link.progress(100);
        saved = smf::saveMidiFile(path, bytes);
        link.progress(101);
    });
    if (loweredVelocity)
        QApplication::beep();
    // On a failed write the score stays unsaved, and neither the recent files nor the work file
    // change.
    if (!toldIfFailed(saved))
        return false;
    m_score.midiSaved(path, snapshot);
    m_recent.add(path);
    m_score.setWorkFile(path);
    return true;
}

void MidiFileCommands::copyMidiToClipboard()
{
    const score::Score::Snapshot snapshot = m_score.snapshot();
    QByteArray bytes;
    std::atomic<bool> loweredVelocity{false};
    // No progress window here; the bytes are filled on the job's thread and used once runJob
    // returns.
    ui::runJob({}, [&](ui::JobLink&) {
        bytes = score::Score::midiFileOf(snapshot, [&loweredVelocity] { loweredVelocity = true; });
    });
    if (loweredVelocity)
        QApplication::beep();
    // QClipboard takes ownership of the QMimeData passed to setMimeData, so it is not deleted
    // here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("audio/midi"), bytes);
    data->setData(QStringLiteral("Standard MIDI File"), bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

void MidiFileCommands::openMidi()
{
    const QString path =
        QFileDialog::getOpenFileName(&m_window, QStringLiteral("Abrir Archivo MIDI"), m_preferences.values().midiFolder,
                                     QStringLiteral("Midi Files (*.mid);;All Files (*)"));
    if (!path.isEmpty())
        openMidiFile(path);
}

bool MidiFileCommands::openMidiFile(const QString& path)
{
    // Read and checked before anything changes: a file that is not MIDI leaves the score,
    // its caption and the recent files as they were.
    QByteArray bytes;
    // Short-circuit order: the user is asked about replacing work only once the file has been read
    // and found to be MIDI.
    if (!toldIfFailed(score::Score::readFile(path, bytes)) || !toldIfFailed(smf::checkMidiFile(bytes)) ||
        !m_mayReplaceWork())
        return false;
    // "Guardar" may just have written this very file: what opens is what is in it now.
    if (m_score.workFile() == path &&
        (!toldIfFailed(score::Score::readFile(path, bytes)) || !toldIfFailed(smf::checkMidiFile(bytes))))
        return false;
    // Play and recording stop while the file is read (the pointer stays where it is, for a
    // reading that is cancelled): nothing is heard or taken into the work meanwhile.
    m_window.transport().stopCommand();
    // The file is read into this separate work, and the score is untouched until adoptMidiWork.
    // The unique_ptr frees it on every return path.
    const std::unique_ptr<score::Score::MidiWork> work = m_score.freshMidiWork();
    ui::JobProgressWindow progress(&m_window, QStringLiteral("Por favor espere..."),
                                   QStringLiteral("% Archivo  convertido en imagen"), 100);
    progress.setObjectName(QStringLiteral("midiReadProgress"));
    // The programs the file chooses go to the devices once it is the work.
    std::vector<std::pair<int, int>> programs;
    std::atomic<bool> beeped{false};
    const bool finished =
        ui::runJob({&progress, [&progress](int percent) { progress.setValue(percent); }, 0}, [&](ui::JobLink& link) {
            smf::MidiReadHooks hooks;
            // Past the soft limit the user is asked once for the whole file.
            std::optional<bool> pastLimit;
            hooks.widthWithoutAsking = canvas::canvassize::SoftLimit;
            // Widths up to SoftLimit pass. The first wider one asks on the window thread, and that
            // answer is reused for every later width of this file.
            hooks.allowWidth = [&pastLimit, &link](int width) {
                if (width <= canvas::canvassize::SoftLimit)
                    return true;
                if (!pastLimit)
                    pastLimit = link.askWindowThread<bool>([] {
                        return core::showMessage(QStringLiteral("Lumisona"), canvas::canvassize::limitQuestion(),
                                                 core::MsgButtons::OkCancel, 0,
                                                 core::MsgIcon::Warning) == core::MsgAnswer::Ok;
                    });
                return *pastLimit;
            };
            // Programs are only collected on the job's thread; they are sent after adoption, when
            // the work has become the score.
            hooks.programChange = [&programs](int channel, int program) { programs.emplace_back(channel, program); };
            hooks.beep = [&beeped] { beeped.store(true, std::memory_order_relaxed); };
            hooks.message = [&link](const QString& title, const QString& text) {
                link.onWindowThread(
                    [&] { core::showMessage(title, text, core::MsgButtons::Ok, 0, core::MsgIcon::Error); });
            };
            // Returning false tells the reader to stop, which it records as work->read.cancelled.
            hooks.progress = [&link](int percent) {
                link.progress(percent);
                return !link.cancelled();
            };
            score::Score::readMidiInto(*work, bytes, hooks);
        });
    if (beeped)
        QApplication::beep();
    // Cancelled: the work stays as it was.
    if (!finished || work->read.cancelled)
        return false;
    m_recent.add(path);
    m_window.prepareForNewScore();
    // For each collected program, in file order, the channel's instrument is set and a Program
    // Change with that program as its data byte goes to the channel's device.
    m_score.adoptMidiWork(*work, path, [&] {
        for (const auto& [channel, program] : programs) {
            m_channels.setInstrument(channel, program);
            m_channels.sendOnChannelDevice(channel, midi::status(midi::ProgramChange, channel), std::uint8_t(program),
                                           0);
        }
    });
    m_window.scoreRead();
    m_score.setWorkFile(path);
    const smf::MidiFileTexts& texts = work->read.texts;
    m_midiInfo.add(texts);
    // The texts are always added to the info window, but it is shown only when the file had at
    // least one kind of text.
    if (!texts.copyright.isEmpty() || !texts.trackNames.isEmpty() || !texts.instruments.isEmpty() ||
        !texts.notes.isEmpty())
        m_midiInfo.show();
    return true;
}

} // namespace lumisona::app
