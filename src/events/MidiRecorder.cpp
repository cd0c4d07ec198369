#include "events/MidiRecorder.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "colour/NoteVelocity.h"
#include "core/Layout.h"
#include "core/MidiVocabulary.h"
#include "core/RestruckNote.h"
#include "core/ThreadRole.h"
#include "events/SpecialEventList.h"
#include "midi/MidiPortBank.h"

#include <algorithm>

namespace lumisona::events {

namespace {

// The special-event kind a received message is kept as, or -1 when it is not kept.
int recordedKind(std::uint32_t message)
{
    switch (midi::kindOf(message)) {
    case midi::PolyAfterTouch:
        return eventkind::PolyAfterTouch;
    case midi::ControlChange:
        // All Notes Off (controller 123, value 0) belongs to the keyboard, not to the score.
        return (message >> 8 & 0xFFFF) == midi::cc::AllNotesOff ? -1 : eventkind::Controller;
    case midi::ProgramChange:
        return eventkind::ProgramChange;
    case midi::ChannelAfterTouch:
        return eventkind::ChannelAfterTouch;
    case midi::PitchWheel:
        return eventkind::PitchWheel;
    default:
        return -1;
    }
}

} // namespace

MidiRecorder::MidiRecorder(canvas::ScoreCanvas& canvas, midi::MidiPortBank& ports, SpecialEventList& events,
                           QObject* parent)
    : QObject(parent), m_canvas(canvas), m_ports(ports), m_events(events),
      m_echoRelay([this](std::span<const std::uint8_t> message) { echo(message); })
{
    for (auto& device : m_channelDevice)
        device.store(-1, std::memory_order_relaxed);
}

void MidiRecorder::setEcho(bool on)
{
    // The echo's thread is there before any input hands it something.
    if (on)
        m_echoRelay.start();
    m_echo.store(on, std::memory_order_release);
}

void MidiRecorder::setChannelDevice(int channel, int device)
{
    if (channel >= 0 && channel < Channels)
        m_channelDevice[std::size_t(channel)].store(device, std::memory_order_relaxed);
}

void MidiRecorder::receive(int device, std::uint32_t timestamp, std::uint32_t message) noexcept
{
    LUMISONA_EXPECT_THREAD(core::onThreadOf(core::ThreadRole::MidiInput));
    const std::uint8_t status = message & 0xFF;
    if (status < 0x80)
        return; // not a message a port hands over
    if (!m_useInputChannel.load(std::memory_order_relaxed) && status < 0xF0)
        message = (message & ~0x0Fu) | std::uint32_t(m_channel.load(std::memory_order_relaxed));
    if (m_recording.load(std::memory_order_relaxed))
        m_queue.push(device, {message, timestamp});
    if (!m_echo.load(std::memory_order_acquire))
        return;
    const std::array<std::uint8_t, 3> bytes{std::uint8_t(message & 0xFF), midi::firstData(message),
                                            midi::secondData(message)};
    m_echoRelay.push(device, bytes);
}

void MidiRecorder::receiveLong(int device, std::span<const std::uint8_t> bytes) noexcept
{
    LUMISONA_EXPECT_THREAD(core::onThreadOf(core::ThreadRole::MidiInput));
    if (m_echo.load(std::memory_order_acquire))
        m_echoRelay.push(device, bytes);
}

void MidiRecorder::echo(std::span<const std::uint8_t> message)
{
    LUMISONA_EXPECT_THREAD(core::onThreadOf(core::ThreadRole::Echo));
    if (message.empty())
        return;
    if (message.front() == midi::SystemExclusive) {
        toEveryChannelDevice([message](midi::MidiPort& port) { port.passOnLong(message); });
        return;
    }
    if (message.size() != 3)
        return; // a short message is handed over as its three bytes
    const std::uint32_t word = midi::word(message[0], message[1], message[2]);
    if (midi::isChannelMessage(word)) {
        const int out = m_channelDevice[std::size_t(midi::channelOf(word))].load(std::memory_order_relaxed);
        if (midi::MidiPortBank::inRange(out))
            m_ports.port(out).sendShortWord(std::int32_t(word));
        return;
    }
    // A system message (clock, active sensing, song position...) belongs to no channel: as
    // through a MIDI thru, it goes unchanged to every device the channels use, once each.
    toEveryChannelDevice([word](midi::MidiPort& port) { port.sendShortWord(std::int32_t(word)); });
}

template <typename Send>
void MidiRecorder::toEveryChannelDevice(Send&& send)
{
    unsigned sent = 0;
    for (const auto& channelDevice : m_channelDevice) {
        const int out = channelDevice.load(std::memory_order_relaxed);
        if (!midi::MidiPortBank::inRange(out) || (sent & (1u << out)))
            continue;
        sent |= 1u << out;
        send(m_ports.port(out));
    }
}

void MidiRecorder::inputClosed(int device) noexcept
{
    if (device >= 0 && device < InputQueue::Devices)
        m_closedInputs.fetch_or(1u << unsigned(device), std::memory_order_relaxed);
}

void MidiRecorder::start(int offset)
{
    LUMISONA_EXPECT_THREAD(core::onWindowThread());
    m_offset = offset;
    m_held = {};
    m_closedInputs.store(0, std::memory_order_relaxed);
    m_queue.drain([](const InputQueue::Message&) {}); // nothing from before
    m_recording.store(true, std::memory_order_relaxed);
}

void MidiRecorder::stop()
{
    LUMISONA_EXPECT_THREAD(core::onWindowThread());
    m_recording.store(false, std::memory_order_relaxed);
    m_held = {};
}

int MidiRecorder::column(std::uint32_t timestamp, const Timing& timing) const
{
    if (timing.tempo == 0)
        return m_offset;
    const double columns =
        double(timing.timeDivision) * timestamp / (double(timing.tempo) * core::layout::TicksPerColumn) * 1000.0;
    return int(columns) + m_offset;
}

QRect MidiRecorder::step(int displayedColumn, const Timing& timing)
{
    LUMISONA_EXPECT_THREAD(core::onWindowThread());
    QRect changed;
    bool stored = false;
    m_queue.drain([&](const InputQueue::Message& m) { take(m, timing, changed, stored); });
    const unsigned closed = m_closedInputs.exchange(0, std::memory_order_relaxed);
    if (m_recording.load(std::memory_order_relaxed)) {
        for (int row = 0; row < Rows; ++row) {
            Held& h = m_held[std::size_t(row)];
            if (!midi::isNoteOn(h.status))
                continue;
            // A device that went away sends no note-off: its notes end where it was told gone.
            if (h.device >= 0 && (closed & (1u << unsigned(h.device)))) {
                endNote(row, displayedColumn, changed);
                continue;
            }
            drawLine(row, h.lineStart, displayedColumn, changed);
            h.lineStart = std::max(h.lineStart, displayedColumn);
        }
    }
    if (stored)
        emit eventsStored();
    return changed;
}

void MidiRecorder::take(const InputQueue::Message& m, const Timing& timing, QRect& changed, bool& stored)
{
    if (!m_recording.load(std::memory_order_relaxed))
        return;
    const std::uint8_t status = m.message & 0xFF;
    const int x = column(m.timestamp, timing);
    if (midi::kindOf(status) == midi::NoteOff || midi::kindOf(status) == midi::NoteOn) {
        const int row = 127 - midi::firstData(m.message);
        const int velocity = midi::secondData(m.message);
        Held& h = m_held[std::size_t(row)];
        // The note that was held ends where this message arrived.
        if (midi::isNoteOn(h.status))
            endNote(row, x, changed);
        // A note-on of velocity 0 is a note-off: it ends the line instead of drawing silence
        // over the row.
        if (!midi::isNoteOn(status) || velocity == 0) {
            h.status = std::uint8_t(0x80 | (status & 0x0F));
            return;
        }
        int start = x;
        if (h.endedEnd >= 0) {
            // Struck again where the last note ended: one silent column keeps them two notes.
            const core::RestruckNote apart = core::separateRestruckNote(h.endedStart, h.endedEnd, x);
            for (int column = std::max(0, apart.previousEnd); column < std::min(h.endedEnd, m_canvas.width());
                 ++column) {
                if (m_canvas.GetPixel(column, row) != h.endedColour)
                    continue; // another channel's note on this row stays
                m_canvas.SetPixel(column, row, m_canvas.backgroundColour());
                changed |= QRect(column, row, 1, 1);
            }
            h.endedEnd = apart.previousEnd;
            start = apart.nextStart;
        }
        h.status = status;
        h.noteStart = h.lineStart = start;
        h.velocity = velocity;
        h.device = m.device;
        return;
    }
    const int kind = recordedKind(m.message);
    if (kind < 0)
        return;
    const SpecialEventList::InsertOutcome outcome =
        m_events.insert(std::uint8_t(kind), m.message, std::max(0, x), QString(), false);
    if (!outcome.refusal.isEmpty())
        emit refused(outcome.refusal);
    stored = stored || outcome.result == SpecialEventList::InsertResult::Inserted ||
             outcome.result == SpecialEventList::InsertResult::Replaced;
}

std::uint32_t MidiRecorder::noteColour(const Held& h) const
{
    // The luminance of the painted note the MIDI writer writes with the received velocity, so
    // that a played velocity is saved as it was played.
    return colour::HlsToColour(2 * colour::paintedVelocityFor(h.velocity), std::uint8_t((h.status & 0x0F) + 1),
                               std::uint8_t(std::clamp(m_saturation, 0, 255)));
}

void MidiRecorder::endNote(int row, int column, QRect& changed)
{
    Held& h = m_held[std::size_t(row)];
    // Never short of what was already drawn while it was held.
    const int end = std::max({column, h.noteStart + 1, h.lineStart});
    drawLine(row, h.lineStart, end, changed);
    h.endedColour = noteColour(h);
    h.status = std::uint8_t(0x80 | (h.status & 0x0F));
    h.endedStart = h.noteStart;
    h.endedEnd = end;
}

void MidiRecorder::drawLine(int row, int from, int to, QRect& changed)
{
    from = std::max(from, 0);
    to = std::min(to, m_canvas.width());
    if (to <= from)
        return;
    const std::uint32_t colour = noteColour(m_held[std::size_t(row)]);
    for (int x = from; x < to; ++x)
        m_canvas.SetPixel(x, row, colour);
    changed |= QRect(from, row, to - from, 1);
}

QRect MidiRecorder::wrap(int loopEnd, const Timing& timing)
{
    LUMISONA_EXPECT_THREAD(core::onWindowThread());
    const QRect changed = step(loopEnd + 1, timing);
    m_offset -= loopEnd;
    for (Held& h : m_held) {
        h.noteStart = h.lineStart = 0;
        h.endedEnd = -1; // what ended before the loop's end is not beside what comes now
    }
    return changed;
}

void MidiRecorder::shift(int columns)
{
    LUMISONA_EXPECT_THREAD(core::onWindowThread());
    m_offset += columns;
    for (Held& h : m_held) {
        h.noteStart += columns;
        h.lineStart += columns;
        h.endedEnd = -1; // the pointer moved: the notes that come are not beside those that ended
    }
}

} // namespace lumisona::events
