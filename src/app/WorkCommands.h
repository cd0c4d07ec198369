#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace lumisona::core {
class Preferences;
} // namespace lumisona::core

namespace lumisona::score {
class Score;
} // namespace lumisona::score

namespace lumisona::app {

class MidiFileCommands;
class PictureFileCommands;

// The commands on the work as a whole, whatever its file: "Guardar" (Ctrl+S), "Abrir..."
// (Ctrl+O), a recent file, and the question before unsaved work is replaced. Each goes to
// the MIDI or picture commands by the file's kind.
class WorkCommands : public QObject {
    Q_OBJECT
public:
    WorkCommands(score::Score& score, const core::Preferences& preferences, QWidget& window,
                 MidiFileCommands& midiFiles, PictureFileCommands& pictureFiles, QObject* parent = nullptr);

    // "Guardar": the work goes where it was last saved or opened, in that file's format (a
    // MIDI file or a picture); the first time it asks as "Guardar Como MIDI". True when the
    // work was saved.
    bool save();
    // Before anything replaces the work: unsaved work is not replaced without the question
    // "¿Guardar los cambios de X?". "Guardar" saves as "Guardar" does and goes on when that
    // saved the work; "Descartar" goes on; "Cancelar" changes nothing. True: go on.
    bool mayReplaceWork();
    // "Abrir...": one dialog for MIDI files and pictures; each opens as its own command
    // opens it.
    void openAny();
    // A recent file (or one dropped on the window): MIDI by its extension, otherwise a
    // picture. One moved or deleted since is said.
    void openRecentFile(const QString& path);
    // Where "Guardar" saves; empty before the work was saved or opened.
    QString workFile() const;

private:
    score::Score& m_score;
    const core::Preferences& m_preferences;
    QWidget& m_window;
    MidiFileCommands& m_midiFiles;
    PictureFileCommands& m_pictureFiles;
};

} // namespace lumisona::app
