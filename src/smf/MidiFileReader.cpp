#include "smf/MidiFileReader.h"
#include "colour/NoteVelocity.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "core/MidiVocabulary.h"
#include "core/RestruckNote.h"
#include "events/SpecialEventList.h"

#include <array>
#include <bitset>
#include <cmath>
#include <optional>
#include <vector>

namespace lumisona::smf {

namespace {

constexpr int MaxDivision = 144;
constexpr int TempoFloor = 2000; // the tempo slider's minimum
constexpr std::int64_t DefaultTempo = 500000;
constexpr int EarlyColumns = 50; // program changes and tempos before it set up the score
constexpr int TempoMapSize = 256;
constexpr int MediaNameSlots = 128;
constexpr int EnlargeMargin = 60;
constexpr int MaxWidth = 1'000'000;
constexpr int EventsPerProgressStep = 11;
constexpr int Channels = midi::Channels;
constexpr int Notes = 128;
constexpr std::uint8_t MediaChannel = 15;
// Far past the last column any canvas can have; keeps the arithmetic of a hostile file
// within 64 bits.
constexpr std::int64_t MaxTime = std::int64_t(1) << 40;

const QString FileErrorTitle = QStringLiteral("Error con el archivo");
const QString StrangeTitle = QStringLiteral("I hate it when it happen!");

// Rounded to the nearest integer, a half to the even one.
std::int64_t nearest(double x) { return std::llrint(x); }

// The file's bytes with a read position; reading past the end gives 0 and marks it.
class Bytes {
public:
    explicit Bytes(const QByteArray& data) : m_data(data) {}
    bool atEnd() const { return m_pos >= m_data.size(); }
    bool overrun() const { return m_overrun; }
    qsizetype pos() const { return m_pos; }
    qsizetype size() const { return m_data.size(); }
    std::uint8_t byte()
    {
        if (atEnd()) {
            m_overrun = true;
            return 0;
        }
        return std::uint8_t(m_data[m_pos++]);
    }
    void back() { --m_pos; }
    std::uint32_t bigEndian(int bytes)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | byte();
        return v;
    }
    // A variable-length quantity; one of more than four bytes keeps its last 28 bits.
    std::uint32_t variableLength()
    {
        std::uint32_t v = 0;
        std::uint8_t b;
        do {
            b = byte();
            v = ((v << 7) | (b & 0x7F)) & 0x0FFFFFFF;
        } while ((b & 0x80) && !m_overrun);
        return v;
    }
    void skip(std::uint32_t n)
    {
        if (qsizetype(n) > m_data.size() - m_pos) {
            m_pos = m_data.size();
            m_overrun = true;
            return;
        }
        m_pos += qsizetype(n);
    }
    QByteArray take(std::uint32_t n)
    {
        const qsizetype available = std::min<qsizetype>(qsizetype(n), m_data.size() - m_pos);
        const QByteArray out = m_data.mid(m_pos, available);
        m_pos += available;
        if (available < qsizetype(n))
            m_overrun = true;
        return out;
    }
    // Looks for the four letters; a mismatch starts over at the first letter, or, when
    // `lenient`, is just passed over.
    bool find(const char* tag, bool lenient)
    {
        int matched = 0;
        while (matched < 4 && !atEnd()) {
            const char b = char(byte());
            if (b == tag[matched])
                ++matched;
            else if (!lenient)
                matched = 0;
        }
        return matched == 4;
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
    bool m_overrun = false;
};

struct NoteState {
    std::array<std::bitset<Notes>, Channels> sounding;
    std::array<std::array<std::uint8_t, Notes>, Channels> velocity{};
    void clear()
    {
        for (auto& s : sounding)
            s.reset();
        for (auto& v : velocity)
            v.fill(0);
    }
};

class Reader {
public:
    // Measuring, the reader goes through the file as reading would and changes nothing (no
    // drawing, no events, no hooks): measuredWidth() is then the width reading will give.
    enum class Mode { Read, Measure };
    Reader(const QByteArray& file, canvas::ScoreCanvas& canvas, events::SpecialEventList& events, bool ignoreUpper,
           const MidiReadHooks& hooks, Mode mode = Mode::Read)
        : m_in(file), m_canvas(canvas), m_events(events), m_ignoreUpper(ignoreUpper), m_hooks(hooks),
          m_measuring(mode == Mode::Measure)
    {
    }
    MidiReadResult run();
    int measuredWidth() const { return m_width; }

private:
    enum class TrackEnd { No, Track, Reading };

