#include "playback/Player.h"

#include "canvas/ScoreCanvas.h"
#include "events/ScoreExtent.h"
#include "events/SpecialEventList.h"
#include "midi/ChannelSetup.h"
#include "midi/MidiPortBank.h"
#include "midi/system/MidiSystem.h"

#include <QThread>

#include <algorithm>

namespace lumisona::playback {

namespace {

constexpr int Devices = midi::MidiPortBank::Count;
// Special events are searched no further than this index.
constexpr int EventSearchLimit = 65535;
// How long before its column a sound event's file is opened.
constexpr std::int64_t SoundLeadMicros = 2'000'000;
// Recording at the end of the canvas grows it by this much.
constexpr int RecordingGrowth = 200;
// Room a buffer keeps for the event that ends the batch.
constexpr int EndOfBatchRoom = 1;
const QByteArray GeneralMidiSystemOn = QByteArray::fromHex("F07E7F0901F7");

} // namespace

// The renderer's events go to the streams under the delta rule.
class Player::StreamOutput final : public ColumnOutput {
public:
    explicit StreamOutput(Player& player) : m_player(player) {}
    void emitEvent(int device, std::uint32_t word) override
    {
        m_player.queueAt(device, m_player.m_currentColumn, word);
    }

private:
    Player& m_player;
};

Player::Player(canvas::ScoreCanvas& canvas, midi::MidiPortBank& ports, midi::ChannelSetup& channels,
               events::SpecialEventList& events, core::ScoreTiming& timing, QObject* parent)
    : QObject(parent), m_canvas(canvas), m_ports(ports), m_channels(channels), m_events(events), m_timing(timing)
{
    m_positionTimer.setInterval(PositionIntervalMs);
    connect(&m_positionTimer, &QTimer::timeout, this, &Player::positionStep);
    for (int d = 0; d < Devices; ++d) {
        midi::MidiPort& port = m_ports.port(d);
        connect(&port, &midi::MidiPort::bufferDone, this, &Player::feed);
        connect(&port, &midi::MidiPort::flaggedEventReached, this, &Player::mediaEventReached);
    }
    connect(&m_channels, &midi::ChannelSetup::channelChanged, this, &Player::routeChannels);
    connect(&m_channels, &midi::ChannelSetup::devicesChanged, this, &Player::routeChannels);
    m_renderer.resetRows(m_canvas.backgroundColour());
    routeChannels();
}

Player::~Player() = default;

// Which device each channel's notes go to: only devices in use take events.
void Player::routeChannels()
{
    for (int c = 0; c < midi::ChannelSetup::Channels; ++c) {
        const midi::ChannelState& s = m_channels.channel(c);
        m_renderer.setRoute(c, ChannelRoute{m_ports.outputSelected(s.device) ? s.device : -1, s.enabled});
    }
}

void Player::setPolyphonyLimit(int limit) { m_renderer.setPolyphonyLimit(limit); }

void Player::setRowColours(std::uint32_t colourValue) { m_renderer.resetRows(colourValue); }

void Player::setAutoStop(bool on)
{
    m_autoStop = on;
    if (!on)
        m_lastUsedColumn = m_canvas.width();
}

void Player::computeLastUsedColumn()
{
    // An empty score ends at once: nothing of an earlier score is kept.
    m_lastUsedColumn = events::lastUsedColumn(m_canvas, m_events, 0);
}

int Player::firstEventFrom(int column) const
{
    const int count = m_events.count();
    int i = 0;
    while (i < count && i < EventSearchLimit && m_events.at(i).column < column)
        ++i;
    return i;
}

Player::StartResult Player::play(bool sendPrograms)
{
    if (m_playing) {
        stop();
        return StartResult::Started;
    }
    m_feeding = true;
    if (sendPrograms) {
        for (int c = 0; c < midi::ChannelSetup::Channels; ++c) {
            m_channels.sendProgram(c);
            QThread::msleep(10); // some synthesizers need a moment for each program change
        }
    }
    m_playing = true;
    routeChannels();
    m_startColumn = m_currentColumn;
    m_lastPlayedColumn = m_displayedColumn;
    m_channels.sendPans();
    if (m_autoStop)
        computeLastUsedColumn();
    for (int d = 0; d < Devices; ++d) {
        if (!m_ports.outputSelected(d))
            continue;
        m_ports.port(d).setTimeDivision(m_timing.timeDivision);
        m_ports.port(d).setTempo(m_timing.tempo);
    }
    if (!m_ports.anyOutputSelected()) {
        m_playing = false;
        m_feeding = false;
        m_recording = false;
        return StartResult::NoOutputDevice;
    }
    emit playingChanged(true);
    m_positionTimer.start();
    startStreams();
    return StartResult::Started;
}

// Every selected stream starts from the current column with its buffers primed.
void Player::startStreams()
{
    m_renderer.resetRows(m_canvas.backgroundColour());
    m_feedCursor = m_aheadCursor = firstEventFrom(m_currentColumn);
    m_eventsRevision = m_events.revision();
    m_announcedThrough = m_currentColumn - 1;
    m_mediaQueued.clear();
    announceSoundsAhead();
    for (auto& pending : m_pending)
        pending.clear();
    m_referenceColumn.fill(m_currentColumn);
    m_priming = true;
    if (m_ports.outputSelected(m_ports.referenceDevice()))
        for (int i = 0; i < midi::MidiPort::BufferCount; ++i)
            feed();
    m_priming = false;
    for (int d = 0; d < Devices; ++d)
        if (m_ports.outputSelected(d))
            m_ports.port(d).restart();
}

// What the streams hold is dropped and the devices fall silent.
void Player::silenceStreams()
{
    for (int d = 0; d < Devices; ++d)
        if (m_ports.outputSelected(d))
            m_ports.port(d).stop();
    for (int d = 0; d < Devices; ++d)
        if (m_ports.outputSelected(d))
            m_ports.port(d).reset();
    for (auto& pending : m_pending)
        pending.clear();
    m_mediaQueued.clear();
}

// The first column that does not sound: play wraps (loop) or ends there. The last column
// of the canvas never sounds; with the automatic stop play goes two columns past the last
// used one, so its notes end.
int Player::endColumn() const
{
    const int canvasEnd = m_canvas.width() - 1;
    return m_autoStop ? std::min(m_lastUsedColumn + 3, canvasEnd) : canvasEnd;
}

bool Player::allSelectedCanQueue() const
{
    for (int d = 0; d < Devices; ++d)
        if (m_ports.outputSelected(d) && !m_ports.port(d).canQueue())
            return false;
    return true;
}

// A buffer past its high-water mark, or one that could not take a whole column, ends the
// batch.
bool Player::anySelectedFull() const
{
    for (int d = 0; d < Devices; ++d)
        if (m_ports.outputSelected(d) && (m_ports.port(d).full() || !m_pending[std::size_t(d)].empty()))
            return true;
    return false;
}

// An event of `column` for a device's stream. A full fill buffer keeps its last place
// for the end of the batch; what does not fit waits, in order, for the next buffer.
void Player::queueAt(int device, int column, std::uint32_t word)
{
    if (!m_ports.outputSelected(device))
        return;
    auto& pending = m_pending[std::size_t(device)];
    midi::MidiPort& port = m_ports.port(device);
    int& reference = m_referenceColumn[std::size_t(device)];
    if (pending.empty() && port.count(port.fillIndex()) < midi::MidiPort::BufferEvents - EndOfBatchRoom &&
        port.queueEvent((column - reference) * TicksPerColumn, std::int32_t(word))) {
        reference = column;
        return;
    }
    pending.push_back({column, word});
}

// The events a full buffer left over go first into the new one; false when they still do
// not all fit.
bool Player::flushPending(int device)
{
    auto& pending = m_pending[std::size_t(device)];
    midi::MidiPort& port = m_ports.port(device);
    int& reference = m_referenceColumn[std::size_t(device)];
    std::size_t sent = 0;
    while (sent < pending.size() && port.count(port.fillIndex()) < midi::MidiPort::BufferEvents - EndOfBatchRoom &&
           port.queueEvent((pending[sent].column - reference) * TicksPerColumn, std::int32_t(pending[sent].word))) {
        reference = pending[sent].column;
        ++sent;
    }
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(sent));
    return pending.empty();
}

