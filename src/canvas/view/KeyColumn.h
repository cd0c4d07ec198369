#pragma once

#include <QWidget>

namespace lumisona::canvas {

// A small piano keyboard beside the canvas view: one key per note row at the view's zoom,
// the black keys dark, every C named with its octave beside it ("C3" is MIDI note 60, the
// note readout's "C 3"), and the row under the pointer lit across.
class KeyColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int Width = 34;
    explicit KeyColumn(QWidget* parent = nullptr);

    void setZoom(int zoom);
    // How far the canvas view is scrolled down, in view pixels: the keys follow its rows.
    void setScrolledDown(int pixels);
    // The canvas row under the pointer; -1 for none.
    void setPointerRow(int row);
    int pointerRow() const { return m_pointerRow; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_zoom = 1;
    int m_scrolledDown = 0;
    int m_pointerRow = -1;
};

} // namespace lumisona::canvas
