#pragma once

#include "canvas/CanvasSize.h"
#include "canvas/ScoreCanvas.h"
#include "canvas/UndoHistory.h"
#include "colour/ColourModel.h"
#include "core/Result.h"
#include "core/ScoreTiming.h"
#include "events/SpecialEventList.h"
#include "midi/ChannelState.h"
#include "pictures/PictureFiles.h"
#include "smf/MidiFileReader.h"
#include "smf/MidiFileWriter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace lumisona::core {
class Preferences;
} // namespace lumisona::core

namespace lumisona::score {

// The score a user works on: the canvas and its undo ring, the special events, the tempo
// and time division, the sixteen channels' values, the file it came from, whether it holds
// work that is in no file, and the window caption that says so. The windows and the
// command line load and save through it, so the two cannot disagree about what a file
// becomes; which edits leave work unsaved is decided here.
//
// Threading: user-interface thread only (recording hands its events over to this thread).
class Score : public QObject {
    Q_OBJECT
public:
    // The settings (the anti-colour channel, channels 11..16 ignored, the background) come
    // from `preferences`; a picture's settings row writes its anti-colour channel there.
    explicit Score(core::Preferences& preferences, QObject* parent = nullptr);

    canvas::ScoreCanvas& canvas() { return m_canvas; }
    const canvas::ScoreCanvas& canvas() const { return m_canvas; }
    events::SpecialEventList& events() { return m_events; }
    const events::SpecialEventList& events() const { return m_events; }
    const canvas::UndoHistory& undoHistory() const { return m_undo; }
    core::ScoreTiming& timing() { return m_timing; }
    const core::ScoreTiming& timing() const { return m_timing; }
    // How this score's colours read as notes (greys as the anti-colour channel): whatever
    // reads its canvas reads it with these.
    const colour::ColourRules& colourRules() const { return m_colourRules; }
    // The channels' values; the channel setup changes them in place.
    midi::ChannelValues& channels() { return m_channels; }
    const midi::ChannelValues& channels() const { return m_channels; }

    // The settings were read: the canvas's background is the stored colour (startUp()
    // fills the canvas with it).
    void takePreferredBackground();
    // Start-up: the canvas filled with the background, the undo ring starting from it,
    // nothing unsaved.
    void startUp();

    // --- the file and the unsaved work
    // Where "Guardar MIDI" saves without asking; empty: it asks.
    QString midiFileName() const { return m_midiFileName; }
    void forgetMidiFileName() { m_midiFileName.clear(); }
    // The picture last opened or saved: "Guardar Bitmap" saves there.
    QString pictureFileName() const { return m_pictureFileName; }
    // The main window's caption.
    QString caption() const { return m_caption; }
    // A fresh caption, "Lumisona" ("Nuevo" answered Cancel, then No).
    void resetCaption();
    // True while the score holds work that is in no file (the close question asks then).
    bool modified() const { return m_modified; }
    // Something changed what the score holds (painting, stamping, events edited, a
    // recording): the work is unsaved. `area`: the part of the canvas that changed, for
    // views that have not redrawn it themselves.
    void edited(const QRect& area = {});
    // The special events were edited (inserted, changed or deleted by hand, or recorded).
    void eventsEdited();

    // --- undo
    // Off for a score that no one edits (a conversion): no snapshots, half the memory.
    void setKeepsUndo(bool keeps) { m_keepsUndo = keeps; }
    // A step: the picture as it is now, with the special events, tempo and channels.
    void takeSnapshot();
    // What the user changed besides the picture. Each is a step that undo takes back (a
    // change like the one before it, within a moment, joins that step: a slider being
    // dragged is one step); nothing happens when the value is what the step holds already.
    enum class MusicEdit { Events, Tempo, Channels };
    void musicEdited(MusicEdit what);
    // The current state of the undo history made to hold the work as it is, before a step
    // that must not take in what came before it without a step of its own.
    void settle();
    // What changed the music just after a step (a picture's settings row after it was
    // opened) belongs to that step.
    void foldIntoCurrentStep();
    // False when there is no step to go; otherwise the canvas is the snapshot and the work
    // is unsaved. A step that changed the special events, the tempo or division or the
    // channels' instruments, programs, pans and volumes brings those back too.
    bool undo();
    bool redo();
    // An edit that replaces the whole work (opening a file, a template as the base, "Borrar
    // todo") is one undo step: undoing it brings back the whole earlier work with its picture
    // (its special events, tempo and division, channels, file names and caption), redoing it
    // the work it made. beginWholeWorkStep() goes before the change, endWholeWorkStep() after.
    // While a step is open (a take being recorded) it is the only step: strokes painted
    // meanwhile belong to it, and undo and redo wait for its end. A step whose change failed
    // is abandoned.
    void beginWholeWorkStep();
    void endWholeWorkStep();
    void abandonWholeWorkStep();

