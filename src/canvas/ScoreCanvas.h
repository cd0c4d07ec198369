#pragma once

#include "core/ColourValue.h"
#include "core/Layout.h"

#include <QImage>

#include <cstdint>
#include <memory>

namespace lumisona::canvas {

// The score: a picture whose columns are time steps and whose rows are the 128 MIDI notes
// (row 0 is note 127) plus the settings row 128. Colours at this interface are colour
// values 0x00BBGGRR; the QImage underneath stores 0xffRRGGBB (see core/ColourValue.h).
class ScoreCanvas {
public:
    static constexpr int Height = core::layout::CanvasRows;
    static constexpr int NoteRows = core::layout::NoteRows;
    static constexpr int SettingsRow = core::layout::SettingsRow;
    static constexpr int DefaultWidth = core::layout::DefaultColumns;
    static constexpr std::uint32_t InvalidColour = 0xFFFFFFFFu;

    explicit ScoreCanvas(int width = DefaultWidth);

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }

    // Reads outside the picture give InvalidColour; writes outside it are dropped.
    std::uint32_t GetPixel(int column, int row) const;
    void SetPixel(int column, int row, std::uint32_t colour);

    std::uint32_t backgroundColour() const { return m_background; }
    void setBackgroundColour(std::uint32_t colour) { m_background = colour & 0x00FFFFFFu; }
    // An empty pixel is one of the background colour (full 24-bit comparison).
    bool isEmpty(int column, int row) const { return GetPixel(column, row) == m_background; }

    void fill(std::uint32_t colour);
    // Changes the width; kept columns keep their pixels, new ones get newColumns. False,
    // and the picture as it was, when there is no memory for the new width.
    bool setWidth(int width, std::uint32_t newColumns = 0);
    // Takes another picture whole (undo, opening files); the height stays 129.
    void assign(const QImage& picture);

    QImage& image() { return m_image; }
    const QImage& image() const { return m_image; }

    static int noteOfRow(int row) { return 127 - row; }
    static int rowOfNote(int note) { return 127 - note; }

    // How many columns the picture can take without being copied elsewhere.
    int capacity() const { return m_capacity; }

private:
    struct Pixels;
    void adopt(int width, int capacity, std::shared_ptr<Pixels> pixels);
    bool growsInPlace(int width) const;

    QImage m_image;
    // The memory the picture lies in when it is the canvas's own, possibly wider than the
    // picture: a canvas growing a few columns at a time (drawing past its end) grows in it.
    // The pictures over it hold it; this only finds it again.
    std::weak_ptr<Pixels> m_pixels;
    int m_capacity = 0;
    std::uint32_t m_background = 0;
};

} // namespace lumisona::canvas