// The cursors walk the list by index. When the list changed since they were placed (a
// controller recorded behind the column being fed, an event deleted or edited in the list
// window) the indices moved: the cursors are placed again by column, as at the start of play.
void Player::followEventChanges()
{
    const std::uint64_t revision = m_events.revision();
    if (revision == m_eventsRevision)
        return;
    m_eventsRevision = revision;
    m_feedCursor = firstEventFrom(m_currentColumn);
    m_aheadCursor = firstEventFrom(m_announcedThrough + 1);
}

// Special events of the current column follow its notes, each on its channel's device.
void Player::queueSpecialEvents()
{
    followEventChanges();
    if (m_feedCursor < m_events.count() && m_events.at(m_feedCursor).column < m_currentColumn)
        ++m_feedCursor;
    while (m_feedCursor < m_events.count()) {
        const events::SpecialEvent e = m_events.at(m_feedCursor);
        if (e.column != m_currentColumn)
            break;
        const int device = m_channels.channel(e.channel & 0x0F).device;
        if ((e.kindNumber() == events::eventkind::Audio || e.kindNumber() == events::eventkind::Video) &&
            m_ports.outputSelected(device))
            m_mediaQueued.push_back(
                {e.kindNumber() == events::eventkind::Video, m_events.mediaName(e.mediaIndex()).left(255)});
        queueAt(device, m_currentColumn, e.event);
        ++m_feedCursor;
    }
}

