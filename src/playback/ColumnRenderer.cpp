#include "playback/ColumnRenderer.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "core/ColourValue.h"
#include "core/MidiVocabulary.h"
#include "events/SpecialEventList.h"

namespace {

constexpr std::uint32_t RgbMask = 0x00FFFFFFu;

std::uint32_t shortWord(std::uint8_t status, int note, int velocity)
{
    return std::uint32_t(status) | (std::uint32_t(note) << 8) | (std::uint32_t(velocity) << 16);
}

} // namespace

void ColumnRenderer::resetRows(std::uint32_t colourValue) { m_rowRgb.fill(colourvalue::toRgb(colourValue) & RgbMask); }

std::uint32_t ColumnRenderer::rowColour(int row) const { return colourvalue::fromRgb(m_rowRgb[std::size_t(row)]); }

void ColumnRenderer::render(const ScoreCanvas& canvas, int column, ColumnOutput& out)
{
    const QImage& image = canvas.image();
    const uchar* bits = image.constBits() + std::size_t(column) * sizeof(std::uint32_t);
    const qsizetype stride = image.bytesPerLine();
    int started = 0;
    for (int row = Rows - 1; row >= 0; --row) {
        const std::uint32_t rgb = *reinterpret_cast<const std::uint32_t*>(bits + row * stride) & RgbMask;
        std::uint32_t& held = m_rowRgb[std::size_t(row)];
        if (rgb == held)
            continue;
        const int note = Rows - 1 - row;
        if (held != 0) {
            const std::uint8_t channel = m_rowChannel[std::size_t(row)];
            const ChannelRoute& route = m_routes[channel];
            if (route.enabled && route.device >= 0)
                out.emitEvent(route.device, shortWord(midi::status(midi::NoteOff, channel), note, 0));
        }
        if (rgb != 0) {
            const colour::NoteColour decoded = colour::DecodeNote(colourvalue::fromRgb(rgb));
            const ChannelRoute& route = m_routes[decoded.channel & 0x0F];
            if (route.enabled && route.device >= 0)
                out.emitEvent(route.device,
                              shortWord(midi::status(midi::NoteOn, decoded.channel & 0x0F), note, decoded.velocity));
            m_rowChannel[std::size_t(row)] = std::uint8_t(decoded.channel & 0x0F);
            ++started;
        }
        held = rgb;
        if (started > m_polyphonyLimit)
            break;
    }
}

int lastUsedColumn(const ScoreCanvas& canvas, const SpecialEventList& events, int previous)
{
    const QImage& image = canvas.image();
    const std::uint32_t background = colourvalue::toRgb(canvas.backgroundColour()) & RgbMask;
    int last = previous;
    bool found = false;
    // Row by row from the right: the first differing pixel of a row bounds the rest.
    int bound = -1;
    for (int row = 0; row < image.height(); ++row) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(row));
        for (int x = image.width() - 1; x > bound; --x) {
            if ((line[x] & RgbMask) != background) {
                bound = x;
                found = true;
                break;
            }
        }
    }
    if (found)
        last = bound;
    if (const int count = events.count(); count > 0)
        last = std::max(last, events.at(count - 1).column);
    return last;
}