    // --- whole-score edits
    // "Borrar todo": 725 columns of the background, no special events, division 120, the
    // caption "Lumisona", as one whole-work undo step (so undo brings the work back). The
    // MIDI file name stays.
    void clear();
    // "Color de Fondo": every pixel of the old background in the note rows takes the new
    // colour (the settings row is left alone); the canvas's background is the new one.
    void recolourBackground(std::uint32_t colour);
    // Growth past the soft limit asks confirm() (see canvassize).
    canvas::canvassize::Growth enlarge(int columns, const std::function<bool()>& confirm);
    void shrink();
    // "Insertar espacio": `count` black columns at `column`; the events there move along.
    canvas::canvassize::Growth insertSpace(int column, int count, const std::function<bool()>& confirm);

    // --- files
    // A MIDI file read into a cleared score: its notes drawn, its other events kept, its
    // tempo and division, programs and pans in the channels. `hooks` see what the reading
    // does (their programChange and pan after the channel values took it). Nothing
    // unsaved afterwards; the caption names the file. A file that is not MIDI (see
    // checkMidiFile) fails and leaves the score as it was.
    struct MidiLoad {
        core::Result result;
        smf::MidiReadResult read;
    };
    MidiLoad loadMidi(const QString& path, const smf::MidiReadHooks& hooks = {});
    // The same for a file already read: `path` names it in the caption.
    MidiLoad loadMidiBytes(const QByteArray& bytes, const QString& path, const smf::MidiReadHooks& hooks = {});
    // The bytes of a file, or the problem that kept them from being read.
    static core::Result readFile(const QString& path, QByteArray& bytes);
    // The score as a Standard MIDI file.
    QByteArray midiFileBytes(const std::function<void()>& beep = {},
                             const std::function<void(int percent)>& progress = {}) const;
    // Writes those bytes (made by midiFileBytes) to `path`; the work is saved then.
    core::Result saveMidi(const QString& path, const QByteArray& bytes);

    // --- files as jobs: the slow part runs on a thread of its own, over a work apart from
    // the score, and the score takes the outcome on the window thread. Nothing the window
    // thread uses is touched meanwhile, and a job left unfinished leaves the score as it was.
    //
    // A MIDI file being read: the canvas and events it fills and what it chose for the
    // channels. freshMidiWork() makes one on the window thread (this score's background and
    // reading options), readMidiInto() fills it on any thread, adoptMidiWork() makes it the
    // work as loadMidiBytes() would.
    struct MidiWork {
        canvas::ScoreCanvas canvas;
        events::SpecialEventList events;
        std::array<int, midi::ChannelCount> instruments{};
        std::array<std::optional<int>, midi::ChannelCount> pans;
        bool ignoreChannels11To16 = false;
        smf::MidiReadResult read;
    };
    std::unique_ptr<MidiWork> freshMidiWork() const;
    static void readMidiInto(MidiWork& work, const QByteArray& bytes, const smf::MidiReadHooks& hooks = {});
    // `withinStep` runs after the channels took the file's values, inside the opening's undo
    // step (the windows send the programs and check them against their lists there).
    void adoptMidiWork(MidiWork& work, const QString& path, const std::function<void()>& withinStep = {});
    // The score as it is now, for a file written on another thread: the picture (shared
    // until either side changes it), the events and the values the MIDI file needs.
    struct Snapshot {
        canvas::ScoreCanvas canvas;
        events::SpecialEventList::Contents events;
        smf::MidiFileSettings midi;
        std::uint64_t edits = 0; // editCount() when it was taken
    };
    Snapshot snapshot() const;
    // Any thread.
    static QByteArray midiFileOf(const Snapshot& snapshot, const std::function<void()>& beep = {},
                                 const std::function<void(int percent)>& progress = {});
    // A snapshot was written to `path`: it names the work from now on; the work counts as
    // saved unless it was changed since the snapshot.
    void midiSaved(const QString& path, const Snapshot& saved);
    void pictureSaved(const QString& path, const Snapshot& saved);
    // Writes the settings row into the canvas, for a picture about to be saved.
    void writeSettingsRow();
    // Grows with every change that leaves the work unsaved.
    std::uint64_t editCount() const { return m_edits; }