// The batch ends on every selected device at once, so all buffers cover the same columns.
// A device with events still waiting ends it where its last event stands.
void Player::endBatch()
{
    for (int d = 0; d < Devices; ++d) {
        if (!m_ports.outputSelected(d))
            continue;
        midi::MidiPort& port = m_ports.port(d);
        int& reference = m_referenceColumn[std::size_t(d)];
        const bool waiting = !m_pending[std::size_t(d)].empty();
        const int column = waiting ? reference : m_currentColumn;
        port.queueEvent((column - reference) * TicksPerColumn, std::int32_t(midi::midievent::TypeNop << 24));
        reference = column;
        port.switchToNextBuffer();
    }
    for (int d = 0; d < Devices; ++d)
        if (m_ports.outputSelected(d) && m_ports.port(d).canSend())
            m_ports.port(d).sendBuffer();
}

void Player::feed()
{
    if (!m_feeding)
        return;
    StreamOutput output(*this);
    m_renderer.forgetBlock(); // the canvas may have been painted since the last pass
    m_renderer.setColourRules(colour::rulesOr(m_colourRules));
    bool ready = allSelectedCanQueue();
    while (ready) {
        bool anyFull = false;
        for (int d = 0; d < Devices; ++d)
            if (m_ports.outputSelected(d) && !flushPending(d))
                anyFull = true;
        while (m_currentColumn < endColumn() && !anyFull) {
            m_renderer.render(m_canvas, m_currentColumn, output);
            queueSpecialEvents();
            ++m_currentColumn;
            anyFull = anySelectedFull();
            if (m_currentColumn % ColumnsPerPositionStep == 0 && !m_priming) {
                positionStep();
                emit repaintRequested();
                m_renderer.forgetBlock();
                if (!m_feeding)
                    return; // the step ended play
            }
        }
        endBatch();
        const bool pendingLeft =
            std::any_of(m_pending.begin(), m_pending.end(), [](const auto& p) { return !p.empty(); });
        if (!pendingLeft && m_currentColumn >= endColumn()) {
            if (m_loop) {
                m_referenceColumn.fill(0);
                m_currentColumn = 0;
            } else {
                m_feeding = false;
            }
        }
        ready = m_feeding && allSelectedCanQueue();
    }
}