    int columnOf(std::int64_t time) const
    {
        const std::int64_t column = ((std::int64_t(m_division) * time + 359) / 720) / m_columnDivisor;
        return int(std::min<std::int64_t>(column, std::numeric_limits<int>::max() / 2));
    }
    void raiseColumnDivisor()
    {
        const std::int64_t step = nearest(double(m_tempo) / double(m_division));
        if (step <= 0) {
            m_columnDivisor = std::max(m_columnDivisor, TempoFloor);
            return;
        }
        while (step * m_columnDivisor < TempoFloor)
            ++m_columnDivisor;
    }
    void beep() const
    {
        if (m_hooks.beep)
            m_hooks.beep();
    }
    void tell(const QString& title, const QString& text)
    {
        if (m_hooks.message)
            m_hooks.message(title, text);
    }
    bool grow(int column);
    enum class Header { Missing, Cut, Read };
    Header readHeader();
    TrackEnd readEvent(int column);
    TrackEnd readMeta(int column);
    void storeEvent(std::uint8_t kind, std::uint32_t message, int column, const QString& file = {});
    void draw(int from, int to);
    // A key's note ends or starts at `column` (one note event).
    void noteEnds(int channel, std::uint8_t note, int column);
    void noteStarts(int channel, std::uint8_t note, int column);
    // What a note event changes once the notes before it are drawn.
    void applyRestrike();
    std::uint32_t noteColour(int channel, int velocity) const;
    void addLines(QStringList& list, const QByteArray& text);

    Bytes m_in;
    canvas::ScoreCanvas& m_canvas;
    events::SpecialEventList& m_events;
    // Events keep the file's order within a column, so that what is saved reads back alike.
    events::SpecialEventList::Batch m_eventBatch{m_events, events::SpecialEventList::Batch::Order::AsRead};
    const bool m_ignoreUpper;
    const MidiReadHooks& m_hooks;
    const bool m_measuring;
    MidiReadResult m_result;