    // A picture becomes the canvas: drawn at the top-left over the background, or
    // stretched over all 129 rows, as a whole-work undo step.
    core::Result placePicture(const QImage& picture, bool stretch);
    // The settings row of the canvas (a picture just placed) applied: tempo, channel
    // values and the anti-colour channel, each only when in range. What was read is
    // given back, for the windows to send.
    pictures::SettingsRowRead applySettingsRow(int pictureColumns);
    // Opens a picture as the score: the canvas becomes it, its settings row (when it has
    // one) is applied, the caption names it and "Guardar Bitmap" saves there.
    core::Result openPicture(const QString& path);
    // The settings row as this score would write it.
    pictures::SettingsRowValues settingsRow() const;
    // Writes the settings row and saves the canvas as a picture (by extension); the work
    // is saved then.
    core::Result savePicture(const QString& path);
    // The MIDI file or picture the work was last saved to or opened from: "Guardar" saves
    // there; empty before the work was saved or opened.
    QString workFile() const { return m_workFile; }
    void setWorkFile(const QString& path) { m_workFile = path; }
    // The picture the score is, opened as the score or saved: "Guardar Bitmap" saves there.
    // A picture only inserted or offered as the stamp is never remembered.
    void setPictureFileName(const QString& path) { m_pictureFileName = path; }
    void forgetPictureFileName() { m_pictureFileName.clear(); }
    // The caption names a picture being opened.
    void showPictureInCaption(const QString& path);

    // The last column holding anything; 0 for an empty score.
    int lastUsedColumn() const;

signals:
    // A part of the canvas changed.
    void changed(const QRect& area);
    // The canvas was replaced or resized: views of it redraw and resize.
    void replaced();
    // Tempo or time division were set by a file or a clear.
    void timingChanged();
    // The channel values were set by a file.
    void channelsLoaded();
    void eventsChanged();
    void modifiedChanged(bool modified);
    void captionChanged(const QString& caption);
    void undoStateChanged();

private:
    enum class CaptionKind { Fresh, MidiRead, MidiSaved, PictureOpened };
    void setCaption(CaptionKind kind, const QString& name = {});
    void setModified(bool modified);
    bool loadSnapshot(bool (canvas::UndoHistory::*step)(QImage&));
    // Empties the work (canvas, events, division, caption) without a snapshot.
    void resetWork();

    // What a state of the undo history holds besides the picture: the music, and the file
    // it is (brought back only across a whole-work step).
    struct MusicState {
        std::shared_ptr<const events::SpecialEventList::Contents> events;
        core::ScoreTiming timing;
        midi::ChannelValues channels;
    };
    struct FileIdentity {
        QString midiFileName, pictureFileName, workFile, caption;
    };
    struct StateWork {
        MusicState music;
        FileIdentity identity;
        std::uint64_t beforeStep = 0; // the whole-work step this state starts (0: none)
        std::uint64_t afterStep = 0;  // the whole-work step that made this state
        std::optional<MusicEdit> madeBy;
    };
    // A new state of the undo history (see takeSnapshot, musicEdited, endWholeWorkStep).
    void pushState(std::optional<MusicEdit> what, bool whole);
    static bool sameMusic(const MusicState& a, const MusicState& b, MusicEdit what);
    // The work as it is now; the events shared with `like` when they are the same.
    StateWork workNow(const StateWork* like) const;
    StateWork& currentStateWork();
    // Takes the music of `to` where it differs from `from`: only what the step changed.
    void restoreChangedMusic(const MusicState& from, const MusicState& to);
    // Takes the whole work of `to` (across a whole-work step).
    void restoreWork(const StateWork& to);
    // Tells the views what restoring changed.
    void announceRestored(bool events, bool timing, bool channels);

    core::Preferences& m_preferences;
    canvas::ScoreCanvas m_canvas;
    events::SpecialEventList m_events;
    canvas::UndoHistory m_undo;
    core::ScoreTiming m_timing;
    colour::ColourRules m_colourRules;
    midi::ChannelValues m_channels = midi::defaultChannelValues();
    QString m_midiFileName;
    QString m_pictureFileName;
    QString m_caption;
    QString m_workFile;
    std::map<std::uint64_t, StateWork> m_stateWork; // by the history's state numbers
    std::uint64_t m_wholeSteps = 0;
    std::optional<std::uint64_t> m_openStep; // the state where the open step began
    StateWork m_beforeOpenStep;              // what that state held, for a step abandoned
    QElapsedTimer m_lastMusicEdit;
    bool m_modified = false;
    std::uint64_t m_edits = 0;
    bool m_keepsUndo = true;
};

} // namespace lumisona::score