int Player::playedColumn()
{
    const int reference = m_ports.referenceDevice();
    midi::MidiPort& port = m_ports.port(reference);
    if (!port.outputOpen())
        return m_lastPlayedColumn;
    std::int64_t ticks = port.position();
    // What the stream has reached is heard a little later.
    if (const std::int64_t latency = port.outputLatencyMicros(); latency > 0 && m_timing.tempo > 0)
        ticks -= latency * std::int64_t(m_timing.timeDivision) / std::int64_t(m_timing.tempo);
    return int(std::max<std::int64_t>(0, ticks) / TicksPerColumn) + m_startColumn;
}

void Player::positionStep()
{
    if (!m_playing || m_askingToGrow)
        return;
    const int played = playedColumn();
    const int delta = played - m_lastPlayedColumn;
    m_displayedColumn += delta;
    if (m_presenting && delta > 0)
        emit columnsPlayed(m_displayedColumn, delta);
    const bool atCanvasEnd = m_canvas.width() - 2 < m_displayedColumn;
    if (const int end = endColumn(); m_loop && m_displayedColumn >= end) {
        m_displayedColumn = 1;
        m_aheadCursor = 0;
        m_announcedThrough = -1;
        emit wrapped(end);
    } else if (m_recording) {
        if (atCanvasEnd && !growForRecording())
            return;
    } else if (m_displayedColumn >= endColumn()) {
        stop();
        return;
    }
    emit displayedColumnChanged(m_displayedColumn);
    m_lastPlayedColumn = played;
    announceSoundsAhead();
}

// The sound events up to SoundLeadMicros past the displayed column, each told once.
void Player::announceSoundsAhead()
{
    const std::int64_t columnMicros =
        std::int64_t(m_timing.tempo) * TicksPerColumn / std::max<std::int64_t>(1, m_timing.timeDivision);
    const int lead = int(std::clamp<std::int64_t>(SoundLeadMicros / std::max<std::int64_t>(1, columnMicros), 1,
                                                  std::int64_t(m_canvas.width())));
    const int until = m_displayedColumn + lead;
    followEventChanges();
    m_announcedThrough = std::max(m_announcedThrough, until);
    const int count = m_events.count();
    for (; m_aheadCursor < count && m_aheadCursor < EventSearchLimit; ++m_aheadCursor) {
        const events::SpecialEvent e = m_events.at(m_aheadCursor);
        if (e.column > until)
            break;
        if (e.kindNumber() == events::eventkind::Audio && e.column >= m_displayedColumn &&
            m_ports.outputSelected(m_channels.channel(e.channel & 0x0F).device))
            emit soundAhead(m_events.mediaName(e.mediaIndex()).left(255));
    }
}

// Recording reached the canvas end: the window grows the canvas, perhaps after asking.
// While the question is open no step runs, so it is asked once; a refusal ends play there.
bool Player::growForRecording()
{
    const int before = m_canvas.width();
    m_askingToGrow = true;
    emit growthRequested(RecordingGrowth);
    m_askingToGrow = false;
    if (!m_playing)
        return false;
    if (m_canvas.width() > before)
        return true;
    stop();
    return false;
}

void Player::movePointer(int column)
{
    if (m_playing) {
        if (column != m_displayedColumn) // the column being heard: nothing moves
            continueFrom(column);
        return;
    }
    m_currentColumn = column;
    m_displayedColumn = column;
    m_startColumn = column;
}

