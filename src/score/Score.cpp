/*
 * Holds the score being edited: the canvas picture, the list of special events, the timing and the
 * channels, and turns edits, loads and saves of MIDI files and pictures into steps of an undo
 * history. Each canvas snapshot in m_undo is paired, under the same state number, with a StateWork
 * record in m_stateWork holding the music and the file identity as they stood at that state. Small
 * edits go through musicEdited, settle and takeSnapshot. Operations that replace the whole work
 * are bracketed by beginWholeWorkStep and endWholeWorkStep, so that undo across them also brings
 * back file names and caption. MIDI loads are read into a separate MidiWork and adopted only when
 * the reading was not cancelled; m_edits lets a save that worked from a snapshot clear the
 * modified flag only if nothing changed meanwhile.
 */
#include "score/Score.h"

#include "colour/ColourModel.h"
#include "core/ColourValue.h"
#include "core/FileWriting.h"
#include "core/Preferences.h"
#include "events/ScoreExtent.h"
#include "smf/MidiFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumisona::score {

Score::Score(core::Preferences& preferences, QObject* parent) : QObject(parent), m_preferences(preferences)
{
    // Greys decode to the anti-colour channel, wherever the preference was set from.
    auto applyAntiColour = [this] { m_colourRules.antiColourChannel = m_preferences.values().antiColourChannel; };
    // The lambda is connected and also called once right away, so the colour rules hold the stored
    // anti-colour channel before any change signal arrives.
    connect(&m_preferences, &core::Preferences::changed, this, applyAntiColour);
    applyAntiColour();
    setCaption(CaptionKind::Fresh);
}

void Score::takePreferredBackground() { m_canvas.setBackgroundColour(m_preferences.values().background); }

// Order matters: the preferred background is taken before the fill, and the undo history is reset
// with the filled picture, so that its first state is the blank canvas.
void Score::startUp()
{
    takePreferredBackground();
    m_canvas.fill(m_canvas.backgroundColour());
    m_undo.reset(m_canvas.image());
    m_stateWork.clear();
    // Every state number in the history gets a record; with no earlier record to share with, the
    // events are copied fresh.
    m_stateWork[m_undo.currentState()] = workNow(nullptr);
    m_openStep.reset();
    setModified(false);
    emit replaced();
    emit undoStateChanged();
}

// Every caption the main window shows is made here.
void Score::setCaption(CaptionKind kind, const QString& name)
{
    switch (kind) {
    case CaptionKind::Fresh:
        m_caption = QStringLiteral("Lumisona");
        break;
    case CaptionKind::MidiRead:
        // For example, name "a.mid" gives the caption "Lumisona   a.mid".
        m_caption = QStringLiteral("Lumisona   ") + name;
        break;
    case CaptionKind::MidiSaved:
        // After a MIDI save the caption names the current picture file, as it always has.
        m_caption = QStringLiteral("Lumisona") + QFileInfo(name).fileName();
        break;
    case CaptionKind::PictureOpened:
        m_caption = QStringLiteral("Lumisona  ") + name;
        break;
    }
    // Emitted for every kind, even when the text is the same as before.
    emit captionChanged(m_caption);
}

void Score::resetCaption() { setCaption(CaptionKind::Fresh); }

