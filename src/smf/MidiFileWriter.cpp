#include "smf/MidiFileWriter.h"
#include "colour/NoteVelocity.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "core/ColourValue.h"
#include "core/FileWriting.h"
#include "core/Layout.h"
#include "core/MidiVocabulary.h"
#include "events/ScoreExtent.h"
#include "events/SpecialEventList.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <initializer_list>

namespace lumisona::smf {

namespace {

constexpr int TicksPerColumnTimesDivision = core::layout::TicksPerColumn;
constexpr int ColumnsAfterLastUsed = 10;
constexpr int ProgressEveryColumns = 128;
constexpr int ChangeBlock = 128;
constexpr std::uint8_t MetaEvent = 0xFF;
constexpr std::uint8_t MetaMediaEvent = 0x70;
constexpr std::uint8_t MetaMediaName = 0x71;
constexpr std::uint8_t MetaTempo = 0x51;

void appendVariableLength(QByteArray& out, std::uint32_t value)
{
    char bytes[4];
    int n = 0;
    bytes[n++] = char(value & 0x7F);
    while ((value >>= 7) != 0 && n < 4)
        bytes[n++] = char(0x80 | (value & 0x7F));
    while (n > 0)
        out.append(bytes[--n]);
}

void appendBigEndian(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// The track events, with the delta rule: an event in column c is at tick 720 c / D rounded to
// the nearest (halves up), and a delta is the difference of two such ticks. Rounding each
// event's own time, not each delta, keeps every event within half a tick of its column however
// long the score: where D does not divide 720, dropping each delta's remainder made a file
// shorter at every save. The reader takes such a tick back to the same column.
class Track {
public:
    explicit Track(std::uint32_t division) : m_division(division == 0 ? 1 : division) {}
    QByteArray& bytes() { return m_bytes; }
    void deltaTo(int column)
    {
        appendVariableLength(m_bytes, std::uint32_t(tickOf(column) - tickOf(m_lastColumn)));
        m_lastColumn = column;
    }
    void zeroDelta() { m_bytes.append('\0'); }
    void add(std::initializer_list<std::uint8_t> data)
    {
        for (std::uint8_t b : data)
            m_bytes.append(char(b));
    }

private:
    std::int64_t tickOf(int column) const
    {
        return (std::int64_t(column) * TicksPerColumnTimesDivision + m_division / 2) / m_division;
    }

    QByteArray m_bytes;
    std::uint32_t m_division;
    int m_lastColumn = 0;
};

QByteArray bytesOf(std::initializer_list<char> bytes) { return QByteArray(bytes.begin(), qsizetype(bytes.size())); }

// The bytes of a special event in the track (none for an event that holds nothing to write).
QByteArray specialEventBytes(const events::SpecialEvent& e)
{
    const auto status = char(e.event & 0xFF);
    const auto first = char(midi::firstData(e.event));
    const auto second = char(midi::secondData(e.event));
    const std::uint8_t kind = e.kindNumber();
    if (events::eventkind::isMedia(kind))
        return bytesOf({char(MetaEvent), char(MetaMediaEvent), 2, char(e.mediaIndex() & 0x7F), char(kind)});
    if (kind > events::eventkind::PitchWheel)
        return {};
    // The message goes as its status byte says, whatever the kind claims: a status with the
    // wrong number of data bytes would wreck the rest of the track. An event word that holds
    // no channel message has nothing to write.
    switch (midi::kindOf(e.event)) {
    case midi::NoteOff:
    case midi::NoteOn:
    case midi::PolyAfterTouch:
    case midi::ControlChange:
    case midi::PitchWheel:
        return bytesOf({status, first, second});
    case midi::ProgramChange:
    case midi::ChannelAfterTouch:
        return bytesOf({status, first});
    default:
        return {};
    }
}

} // namespace

QByteArray buildMidiFile(const canvas::ScoreCanvas& canvas, const events::SpecialEventList& events,
                         const MidiFileSettings& settings, const std::function<void()>& beep,
                         const std::function<void(int percent)>& progress)
{
    Track track(settings.timeDivision);
    for (int i = 0; i < events::SpecialEventList::MediaNames; ++i) {
        const QByteArray name = QFile::encodeName(events.mediaName(i));
        if (name.isEmpty())
            break;
        track.add({0, MetaEvent, MetaMediaName});
        appendVariableLength(track.bytes(), std::uint32_t(name.size()));
        track.bytes().append(name);
    }
    track.add({0, MetaEvent, MetaTempo, 3});
    appendBigEndian(track.bytes(), settings.tempoPosition * settings.timeDivision, 3);
    for (int c = 0; c < 16; ++c) {
        const int instrument = settings.instruments[std::size_t(c)];
        track.add({0, midi::status(midi::ProgramChange, c),
                   std::uint8_t(instrument >= 0 && instrument <= 127 ? instrument : 0)});
    }

    const QImage& image = canvas.image();
    const int width = image.width();
    const int lastColumn = events::lastUsedColumn(canvas, events, 0) + ColumnsAfterLastUsed;
    std::array<const QRgb*, canvas::ScoreCanvas::NoteRows> rows{};
    for (int row = 0; row < canvas::ScoreCanvas::NoteRows; ++row)
        rows[std::size_t(row)] = reinterpret_cast<const QRgb*>(image.constScanLine(row));
    std::array<std::uint32_t, canvas::ScoreCanvas::NoteRows> previous{};
    // The background colour is silence, as black is.
    const std::uint32_t background = canvas.backgroundColour();
    const int eventCount = events.count();
    int cursor = 0;
    const auto writeEventsOf = [&](int column) {
        for (; cursor < eventCount; ++cursor) {
            const events::SpecialEvent e = events.at(cursor);
            if (e.column != column)
                break;
            const QByteArray bytes = specialEventBytes(e);
            if (bytes.isEmpty())
                continue;
            track.deltaTo(column);
            track.bytes().append(bytes);
        }
    };
    // Which columns of a block differ from the one before them: the others write nothing
    // but their special events. Reading a block row by row keeps the reads in order.
    std::array<std::uint8_t, ChangeBlock> differs{};
    int blockStart = -ChangeBlock;
    for (int column = 0; column <= lastColumn; ++column) {
        if (column >= blockStart + ChangeBlock) {
            blockStart = column;
            differs.fill(0);
            differs[0] = 1;
            const int end = std::min(width, blockStart + ChangeBlock);
            for (int row = 0; row < canvas::ScoreCanvas::NoteRows; ++row) {
                const QRgb* line = rows[std::size_t(row)];
                for (int x = blockStart + 1; x < end; ++x)
                    differs[std::size_t(x - blockStart)] |= std::uint8_t(((line[x] ^ line[x - 1]) & 0xFFFFFF) != 0);
            }
            if (end < blockStart + ChangeBlock) // the silence past the right edge
                differs[std::size_t(std::max(0, end - blockStart))] = 1;
        }
        if (!differs[std::size_t(column - blockStart)]) {
            writeEventsOf(column);
        } else {
            for (int row = 0; row < canvas::ScoreCanvas::NoteRows; ++row) {
                std::uint32_t colour = column < width ? core::colourvalue::fromRgb(rows[std::size_t(row)][column]) : 0;
                if (colour == background)
                    colour = 0;
                std::uint32_t& held = previous[std::size_t(row)];
                if (colour != held) {
                    const auto note = std::uint8_t(127 - row);
                    track.deltaTo(column);
                    if (held != 0) {
                        track.add({midi::status(midi::NoteOn, colour::DecodeNote(held, settings.colourRules).channel),
                                   note, 0});
                        if (colour != 0)
                            track.zeroDelta();
                    }
                    if (colour != 0) {
                        const colour::NoteColour decoded = colour::DecodeNote(colour, settings.colourRules);
                        long velocity = colour::writtenVelocity(decoded.velocity);
                        if (velocity > 127) {
                            velocity = 127;
                            if (beep)
                                beep();
                        }
                        track.add({midi::status(midi::NoteOn, decoded.channel), note, std::uint8_t(velocity)});
                    }
                    held = colour;
                }
                writeEventsOf(column);
            }
        }
        if (progress && column % ProgressEveryColumns == 0)
            progress(int(std::lround(100.0 * column / lastColumn)));
    }
    track.add({0, MetaEvent, 0x2F, 0});

    QByteArray file("MThd");
    appendBigEndian(file, 6, 4);
    appendBigEndian(file, 0, 2); // format 0
    appendBigEndian(file, 1, 2); // one track
    appendBigEndian(file, settings.timeDivision & 0xFF, 2);
    file.append("MTrk");
    appendBigEndian(file, std::uint32_t(track.bytes().size()), 4);
    file.append(track.bytes());
    return file;
}

core::Result saveMidiFile(const QString& path, const QByteArray& bytes)
{
    QString reason;
    if (core::writeWholeFile(path, bytes, reason))
        return {};
    return core::Result::failed(
        core::ProblemKind::FileNotWritten,
        QStringLiteral("No se pudo grabar el archivo %1.\n%2.").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace lumisona::smf
