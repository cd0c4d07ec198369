/*
 * Turns each canvas column into note-off and note-on short messages by comparing every row's pixel
 * with the colour that row held after the last render. Pixels are read in blocks of up to 128
 * columns, and loadBlock marks which columns differ from their left neighbour. With those marks,
 * render can return at once on a repeated column, but only when m_heldColumn shows the rows really
 * match the previous column. decode keeps colour results in a small hash table, which forgetBlock
 * and a change of colour rules empty.
 */
#include "playback/ColumnRenderer.h"

#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "core/ColourValue.h"
#include "core/MidiVocabulary.h"
#include "events/SpecialEventList.h"

#include <algorithm>
#include <cstring>

namespace lumisona::playback {

namespace {

constexpr std::uint32_t RgbMask = 0x00FFFFFFu;

// Status goes in bits 0–7, note in 8–15 and velocity in 16–23; e.g. status 0x90, note 60, velocity
// 100 gives 0x643C90.
std::uint32_t shortWord(std::uint8_t status, int note, int velocity)
{
    return std::uint32_t(status) | (std::uint32_t(note) << 8) | (std::uint32_t(velocity) << 16);
}

} // namespace

void ColumnRenderer::resetRows(std::uint32_t background)
{
    // Masked to 24 bits so it compares with masked pixels; a pixel of this colour then reads as 0,
    // silence.
    m_silentRgb = core::colourvalue::toRgb(background) & RgbMask;
    m_rowRgb.fill(0);
    forgetBlock();
}

void ColumnRenderer::forgetBlock()
{
    m_blockStart = -1;
    m_heldColumn = -1;
    m_memo.fill(Decoded{});
}

void ColumnRenderer::loadBlock(const canvas::ScoreCanvas& canvas, int column)
{
    const QImage& image = canvas.image();
    m_blockStart = column;
    // Near the right edge the block is shorter: on a 300-wide canvas a block at column 256 is 44
    // columns wide.
    m_blockWidth = std::min(BlockColumns, image.width() - column);
    m_columnDiffers.fill(0);
    const uchar* bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const int width = m_blockWidth;
    for (int row = 0; row < Rows; ++row) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(bits + row * stride) + column;
        m_blockRows[std::size_t(row)] = line;
        // Most rows hold one colour all through the block.
        std::uint32_t differs = 0;
        for (int k = 1; k < width; ++k)
            differs |= line[k] ^ line[0];
        // The mask ignores the top byte, so a row differing only there counts as one colour.
        if ((differs & RgbMask) == 0)
            continue;
        // Entry 0 is never set, which is why render never skips at k == 0.
        for (int k = 1; k < width; ++k)
            m_columnDiffers[std::size_t(k)] |= std::uint8_t(((line[k] ^ line[k - 1]) & RgbMask) != 0);
    }
}

void ColumnRenderer::setColourRules(const colour::ColourRules& rules)
{
    if (rules == m_colourRules)
        return;
    m_colourRules = rules;
    m_memo.fill({}); // what was decoded with the old rules
}

const ColumnRenderer::Decoded& ColumnRenderer::decode(std::uint32_t rgb)
{
    // The product's top 6 bits pick one of the 64 slots; a colour landing on a taken slot replaces
    // it.
    Decoded& slot = m_memo[(rgb * 0x9E3779B1u) >> 26];
    // The empty-slot value 0xFFFFFFFF never equals a masked colour, so a cleared slot always
    // decodes.
    if (slot.rgb != rgb) {
        const colour::NoteColour note = colour::DecodeNote(core::colourvalue::fromRgb(rgb), m_colourRules);
        slot = Decoded{rgb, std::uint8_t(note.channel & 0x0F), note.velocity};
    }
    return slot;
}

void ColumnRenderer::render(const canvas::ScoreCanvas& canvas, int column, ColumnOutput& out)
{
    if (m_blockStart < 0 || column < m_blockStart || column >= m_blockStart + m_blockWidth)
        loadBlock(canvas, column);
    const int k = column - m_blockStart;
    // Most columns are the column before them again: nothing starts or ends.
    if (k > 0 && m_heldColumn == column - 1 && !m_columnDiffers[std::size_t(k)]) {
        m_heldColumn = column;
        return;
    }
    int started = 0;
    bool complete = true;
    // Row Rows-1 is note 0, so counting rows down goes from the lowest note up.
    for (int row = Rows - 1; row >= 0; --row) {
        std::uint32_t rgb = m_blockRows[std::size_t(row)][k] & RgbMask;
        if (rgb == m_silentRgb)
            rgb = 0;
        std::uint32_t& held = m_rowRgb[std::size_t(row)];
        if (rgb == held)
            continue;
        const int note = Rows - 1 - row;
        // The note-off uses the channel stored at note-on, since the new colour may decode to
        // another channel.
        if (held != 0) {
            const std::uint8_t channel = m_rowChannel[std::size_t(row)];
            const ChannelRoute& route = m_routes[channel];
            if (route.enabled && route.device >= 0)
                out.emitEvent(route.device, shortWord(midi::status(midi::NoteOff, channel), note, 0));
        }
        if (rgb != 0) {
            const Decoded& decoded = decode(rgb);
            const ChannelRoute& route = m_routes[decoded.channel];
            if (route.enabled && route.device >= 0)
                out.emitEvent(route.device,
                              shortWord(midi::status(midi::NoteOn, decoded.channel), note, decoded.velocity));
            m_rowChannel[std::size_t(row)] = decoded.channel;
            // Notes on a disabled or unrouted channel still count toward the limit and stay held.
            ++started;
        }
        held = rgb;
        // With limit 32 the 33rd new note still starts, then the loop stops; complete is false
        // unless that was the top row.
        if (started > m_polyphonyLimit) {
            complete = row == 0;
            break;
        }
    }
    // -1 makes the next column compare all rows, picking up the notes left out.
    m_heldColumn = complete ? column : -1;
}

} // namespace lumisona::playback