    int m_format = 0;
    int m_tracksLeft = 0;
    int m_tracksDeclared = 0;
    int m_tracksRead = 0;
    int m_k = 1;
    std::uint32_t m_division = 120;
    std::int64_t m_tempo = DefaultTempo;
    std::int64_t m_baseTempo = DefaultTempo;
    double m_factor = 1.0;
    int m_columnDivisor = 1;
    std::int64_t m_time = 0;
    std::uint8_t m_runningStatus = 0;
    NoteState m_current;
    NoteState m_previous;
    // The column of each sounding note's start (meaningless for a note not sounding).
    std::array<std::array<int, Notes>, Channels> m_startColumn{};
    // Each key's last ended note, [start, end) (end -1: none): a key struck again where it
    // ended is kept apart from it by a silent column.
    std::array<std::array<int, Notes>, Channels> m_endedStart{};
    std::array<std::array<int, Notes>, Channels> m_endedEnd{};
    std::array<std::array<std::uint32_t, Notes>, Channels> m_endedColour{};
    struct Restrike {
        int channel;
        std::uint8_t note;
        int start;
        int eraseFrom, eraseTo; // the columns the previous note gives up
        std::uint32_t colour;   // its colour: another channel's note on the row stays
    };
    std::optional<Restrike> m_restrike;
    std::array<std::pair<int, std::int64_t>, TempoMapSize> m_tempoMap;
    int m_tempoCursor = 0;
    std::vector<QString> m_mediaNames;
    int m_width = 0;           // the canvas's width as reading makes it; the picture may be wider meanwhile
    int m_touchedChannel = -1; // the channel whose notes the last event changed
};

bool Reader::grow(int column)
{
    const int width = column + EnlargeMargin;
    if (width > MaxWidth || (m_hooks.allowWidth && !m_hooks.allowWidth(width)))
        return false;
    if (!m_measuring && m_canvas.width() < width) {
        const int roomy = std::min(MaxWidth, std::max(width, 2 * m_canvas.width()));
        if (!m_canvas.setWidth(roomy) && !m_canvas.setWidth(width))
            return false;
    }
    m_width = width;
    return true;
}

Reader::Header Reader::readHeader()
{
    if (!m_in.find("MThd", true))
        return Header::Missing;
    const std::uint32_t length = m_in.bigEndian(4);
    m_format = int(m_in.bigEndian(2));
    m_tracksLeft = m_tracksDeclared = int(m_in.bigEndian(2));
    std::uint32_t division = m_in.bigEndian(2);
    if (m_in.overrun())
        return Header::Cut;
    if (division & 0x8000) {
        // Time code: frames per second times ticks per frame, as ticks per second, read
        // as ticks per quarter note at 120 quarter notes a minute.
        const int frames = -std::int8_t(division >> 8);
        const int ticksPerFrame = int(division & 0xFF);
        division = std::uint32_t(std::max(1, frames * ticksPerFrame / 2));
    }
    if (division == 0)
        division = 120;
    m_k = 1;
    while (division / std::uint32_t(m_k) > MaxDivision)
        ++m_k;
    m_division = division / std::uint32_t(m_k);
    m_tempo = m_baseTempo = DefaultTempo / m_k;
    m_columnDivisor = 1;
    raiseColumnDivisor();
    if (length > 6)
        m_in.skip(length - 6);
    return Header::Read;
}

void Reader::storeEvent(std::uint8_t kind, std::uint32_t message, int column, const QString& file)
{
    if (m_measuring)
        return;
    const events::SpecialEventList::InsertOutcome outcome = m_eventBatch.insert(kind, message, column, file);
    if (!outcome.refusal.isEmpty())
        tell(QStringLiteral("Lumisona"), outcome.refusal);
}

void Reader::addLines(QStringList& list, const QByteArray& text)
{
    QString line;
    for (const char ch : text) {
        if (ch == '\n') {
            list.append(line);
            line.clear();
        } else {
            line.append(QChar::fromLatin1(ch));
        }
    }
    list.append(line);
}

Reader::TrackEnd Reader::readMeta(int column)
{
    const std::uint8_t type = m_in.byte();
    switch (type) {
    case 0x00: {
        // A sequence number: two bytes, though some files declare none. The length the
        // event declares is what is passed over, so the track goes on after it.
        const std::uint32_t length = m_in.variableLength();
        if (length != 2)
            beep();
        m_in.skip(length);
        break;
    }
    case 0x01:
        addLines(m_result.texts.notes, m_in.take(m_in.variableLength()));
        break;
    case 0x02:
        m_result.texts.copyright += QString::fromLatin1(m_in.take(m_in.variableLength()));
        break;
    case 0x03: {
        const QByteArray name = m_in.take(m_in.variableLength());
        m_result.texts.trackNames.append(QStringLiteral("%1: %2").arg(m_tracksLeft).arg(QString::fromLatin1(name)));
        break;
    }
    case 0x04:
        addLines(m_result.texts.instruments, m_in.take(m_in.variableLength()));
        break;
    case 0x2F:
        if (m_in.byte() == 0)
            return TrackEnd::Track;
        tell(StrangeTitle, QStringLiteral("Algo extraño ocurrio. Algo anduvo mal con la etiqueta \"termino de pista\" "
                                          "en el archivo MIDI. Sorry. Intentaré seguir leyendo el archivo."));
        break;
    case 0x51: {
        if (m_in.byte() != 3)
            tell(StrangeTitle, QStringLiteral("Algo inesperado ocurrió (algo muy extraño). Sorry."));
        m_tempo = std::int64_t(m_in.bigEndian(3)) / m_k;
        if (column < EarlyColumns) {
            m_baseTempo = m_tempo;
        } else {
            m_factor = m_baseTempo > 0 ? double(m_tempo) / double(m_baseTempo) : 1.0;
            if (m_format == 1 && m_tempoCursor < TempoMapSize) {
                m_tempoMap[std::size_t(m_tempoCursor++)] = {column, m_tempo};
            }
        }
        raiseColumnDivisor();
        break;
    }
    case 0x54:
    case 0x58:
    case 0x59: {
        const std::uint8_t expected = type == 0x54 ? 5 : type == 0x58 ? 4 : 2;
        const std::uint8_t length = m_in.byte();
        if (length != expected)
            beep();
        m_in.skip(length);
        break;
    }
    case 0x70: {
        const std::uint8_t length = m_in.byte();
        if (length != 2) {
            m_in.skip(length); // not ours: passed over
            break;
        }
        const std::uint8_t index = m_in.byte();
        const std::uint8_t kind = m_in.byte();
        if ((kind == events::eventkind::Audio || kind == events::eventkind::Video) && index < m_mediaNames.size())
            storeEvent(kind, MediaChannel, column, m_mediaNames[index]);
        break;
    }
    case 0x71: {
        const QByteArray name = m_in.take(m_in.variableLength());
        if (m_mediaNames.size() < MediaNameSlots)
            m_mediaNames.push_back(QString::fromLocal8Bit(name));
        break;
    }
    default:
        m_in.skip(m_in.variableLength());
        break;
    }
    return TrackEnd::No;
}

Reader::TrackEnd Reader::readEvent(int column)
{
    std::uint8_t status = m_in.byte();
    if (!midi::isStatus(status)) {
        m_in.back();
        status = m_runningStatus;
        if (!midi::isStatus(status)) {
            m_in.byte(); // a data byte before any status: passed over
            return TrackEnd::No;
        }
    } else if (status < 0xF0) {
        // Only a channel message sets the running status; a meta event, a system exclusive or
        // a stray system message in between leaves it as it was, as other programs read it.
        m_runningStatus = status;
    }
    const int channel = midi::channelOf(status);
    switch (midi::kindOf(status)) {
    case midi::NoteOff:
    case midi::NoteOn: {
        const std::uint8_t note = m_in.byte();
        const std::uint8_t velocity = m_in.byte();
        const bool on = midi::isNoteOn(status);
        if (on && m_ignoreUpper && channel >= 10)
            break;
        if (note > 127 || velocity > 127) {
            tell(FileErrorTitle, QStringLiteral("Un byte en offset %1 debería ser menor a 127, pero es mayor que 127. "
                                                "Pruebe el archivo con otro programa. Según yo, está malo.")
                                     .arg(m_time));
            return TrackEnd::Track;
        }
        if (m_current.sounding[std::size_t(channel)][note])
            noteEnds(channel, note, column);
        if (on && velocity != 0)
            noteStarts(channel, note, column);
        m_current.sounding[std::size_t(channel)].set(note, on && velocity != 0);
        m_current.velocity[std::size_t(channel)][note] = velocity;
        m_touchedChannel = channel;
        break;
    }
    case midi::PolyAfterTouch:
    case midi::ControlChange:
    case midi::PitchWheel: {
        const std::uint8_t first = m_in.byte();
        const std::uint8_t second = m_in.byte();
        const std::uint8_t kind = midi::kindOf(status) == midi::PolyAfterTouch  ? events::eventkind::PolyAfterTouch
                                  : midi::kindOf(status) == midi::ControlChange ? events::eventkind::Controller
                                                                                : events::eventkind::PitchWheel;
        storeEvent(kind, status | (std::uint32_t(first) << 8) | (std::uint32_t(second) << 16), column);
        if (kind == events::eventkind::Controller && column == 0 && first == 10 && m_hooks.pan)
            m_hooks.pan(channel, second & 0x7F);
        break;
    }
    case 0xC0: {
        const std::uint8_t program = m_in.byte();
        if (column < EarlyColumns) {
            if (m_hooks.programChange)
                m_hooks.programChange(channel, program & 0x7F);
        } else {
            storeEvent(events::eventkind::ProgramChange, status | (std::uint32_t(program) << 8), column);
        }
        break;
    }
    case 0xD0:
        storeEvent(events::eventkind::ChannelAfterTouch, status | (std::uint32_t(m_in.byte()) << 8), column);
        break;
    default:
        switch (status) {
        case 0xF0:
        case 0xF7:
            m_in.skip(m_in.variableLength());
            break;
        case 0xFF:
            return readMeta(column);
        case 0xF1: // a time code quarter frame and a song select: one data byte
        case 0xF3:
            m_in.skip(1);
            break;
        case 0xF2: // a song position: two
            m_in.skip(2);
            break;
        default: // the other system messages have none
            break;
        }
        break;
    }
    return TrackEnd::No;
}

std::uint32_t Reader::noteColour(int channel, int velocity) const
{
    // The luminance the note would be painted with to be written with this velocity.
    const int luminance = 2 * colour::paintedVelocityFor(velocity);
    const int saturation = luminance <= 120 ? luminance : 240 - luminance;
    return colour::HlsToColour(luminance, std::uint8_t(channel + 1), std::uint8_t(saturation));
}

void Reader::noteEnds(int channel, std::uint8_t note, int column)
{
    const auto c = std::size_t(channel);
    const int start = m_startColumn[c][note];
    const std::uint32_t colour = noteColour(channel, m_current.velocity[c][note]);
    // A note that ends before anything of it was drawn (it started in this very column, or
    // was struck again a column late) keeps one column. Only such a note: painting every
    // sounding note at a shared tick made all but the first of a chord's ends a column longer
    // at each open.
    if (start >= column && (start < m_width || grow(start)) && !m_measuring && start < m_canvas.width())
        m_canvas.SetPixel(start, 127 - note, colour);
    m_endedColour[c][note] = colour;
    m_endedStart[c][note] = start;
    m_endedEnd[c][note] = std::max(column, start + 1);
}

void Reader::noteStarts(int channel, std::uint8_t note, int column)
{
    const auto c = std::size_t(channel);
    int& endedEnd = m_endedEnd[c][note];
    if (endedEnd < 0) {
        m_startColumn[c][note] = column;
        return;
    }
    // Struck again where its last note ended: the two would touch and become one note.
    const core::RestruckNote apart = core::separateRestruckNote(m_endedStart[c][note], endedEnd, column);
    m_restrike = Restrike{channel, note, apart.nextStart, apart.previousEnd, endedEnd, m_endedColour[c][note]};
    endedEnd = apart.previousEnd;
}

void Reader::applyRestrike()
{
    if (!m_restrike)
        return;
    const Restrike r = *m_restrike;
    m_restrike.reset();
    m_startColumn[std::size_t(r.channel)][r.note] = r.start;
    if (m_measuring)
        return;
    const int row = 127 - r.note;
    for (int x = std::max(0, r.eraseFrom); x < std::min({r.eraseTo, m_width, m_canvas.width()}); ++x)
        if (m_canvas.GetPixel(x, row) == r.colour)
            m_canvas.SetPixel(x, row, m_canvas.backgroundColour());
}

// The notes that sounded before this event, from the previous column up to this one.
void Reader::draw(int from, int to)
{
    for (int channel = 0; channel < Channels && !m_measuring; ++channel) {
        const std::bitset<Notes>& sounding = m_previous.sounding[std::size_t(channel)];
        if (sounding.none())
            continue;
        for (std::size_t note = sounding._Find_first(); note < Notes; note = sounding._Find_next(note)) {
            const int v = m_previous.velocity[std::size_t(channel)][note];
            if (v == 0)
                continue;
            const std::uint32_t colour = noteColour(channel, v);
            const int row = 127 - int(note);
            // A key struck again a column late starts there.
            const int start = m_startColumn[std::size_t(channel)][note];
            if (from == to)
                continue; // another event in the same column: nothing more sounded
            auto* line = reinterpret_cast<QRgb*>(m_canvas.image().scanLine(row));
            const QRgb rgb = core::colourvalue::toRgb(colour);
            for (int x = std::max({0, from, start}); x < std::min(to, m_width); ++x)
                line[x] = rgb;
        }
    }
    // Only note events change the state, one channel at a time.
    if (m_touchedChannel >= 0) {
        const auto c = std::size_t(m_touchedChannel);
        m_previous.sounding[c] = m_current.sounding[c];
        m_previous.velocity[c] = m_current.velocity[c];
        m_touchedChannel = -1;
    }
}

MidiReadResult Reader::run()
{
    m_tempoMap.fill({-1, -1});
    m_width = m_canvas.width();
    const Header found = readHeader();
    const bool header = found == Header::Read;
    m_result.headerFound = header;
    int events = 0;
    bool stop = !header;
    while (!stop) {
        --m_tracksLeft;
        m_factor = 1.0;
        m_tempoCursor = 0;
        m_current.clear();
        m_previous.clear();
        for (auto& ends : m_endedEnd)
            ends.fill(-1);
        m_restrike.reset();
        m_touchedChannel = -1;
        if (m_format != 2)
            m_time = 0;
        if (m_in.atEnd() || !m_in.find("MTrk", false))
            break;
        ++m_tracksRead;
        const std::uint32_t length = m_in.bigEndian(4);
        const qsizetype first = m_in.pos();
        for (;;) {
            const int previousColumn = columnOf(m_time);
            m_time = std::min(MaxTime, m_time + nearest(double(m_in.variableLength()) * m_factor));
            const int column = columnOf(m_time);
            if (m_format == 1 && m_tempoCursor < TempoMapSize &&
                m_tempoMap[std::size_t(m_tempoCursor)].first == column) {
                m_factor = double(m_tempoMap[std::size_t(m_tempoCursor)].second) /
                           double(std::max<std::int64_t>(1, m_baseTempo));
                ++m_tempoCursor;
            }
            TrackEnd end = readEvent(column);
            if (m_in.overrun())
                break;
            if (m_width < column && !grow(column)) {
                beep();
                end = TrackEnd::Track;
            }
            draw(previousColumn, column);
            applyRestrike();
            if (++events % EventsPerProgressStep == 0 && m_hooks.progress &&
                !m_hooks.progress(
                    int(nearest(100.0 * double(m_in.pos()) / double(std::max<qsizetype>(1, m_in.size())))))) {
                beep();
                m_result.cancelled = true;
                stop = true;
                break;
            }
            if (end != TrackEnd::No || m_in.pos() - first >= qsizetype(length) || m_in.atEnd())
                break;
        }
        if (m_in.overrun())
            break;
        if (!stop && (m_in.atEnd() || m_tracksLeft == 0))
            break;
    }
    QString problem;
    if (found == Header::Missing)
        problem = QStringLiteral("El archivo no es un archivo MIDI: no tiene la cabecera MThd.");
    else if (found == Header::Cut)
        problem = QStringLiteral("El archivo MIDI termina dentro de su cabecera (MThd).");
    else if (m_in.overrun())
        problem = QStringLiteral("El archivo MIDI termina antes de lo esperado. Se conserva lo leído.");
    else if (!m_result.cancelled && m_tracksRead < m_tracksDeclared)
        problem = QStringLiteral("El archivo MIDI termina antes de lo esperado: declara %1 pistas y tiene %2. "
                                 "Se conserva lo leído.")
                      .arg(m_tracksDeclared)
                      .arg(m_tracksRead);
    if (!problem.isEmpty()) {
        const bool midi = found != Header::Missing && found != Header::Cut;
        m_result.outcome = core::Result::failed(midi ? core::ProblemKind::DamagedMidi : core::ProblemKind::NotMidi,
                                                FileErrorTitle, problem);
        tell(FileErrorTitle, problem);
    }
    if (!m_measuring && m_canvas.width() > m_width)
        m_canvas.setWidth(m_width);
    m_result.timeDivision = m_division;
    m_result.divisionFactor = m_k;
    m_result.columnDivisor = m_columnDivisor;
    m_result.tempoPosition = int(nearest(double(m_baseTempo) / double(m_division)) * m_columnDivisor);
    return m_result;
}

} // namespace

core::Result checkMidiFile(const QByteArray& file)
{
    const qsizetype header = file.indexOf("MThd");
    if (header < 0)
        return core::Result::failed(core::ProblemKind::NotMidi, FileErrorTitle,
                                    QStringLiteral("El archivo no es un archivo MIDI: no tiene la cabecera MThd."));
    // The header: its length, format, number of tracks and division.
    if (file.size() - header < 14)
        return core::Result::failed(core::ProblemKind::NotMidi, FileErrorTitle,
                                    QStringLiteral("El archivo MIDI termina dentro de su cabecera (MThd)."));
    // A header that declares no track is a whole, empty file.
    const bool declaresTracks = file.at(header + 10) != 0 || file.at(header + 11) != 0;
    if (declaresTracks && file.indexOf("MTrk", header + 4) < 0)
        return core::Result::failed(
            core::ProblemKind::NotMidi, FileErrorTitle,
            QStringLiteral("El archivo no es un archivo MIDI completo: después de su cabecera no "
                           "tiene ninguna pista (MTrk)."));
    return {};
}

MidiReadResult readMidiFile(const QByteArray& file, canvas::ScoreCanvas& canvas, events::SpecialEventList& events,
                            bool ignoreUpperChannels, const MidiReadHooks& hooks)
{
    // The canvas is given the width the file needs at once, as far as it may grow without
    // asking: growing a long canvas step by step copied it over and over.
    if (hooks.widthWithoutAsking > canvas.width()) {
        const MidiReadHooks none; // measuring tells and asks nothing
        Reader measuring(file, canvas, events, ignoreUpperChannels, none, Reader::Mode::Measure);
        measuring.run();
        const int width = std::min(measuring.measuredWidth(), hooks.widthWithoutAsking);
        if (width > canvas.width())
            canvas.setWidth(width); // when there is no memory for it, reading grows it as it can
    }
    return Reader(file, canvas, events, ignoreUpperChannels, hooks).run();
}

} // namespace lumisona::smf
