#pragma once

#include "colour/ColourModel.h"
#include <array>
#include <cstdint>

namespace lumisona::canvas {
class ScoreCanvas;
} // namespace lumisona::canvas

namespace lumisona::events {
class SpecialEventList;
} // namespace lumisona::events

namespace lumisona::playback {

// Where a rendered column's events go: the word of a short message (status in the low
// byte) for an output device 0..7.
class ColumnOutput {
public:
    virtual ~ColumnOutput() = default;
    virtual void emitEvent(int device, std::uint32_t word) = 0;
};

// What one colour channel plays on: its output device (-1: none) and its enable box.
struct ChannelRoute {
    int device = -1;
    bool enabled = true;
};
using ChannelRoutes = std::array<ChannelRoute, 16>;

// Turns canvas columns into note events. It remembers the colour each of the 128 note rows
// had in the last column rendered: a row whose colour changes ends its old note (note-off)
// and starts the new one (note-on). Black and the background colour are silence.
//
// Rows are looked at from the bottom (lowest note) up; once more new notes than the
// polyphony limit have started in a column, the rows above are left for a later column.
class ColumnRenderer {
public:
    static constexpr int Rows = 128;
    static constexpr int Unlimited = 128; // the polyphony "inf"

    // Every row silent, and this colour (0x00BBGGRR), the canvas's background, silence
    // from now on as black is: a note ending in the background ends there.
    void resetRows(std::uint32_t background);
    void setPolyphonyLimit(int limit) { m_polyphonyLimit = limit; }
    int polyphonyLimit() const { return m_polyphonyLimit; }
    void setRoute(int channel, ChannelRoute route) { m_routes[std::size_t(channel)] = route; }
    void setRoutes(const ChannelRoutes& routes) { m_routes = routes; }
    // The score's colour rules, which its colours read with.
    void setColourRules(const colour::ColourRules& rules);

    // Renders one column (0 <= column < canvas width).
    //
    // The pixels are read a block of columns at a time (one row of the canvas image lies
    // a memory page or more from the next, so reading a single column touches 128 pages),
    // and a column equal to the one before it is passed over at once. Call forgetBlock()
    // whenever the canvas may have changed since the last render: a feeding pass starts
    // with it.
    void render(const canvas::ScoreCanvas& canvas, int column, ColumnOutput& out);
    void forgetBlock();

private:
    // Long runs of each row, so that the reads stream.
    static constexpr int BlockColumns = 128;
    static constexpr int MemoSlots = 64;
    struct Decoded {
        std::uint32_t rgb = 0xFFFFFFFFu; // no colour has it: an empty slot
        std::uint8_t channel = 0;
        std::uint8_t velocity = 0;
    };
    void loadBlock(const canvas::ScoreCanvas& canvas, int column);
    const Decoded& decode(std::uint32_t rgb);

    std::array<std::uint32_t, Rows> m_rowRgb{}; // 0x00RRGGBB, as the canvas stores it; 0 silent
    std::uint32_t m_silentRgb = 0;              // the background, silence as black is
    std::array<std::uint8_t, Rows> m_rowChannel{};
    ChannelRoutes m_routes{};
    int m_polyphonyLimit = 32;

    // The rows of the canvas image from column m_blockStart on (valid while the canvas is
    // neither painted nor resized: see forgetBlock), and which of the block's columns
    // differ from the column before them (non-zero at k: column m_blockStart + k).
    std::array<const std::uint32_t*, Rows> m_blockRows{};
    std::array<std::uint8_t, BlockColumns> m_columnDiffers{};
    int m_blockStart = -1;
    int m_blockWidth = 0;
    // The column the rows' colours are equal to, all 128 of them, or -1.
    int m_heldColumn = -1;
    // Recently decoded colours: a canvas holds few different ones.
    std::array<Decoded, MemoSlots> m_memo{};
    colour::ColourRules m_colourRules;
};

} // namespace lumisona::playback