// The sound goes on from `column` at once, as if play had started there: the streams drop
// what they hold, the notes sounding end, and they start again primed from the column.
void Player::continueFrom(int column)
{
    const int from = m_displayedColumn;
    silenceStreams();
    m_ports.allNotesOff();
    m_heldByMedia = false;
    m_currentColumn = m_startColumn = m_displayedColumn = m_lastPlayedColumn = column;
    m_feeding = true;
    startStreams();
    emit jumped(column - from);
}

void Player::stop()
{
    const bool wasPlaying = m_playing;
    if (wasPlaying) {
        m_playing = false;
        m_feeding = false;
        m_recording = false;
        m_heldByMedia = false;
        m_positionTimer.stop();
        m_startColumn = m_displayedColumn;
        m_presenting = false;
        m_ports.stopSelectedInputs();
        silenceStreams();
        if (m_echo)
            for (int d = 0; d < Devices; ++d)
                if (m_ports.inputSelected(d))
                    m_ports.port(d).startInput();
    }
    m_currentColumn = m_startColumn;
    m_displayedColumn = m_startColumn;
    m_presenting = false;
    m_ports.allNotesOff();
    if (wasPlaying)
        emit playingChanged(false);
    emit stopped(wasPlaying);
}

void Player::rewind()
{
    if (m_playing)
        stop();
    movePointer(0);
}

QString Player::tempoText(int microsPerQuarter, std::uint32_t timeDivision)
{
    const qint64 divisor = qint64(std::max(microsPerQuarter, 1)) * std::max<std::uint32_t>(timeDivision, 1);
    return QStringLiteral("Velocidad :%1 bpm").arg(60000000 / divisor);
}

void Player::setTempo(int microsPerQuarter)
{
    if (m_timing.timeDivision == 0)
        m_timing.timeDivision = DefaultTimeDivision;
    m_ports.sendTempo(std::uint32_t(microsPerQuarter), m_timing.timeDivision, m_playing);
    m_timing.tempo = std::uint32_t(microsPerQuarter);
}

void Player::setVolume(int position)
{
    const auto level = std::uint32_t(std::clamp(position, 0, 255));
    m_ports.port(m_ports.referenceDevice()).setVolume(level | (level << 16));
}

void Player::resetDevices()
{
    m_ports.allNotesOff();
    if (!m_playing)
        for (int d = 0; d < Devices; ++d)
            if (m_ports.outputSelected(d))
                m_ports.port(d).sendLong(GeneralMidiSystemOn);
    for (int c = 0; c < midi::ChannelSetup::Channels; ++c) {
        m_channels.setPan(c, 64);
        m_channels.setVolume(c, 100);
    }
    m_channels.sendPans();
    m_channels.sendVolumes();
    for (int c = 0; c < midi::ChannelSetup::Channels; ++c)
        m_channels.sendProgram(c);
    m_timing.timeDivision = DefaultTimeDivision;
    m_channels.sendPans();
}

// A sound or video special event was played by a stream: its file is played now. The
// event is the first of those handed to a stream; one on a device not in use never was.
void Player::mediaEventReached()
{
    if (!m_playing || m_mediaQueued.empty())
        return;
    const QueuedMedia media = m_mediaQueued.front();
    m_mediaQueued.pop_front();
    if (!media.video) {
        emit soundRequested(media.path);
        return;
    }
    m_heldByMedia = true;
    for (int d = 0; d < Devices; ++d)
        if (m_ports.outputSelected(d))
            m_ports.port(d).pause();
    emit videoRequested(media.path);
}

// The streams go on from where they were paused; their rings are left as they are, so no
// buffer is lost or played twice.
void Player::resumeAfterMedia()
{
    if (!m_heldByMedia)
        return;
    m_heldByMedia = false;
    for (int d = 0; d < Devices; ++d)
        if (m_ports.outputSelected(d))
            if (midi::MidiOutputStream* stream = m_ports.port(d).outputStream())
                stream->restart();
}

} // namespace lumisona::playback