void Score::setModified(bool modified)
{
    // m_edits counts every call that marks a change, even when the score is already modified;
    // midiSaved and pictureSaved compare it with a snapshot's count.
    if (modified)
        ++m_edits;
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

// An empty area still marks the score modified but sends no changed signal.
void Score::edited(const QRect& area)
{
    setModified(true);
    if (!area.isEmpty())
        emit changed(area);
}

void Score::eventsEdited()
{
    setModified(true);
    emit eventsChanged();
}

namespace {

// The channels' values a step of the undo history takes back: what the files keep. Which
// device a channel plays on and whether it is switched on stay as the user set them.
bool sameMusicOfChannels(const midi::ChannelValues& a, const midi::ChannelValues& b)
{
    // Both lists are indexed up to a's size, so b must have at least as many channels.
    for (std::size_t c = 0; c < a.size(); ++c)
        if (a[c].instrument != b[c].instrument || a[c].programChannel != b[c].programChannel || a[c].pan != b[c].pan ||
            a[c].volume != b[c].volume)
            return false;
    return true;
}

// Music edits of one kind this close together are one step.
constexpr qint64 JoinEditsWithinMs = 1500;

} // namespace

// When the current events and names equal those of `like`, its shared copy is reused. Because of
// this reuse, comparing the shared pointers, as sameMusic and settle do, tells whether the events
// changed.
Score::StateWork Score::workNow(const StateWork* like) const
{
    StateWork work;
    auto events = std::make_shared<const events::SpecialEventList::Contents>(m_events.contents());
    const bool same = like && like->music.events && like->music.events->events == events->events &&
                      like->music.events->names == events->names;
    work.music.events = same ? like->music.events : std::move(events);
    work.music.timing = m_timing;
    work.music.channels = m_channels;
    work.identity = {m_midiFileName, m_pictureFileName, m_workFile, m_caption};
    return work;
}

// operator[] creates an empty record if the current state has none yet.
Score::StateWork& Score::currentStateWork() { return m_stateWork[m_undo.currentState()]; }

void Score::takeSnapshot() { pushState(std::nullopt, false); }

// Events are compared by shared pointer, which works because workNow reuses the earlier pointer
// when the contents are equal.
bool Score::sameMusic(const MusicState& a, const MusicState& b, MusicEdit what)
{
    switch (what) {
    case MusicEdit::Events:
        return a.events == b.events;
    case MusicEdit::Tempo:
        return a.timing == b.timing;
    case MusicEdit::Channels:
        return sameMusicOfChannels(a.channels, b.channels);
    }
    return true;
}

// While a whole-work step is open, nothing is pushed; the open step takes the change instead.
void Score::pushState(std::optional<MusicEdit> what, bool whole)
{
    if (!m_keepsUndo || m_openStep)
        return;
    const StateWork& here = currentStateWork();
    // Every state holds the music as it is when the state is made (so a change that came
    // without a step of its own goes with the next step); the file it is changes only with
    // a whole-work step.
    StateWork work;
    work.identity = here.identity;
    work.madeBy = what;
    StateWork now = workNow(&here);
    work.music = std::move(now.music);
    if (whole)
        work.identity = std::move(now.identity);
    // The events' size is passed to the history only when this state holds a copy not shared with
    // the previous state, so a shared copy is not counted twice.
    const bool newEvents = work.music.events && work.music.events != here.music.events;
    m_undo.takeSnapshot(m_canvas.image(),
                        newEvents ? work.music.events->events.size() * sizeof(events::SpecialEvent) : 0);
    // Records whose states the history no longer holds are dropped, keeping m_stateWork in step
    // with m_undo.
    std::erase_if(m_stateWork, [this](const auto& state) { return !m_undo.holds(state.first); });
    m_stateWork[m_undo.currentState()] = std::move(work);
    emit undoStateChanged();
}

// Records a music change, either as a new step or joined into the current one.
void Score::musicEdited(MusicEdit what)
{
    if (!m_keepsUndo || m_openStep)
        return;
    StateWork& here = currentStateWork();
    StateWork now = workNow(&here);
    if (sameMusic(now.music, here.music, what))
        return; // what the step holds already (a value put back by undo, or set again)
    // Joins only if the current step was made by the same kind of edit, there is nothing to redo,
    // the last music edit was under 1500 ms ago, and the canvas still equals the step's picture.
    // The timer restarts on every edit, so a run of tempo changes each 1200 ms apart stays one
    // step, while a gap of 1600 ms starts a new one.
    const bool join = here.madeBy == what && !m_undo.redoEnabled() && m_lastMusicEdit.isValid() &&
                      m_lastMusicEdit.elapsed() < JoinEditsWithinMs && m_undo.currentPicture() == m_canvas.image();
    m_lastMusicEdit.start();
    if (join)
        here.music = std::move(now.music);
    else
        pushState(what, false);
}

// Turns any change since the current step (picture, events, timing or the four channel values)
// into a step of its own before an operation that needs a clean starting point.
void Score::settle()
{
    if (!m_keepsUndo || m_openStep)
        return;
    const StateWork& here = currentStateWork();
    const StateWork now = workNow(&here);
    const MusicState& a = now.music;
    const MusicState& b = here.music;
    if (m_undo.currentPicture() != m_canvas.image() || a.events != b.events || !(a.timing == b.timing) ||
        !sameMusicOfChannels(a.channels, b.channels))
        takeSnapshot();
}

// Rewrites the current step's music with what is there now, without making a new step.
void Score::foldIntoCurrentStep()
{
    if (!m_keepsUndo || m_openStep)
        return;
    StateWork& here = currentStateWork();
    here.music = workNow(&here).music;
}

// settle runs first so that changes made earlier become their own step and are not swallowed by
// this one.
void Score::beginWholeWorkStep()
{
    if (!m_keepsUndo)
        return;
    settle();
    if (m_openStep)
        return; // one step at a time: the open one takes this change too
    StateWork& before = currentStateWork();
    // A copy of the record is kept so that abandonWholeWorkStep can put it back unchanged.
    m_beforeOpenStep = before;
    StateWork now = workNow(&before);
    before.music = std::move(now.music);
    before.identity = std::move(now.identity);
    // The step gets a new number; endWholeWorkStep stamps the same number as afterStep on the next
    // state, and loadSnapshot matches the two.
    before.beforeStep = ++m_wholeSteps;
    // From here, pushState, musicEdited, settle and foldIntoCurrentStep do nothing until the step
    // ends or is abandoned.
    m_openStep = m_undo.currentState();
}

void Score::endWholeWorkStep()
{
    if (!m_keepsUndo || !m_openStep)
        return;
    // Cleared before pushState, which refuses to push while a step is open.
    m_openStep.reset();
    // whole=true makes the new state take the current file identity, not the one from before the
    // step.
    pushState(std::nullopt, true);
    currentStateWork().afterStep = m_wholeSteps;
}

void Score::abandonWholeWorkStep()
{
    if (!m_openStep)
        return;
    // Puts back the record as it was before beginWholeWorkStep, beforeStep stamp included; no
    // snapshot was taken, so the history is unchanged.
    m_stateWork[*m_openStep] = m_beforeOpenStep;
    m_openStep.reset();
}

void Score::restoreChangedMusic(const MusicState& from, const MusicState& to)
{
    // Events are restored only when the target state holds a list; each kind is written and
    // announced only when it differs.
    const bool events = from.events != to.events && to.events;
    const bool timing = !(from.timing == to.timing);
    const bool channels = !sameMusicOfChannels(from.channels, to.channels);
    if (events)
        m_events.restore(*to.events);
    if (timing)
        m_timing = to.timing;
    if (channels)
        for (std::size_t c = 0; c < m_channels.size(); ++c) {
            m_channels[c].instrument = to.channels[c].instrument;
            m_channels[c].programChannel = to.channels[c].programChannel;
            m_channels[c].pan = to.channels[c].pan;
            m_channels[c].volume = to.channels[c].volume;
        }
    announceRestored(events, timing, channels);
}

// Unlike restoreChangedMusic, this replaces whole channel states, including device and on/off, and
// all file names and the caption.
void Score::restoreWork(const StateWork& to)
{
    if (to.music.events)
        m_events.restore(*to.music.events);
    m_timing = to.music.timing;
    m_channels = to.music.channels;
    m_midiFileName = to.identity.midiFileName;
    m_pictureFileName = to.identity.pictureFileName;
    m_workFile = to.identity.workFile;
    m_caption = to.identity.caption;
    announceRestored(true, true, true);
    emit captionChanged(m_caption);
}

void Score::announceRestored(bool events, bool timing, bool channels)
{
    if (events)
        emit eventsChanged();
    if (timing)
        emit timingChanged();
    if (channels)
        emit channelsLoaded();
}

// `step` points at either UndoHistory::undo or UndoHistory::redo, so one body serves both
// directions.
bool Score::loadSnapshot(bool (canvas::UndoHistory::*step)(QImage&))
{
    if (m_openStep)
        return false; // a take being recorded is undone once it ends
    const bool undoing = step == &canvas::UndoHistory::undo;
    // The state being left is read before stepping, because stepping changes currentState.
    const std::uint64_t leaving = m_undo.currentState();
    QImage picture;
    const bool loaded = (m_undo.*step)(picture);
    if (loaded) {
        m_canvas.assign(picture);
        StateWork& from = m_stateWork[leaving];
        const StateWork& to = currentStateWork();
        // Across a step that replaced the whole work, the rest of the work goes with the
        // picture; the work being left is kept for the way back.
        const bool acrossWholeStep = undoing ? from.afterStep != 0 && from.afterStep == to.beforeStep
                                             : from.beforeStep != 0 && from.beforeStep == to.afterStep;
        if (acrossWholeStep) {
            // The state being left is refreshed with the current music and identity first, so
            // stepping back returns to what was there, including changes that had no step of their
            // own.
            StateWork now = workNow(&from);
            from.music = std::move(now.music);
            from.identity = std::move(now.identity);
            restoreWork(to);
        } else {
            restoreChangedMusic(from.music, to.music);
        }
        setModified(true);
        emit replaced();
    }
    // Sent even when nothing was loaded, so the undo and redo commands can refresh.
    emit undoStateChanged();
    return loaded;
}

bool Score::undo() { return loadSnapshot(&canvas::UndoHistory::undo); }

bool Score::redo() { return loadSnapshot(&canvas::UndoHistory::redo); }

// Tempo and channels are left as they are; only the canvas width, picture, events and time
// division go back to defaults.
void Score::resetWork()
{
    m_canvas.setWidth(canvas::ScoreCanvas::DefaultWidth);
    m_canvas.fill(m_canvas.backgroundColour());
    m_events.clear();
    m_timing.timeDivision = core::ScoreTiming::DefaultTimeDivision;
    setCaption(CaptionKind::Fresh);
}

void Score::clear()
{
    // The cleared canvas is a step of its own, so that undo brings the drawing back.
    beginWholeWorkStep();
    resetWork();
    endWholeWorkStep();
    emit replaced();
    emit eventsChanged();
    emit timingChanged();
}

void Score::recolourBackground(std::uint32_t colour)
{
    // Only the 24 RGB bits are kept, and pixels are compared on those bits alone. For example,
    // with old 0x000000 and new 0x202020, each note-row pixel whose low 24 bits are zero becomes
    // the new colour, while other pixels keep theirs. Rows from NoteRows on are not touched.
    colour &= 0x00FFFFFFu;
    const std::uint32_t old = m_canvas.backgroundColour();
    if (colour == old)
        return;
    const QRgb from = core::colourvalue::toRgb(old) & 0xFFFFFF, to = core::colourvalue::toRgb(colour);
    for (int row = 0; row < canvas::ScoreCanvas::NoteRows; ++row) {
        auto* line = reinterpret_cast<QRgb*>(m_canvas.image().scanLine(row));
        for (int x = 0; x < m_canvas.width(); ++x)
            if ((line[x] & 0xFFFFFF) == from)
                line[x] = to;
    }
    m_canvas.setBackgroundColour(colour);
    // The new background is also stored as the preference, so the next startUp uses it.
    m_preferences.set(&core::SettingsValues::background, colour);
    setModified(true);
    emit replaced();
}

canvas::canvassize::Growth Score::enlarge(int columns, const std::function<bool()>& confirm)
{
    const canvas::canvassize::Growth grown = canvas::canvassize::enlarge(m_canvas, columns, confirm);
    // Replaced is sent only when the canvas actually grew, not when growth was refused or failed.
    if (grown == canvas::canvassize::Growth::Grown)
        emit replaced();
    return grown;
}

void Score::shrink()
{
    const int before = m_canvas.width();
    // The columns cut off are gone from the canvas, not from the undo ring: the picture as it
    // was and the narrower one are steps of their own, as for a clear.
    const bool cuts = before > canvas::canvassize::MinimumWidth;
    // With the canvas at or below the minimum width, no snapshots are taken.
    if (cuts)
        takeSnapshot();
    canvas::canvassize::shrink(m_canvas);
    if (m_canvas.width() != before)
        setModified(true);
    if (cuts)
        takeSnapshot();
    emit replaced();
}

canvas::canvassize::Growth Score::insertSpace(int column, int count, const std::function<bool()>& confirm)
{
    // Non-positive counts or a column outside the canvas change nothing and still report Grown.
    if (count <= 0 || column < 0 || column >= m_canvas.width())
        return canvas::canvassize::Growth::Grown;
    // Pending changes become their own step before the insertion.
    settle();
    const canvas::canvassize::Growth grown = canvas::canvassize::insertColumns(m_canvas, column, count, confirm);
    if (grown != canvas::canvassize::Growth::Grown)
        return grown;
    // Events are shifted only after the canvas really grew, so picture and events stay aligned.
    m_events.shift(column, count);
    takeSnapshot(); // the space and the events moved along are one step
    setModified(true);
    emit replaced();
    emit eventsChanged();
    return grown;
}

core::Result Score::readFile(const QString& path, QByteArray& bytes)
{
    QString reason;
    const core::WholeRead read = core::readWholeFile(path, bytes, reason);
    if (read == core::WholeRead::Read)
        return {};
    // A file that could not be opened and one that could not be read give different problem kinds
    // and messages; the path is shown with the platform's separators.
    return core::Result::failed(
        read == core::WholeRead::NotOpened ? core::ProblemKind::FileNotOpened : core::ProblemKind::FileNotRead,
        QStringLiteral("Error con el archivo"),
        (read == core::WholeRead::NotOpened ? QStringLiteral("No se pudo abrir el archivo %1.\n%2.")
                                            : QStringLiteral("No se pudo leer el archivo %1.\n%2."))
            .arg(QDir::toNativeSeparators(path), reason));
}

Score::MidiLoad Score::loadMidi(const QString& path, const smf::MidiReadHooks& hooks)
{
    QByteArray bytes;
    // A read failure returns a load with only the result set.
    if (core::Result read = readFile(path, bytes); !read) {
        MidiLoad load;
        load.result = read;
        return load;
    }
    return loadMidiBytes(bytes, path, hooks);
}

Score::MidiLoad Score::loadMidiBytes(const QByteArray& bytes, const QString& path, const smf::MidiReadHooks& hooks)
{
    MidiLoad load;
    // A file that is not MIDI changes nothing of the score.
    if (core::Result check = smf::checkMidiFile(bytes); !check) {
        load.result = check;
        return load;
    }
    const std::unique_ptr<MidiWork> work = freshMidiWork();
    readMidiInto(*work, bytes, hooks);
    // The read details are returned even when the reading was cancelled.
    load.read = work->read;
    // A reading cancelled leaves the work as it was.
    if (!work->read.cancelled)
        adoptMidiWork(*work, path);
    return load;
}

std::unique_ptr<Score::MidiWork> Score::freshMidiWork() const
{
    // The new canvas uses the current background colour, and the ignore-channels choice is read
    // from the preferences at this moment.
    auto work = std::make_unique<MidiWork>();
    work->canvas.setBackgroundColour(m_canvas.backgroundColour());
    work->canvas.fill(m_canvas.backgroundColour());
    // The media names stay, as a cleared list keeps them.
    work->events.restore({{}, m_events.contents().names});
    work->ignoreChannels11To16 = m_preferences.values().ignoreChannels11To16;
    return work;
}

void Score::readMidiInto(MidiWork& work, const QByteArray& bytes, const smf::MidiReadHooks& hooks)
{
    // The caller's hooks are wrapped: each program change and pan is noted in the work per
    // channel, then passed on if the caller set that hook. The lambdas capture by reference and
    // are used only during readMidiFile.
    smf::MidiReadHooks reading = hooks;
    reading.programChange = [&work, &hooks](int channel, int program) {
        work.instruments[std::size_t(channel)] = program;
        if (hooks.programChange)
            hooks.programChange(channel, program);
    };
    reading.pan = [&work, &hooks](int channel, int value) {
        work.pans[std::size_t(channel)] = value;
        if (hooks.pan)
            hooks.pan(channel, value);
    };
    work.read = smf::readMidiFile(bytes, work.canvas, work.events, work.ignoreChannels11To16, reading);
}

void Score::adoptMidiWork(MidiWork& work, const QString& path, const std::function<void()>& withinStep)
{
    // The load is one whole-work step, so undo restores the previous picture, music and file names
    // together.
    beginWholeWorkStep();
    m_midiFileName.clear();    // the next "Guardar MIDI" asks for a name
    m_pictureFileName.clear(); // and "Guardar Bitmap" too: the score is no picture now
    m_canvas = std::move(work.canvas);
    m_events.restore(work.events.contents());
    // Every channel takes the file's instrument, but a pan changes only where the file set one.
    for (std::size_t c = 0; c < m_channels.size(); ++c) {
        m_channels[c].instrument = work.instruments[c];
        if (work.pans[c])
            m_channels[c].pan = *work.pans[c];
    }
    m_timing.timeDivision = work.read.timeDivision;
    m_timing.tempo = std::uint32_t(work.read.tempoPosition);
    // withinStep runs inside the open step, so what it changes belongs to the same undo step.
    if (withinStep)
        withinStep();
    setCaption(CaptionKind::MidiRead, path);
    endWholeWorkStep();
    // Cleared after the step ends, so the loaded score starts unmodified.
    setModified(false);
    emit replaced();
    emit eventsChanged();
    emit timingChanged();
    emit channelsLoaded();
}

QByteArray Score::midiFileBytes(const std::function<void()>& beep, const std::function<void(int)>& progress) const
{
    return midiFileOf(snapshot(), beep, progress);
}

Score::Snapshot Score::snapshot() const
{
    // The edit counter is taken along so that midiSaved can tell whether edits came after this
    // snapshot.
    Snapshot taken{m_canvas, m_events.contents(), {}, m_edits};
    taken.midi.timeDivision = m_timing.timeDivision;
    taken.midi.tempoPosition = m_timing.tempo;
    taken.midi.colourRules = m_colourRules;
    // Only the instrument of each channel goes into the MIDI settings.
    for (std::size_t c = 0; c < m_channels.size(); ++c)
        taken.midi.instruments[c] = m_channels[c].instrument;
    return taken;
}

QByteArray Score::midiFileOf(const Snapshot& snapshot, const std::function<void()>& beep,
                             const std::function<void(int)>& progress)
{
    // A separate list is built from the snapshot, so building works without the live score.
    events::SpecialEventList events;
    events.restore(snapshot.events);
    return smf::buildMidiFile(snapshot.canvas, events, snapshot.midi, beep, progress);
}

core::Result Score::saveMidi(const QString& path, const QByteArray& bytes)
{
    if (core::Result saved = smf::saveMidiFile(path, bytes); !saved)
        return saved;
    m_midiFileName = path;
    // The caption is made from the picture file name, not from the MIDI path just saved.
    setCaption(CaptionKind::MidiSaved, m_pictureFileName);
    setModified(false);
    return {};
}

void Score::midiSaved(const QString& path, const Snapshot& saved)
{
    m_midiFileName = path;
    setCaption(CaptionKind::MidiSaved, m_pictureFileName);
    // For example, a snapshot taken at edit 10 with the score at 11 when the save ends leaves the
    // score modified.
    if (saved.edits == m_edits)
        setModified(false);
}

core::Result Score::placePicture(const QImage& picture, bool stretch)
{
    beginWholeWorkStep();
    // On failure the step is abandoned, so the history and record stay as before.
    if (!pictures::placePicture(m_canvas, picture, stretch)) {
        abandonWholeWorkStep();
        return core::Result::failed(
            core::ProblemKind::OutOfMemory, QStringLiteral("Lumisona"),
            QStringLiteral("No hay memoria para una imagen de %1 columnas.").arg(picture.width()));
    }
    endWholeWorkStep();
    emit replaced();
    return {};
}

pictures::SettingsRowRead Score::applySettingsRow(int pictureColumns)
{
    // Each channel value changes only where the row holds it.
    const pictures::SettingsRowRead row = pictures::readSettingsRow(m_canvas, pictureColumns);
    for (std::size_t c = 0; c < m_channels.size(); ++c) {
        midi::ChannelState& channel = m_channels[c];
        channel.pan = row.pan[c].value_or(channel.pan);
        channel.volume = row.volume[c].value_or(channel.volume);
        channel.device = row.device[c].value_or(channel.device);
        channel.programChannel = row.outputChannel[c].value_or(channel.programChannel);
        channel.enabled = row.enabled[c].value_or(channel.enabled);
        channel.instrument = row.program[c].value_or(channel.instrument);
    }
    if (row.antiColourChannel)
        m_preferences.set(&core::SettingsValues::antiColourChannel, *row.antiColourChannel);
    if (row.tempo) {
        m_timing.tempo = std::uint32_t(*row.tempo);
        // A row with a tempo but no time division resets the division to the default.
        m_timing.timeDivision = row.timeDivision.value_or(core::ScoreTiming::DefaultTimeDivision);
    }
    emit channelsLoaded();
    emit timingChanged();
    // The values go into the state after the opening step rather than into a step of their own.
    foldIntoCurrentStep(); // the opening's step holds what its settings row set
    return row;
}

core::Result Score::openPicture(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return core::Result::failed(
            core::ProblemKind::FileNotOpened, QStringLiteral("Lumisona"),
            QStringLiteral("No se pudo abrir el archivo %1.").arg(QDir::toNativeSeparators(path)));
    QImage picture;
    if (core::Result loaded = pictures::loadPicture(path, picture); !loaded)
        return loaded;
    // The picture is converted to 32-bit RGB before placing; caption and file name change only
    // once placing succeeded.
    if (core::Result placed = placePicture(picture.convertToFormat(QImage::Format_RGB32), false); !placed)
        return placed;
    showPictureInCaption(path);
    setPictureFileName(path);
    // A picture without the settings row leaves the settings as they are.
    if (picture.height() > canvas::ScoreCanvas::SettingsRow)
        applySettingsRow(picture.width());
    return {};
}

void Score::showPictureInCaption(const QString& path) { setCaption(CaptionKind::PictureOpened, path); }

pictures::SettingsRowValues Score::settingsRow() const
{
    pictures::SettingsRowValues row;
    row.tempo = int(m_timing.tempo);
    row.antiColourChannel = m_preferences.values().antiColourChannel;
    row.timeDivision = m_timing.timeDivision;
    for (std::size_t c = 0; c < m_channels.size(); ++c) {
        const midi::ChannelState& s = m_channels[c];
        // Negative instrument, device and output channel values are written as 0.
        row.program[c] = std::max(0, s.instrument);
        row.pan[c] = s.pan;
        row.volume[c] = s.volume;
        row.device[c] = std::max(0, s.device);
        row.outputChannel[c] = std::max(0, s.programChannel);
        row.enabled[c] = s.enabled;
    }
    return row;
}

core::Result Score::savePicture(const QString& path)
{
    // The settings are written into the canvas first, so the saved picture carries the current
    // settings; the caption is not changed.
    writeSettingsRow();
    if (core::Result saved = pictures::savePictureFile(path, m_canvas); !saved)
        return saved;
    m_pictureFileName = path;
    setModified(false);
    return {};
}

void Score::writeSettingsRow() { pictures::writeSettingsRow(m_canvas, settingsRow()); }

void Score::pictureSaved(const QString& path, const Snapshot& saved)
{
    m_pictureFileName = path;
    // The modified flag is cleared only when no edit came after the snapshot that was saved.
    if (saved.edits == m_edits)
        setModified(false);
}

int Score::lastUsedColumn() const { return events::lastUsedColumn(m_canvas, m_events, 0); }

} // namespace lumisona::score
