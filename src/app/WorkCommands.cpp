/*
 * Routes the commands on the whole work to the MIDI or picture commands. save picks its target by
 * the kind of the work file. mayReplaceWork asks before unsaved work is lost and may call save.
 * openAny and openRecentFile choose by the kind of the chosen path. The score supplies the work
 * file and the modified flag, and the preferences give the folder where the open dialog starts.
 */
#include "app/WorkCommands.h"

#include "app/CommandLine.h"
#include "app/FileQuestions.h"
#include "app/MidiFileCommands.h"
#include "app/PictureFileCommands.h"
#include "core/Messages.h"
#include "core/Preferences.h"
#include "pictures/RecentFiles.h"
#include "score/Score.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace lumisona::app {

WorkCommands::WorkCommands(score::Score& score, const core::Preferences& preferences, QWidget& window,
                           MidiFileCommands& midiFiles, PictureFileCommands& pictureFiles, QObject* parent)
    : QObject(parent), m_score(score), m_preferences(preferences), m_window(window), m_midiFiles(midiFiles),
      m_pictureFiles(pictureFiles)
{
}

QString WorkCommands::workFile() const { return m_score.workFile(); }

bool WorkCommands::save()
{
    // A work never saved or opened goes to saveMidi(true). A work file of any kind other than
    // MIDI, unknown ones included, is saved as a picture.
    if (m_score.workFile().isEmpty())
        return m_midiFiles.saveMidi(true);
    if (startupFileKind(m_score.workFile()) == StartupFileKind::Midi)
        return m_midiFiles.saveMidiTo(m_score.workFile());
    return m_pictureFiles.savePictureTo(m_score.workFile());
}

bool WorkCommands::mayReplaceWork()
{
    if (!m_score.modified())
        return true;
    // The question names the file without its folder, so "/música/a.mid" shows as "a.mid". A work
    // with no file shows as "Sin título".
    const QString work =
        m_score.workFile().isEmpty() ? QStringLiteral("Sin título") : QFileInfo(m_score.workFile()).fileName();
    switch (core::showMessage(QStringLiteral("Lumisona"), QStringLiteral("¿Guardar los cambios de %1?").arg(work),
                              core::MsgButtons::SaveDiscardCancel, 0, core::MsgIcon::Question)) {
    case core::MsgAnswer::Save:
        // Going on needs both a successful save and a score that is no longer modified. A save
        // that returns true but leaves changes still blocks the replacement.
        return save() && !m_score.modified();
    case core::MsgAnswer::Discard:
        return true;
    // "Cancelar", and any answer other than Save or Discard, keeps the work.
    default:
        return false;
    }
}

void WorkCommands::openAny()
{
    const QString path = QFileDialog::getOpenFileName(
        &m_window, QStringLiteral("Abrir"), m_preferences.values().midiFolder,
        QStringLiteral("Música y dibujos (*.mid *.midi *.bmp *.png *.ico *.emf *.wmf);;Midi Files (*.mid);;") +
            pictureFilter() + QStringLiteral(";;All Files (*)"));
    if (path.isEmpty())
        return;
    // Only a MIDI kind opens as MIDI. Every other path, including an unknown extension, is tried
    // as a picture.
    if (startupFileKind(path) == StartupFileKind::Midi)
        m_midiFiles.openMidiFile(path);
    else
        m_pictureFiles.openPictureFile(path, PictureFileCommands::PictureOpen::Open);
}

void WorkCommands::openRecentFile(const QString& path)
{
    if (path.isEmpty())
        return;
    // Moved or deleted since: said, and the item stays (the file may be on a drive that is
    // not there now).
    if (!QFileInfo(path).isFile()) {
        core::showMessage(QStringLiteral("Lumisona"),
                          QStringLiteral("No se encuentra el archivo %1.\nQuizás fue movido o borrado.")
                              .arg(QDir::toNativeSeparators(path)),
                          core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
        return;
    }
    // Here the choice uses pictures::opensAsMidi, not startupFileKind. A picture from this list
    // opens in the Recent mode.
    if (pictures::opensAsMidi(path)) {
        m_midiFiles.openMidiFile(path);
        return;
    }
    m_pictureFiles.openPictureFile(path, PictureFileCommands::PictureOpen::Recent);
}

} // namespace lumisona::app
