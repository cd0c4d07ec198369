/*
 * Paints a narrow keyboard that stays level with the canvas rows. The setters store the zoom
 * (pixels per row), the scroll offset and the pointer row, then ask for a repaint. paintEvent
 * draws every row from those three fields alone, with the top row as the highest note.
 */
#include "canvas/view/KeyColumn.h"

#include "canvas/ScoreCanvas.h"
#include "ui/Accessible.h"

#include <QPaintEvent>
#include <QPainter>

namespace lumisona::canvas {

namespace {

bool blackKey(int note)
{
    // Pitch classes 1, 3, 6, 8 and 10 are C#, D#, F#, G# and A#; note 61 gives 1, a black key.
    const int pitch = note % 12;
    return pitch == 1 || pitch == 3 || pitch == 6 || pitch == 8 || pitch == 10;
}

} // namespace

KeyColumn::KeyColumn(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("keyColumn"));
    setFixedWidth(Width);
    ui::accessible::describe(this, QStringLiteral("Teclado"),
                             QStringLiteral("Qué nota es cada fila: las teclas negras oscuras, cada Do con su octava"));
}

void KeyColumn::setZoom(int zoom)
{
    // A zoom of 0 or below is taken as 1, so every row keeps at least one pixel.
    m_zoom = std::max(1, zoom);
    update();
}

void KeyColumn::setScrolledDown(int pixels)
{
    if (pixels == m_scrolledDown)
        return;
    m_scrolledDown = pixels;
    update();
}

void KeyColumn::setPointerRow(int row)
{
    // Rows outside the canvas become -1, so leaving the canvas on either side reads as no row.
    if (row < 0 || row >= ScoreCanvas::NoteRows)
        row = -1;
    if (row == m_pointerRow)
        return;
    m_pointerRow = row;
    update();
}

void KeyColumn::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), QColor(90, 90, 90));
    QFont small = font();
    small.setPixelSize(std::clamp(m_zoom * 3, 9, 11));
    p.setFont(small);
    p.setPen(Qt::white);
    // The keys on the left; the octaves' names beside them, by their C.
    constexpr int KeysWidth = Width / 2;
    // Row 0 is note NoteRows - 1, and each row sits zoom pixels below the last, shifted up by the
    // scroll: at zoom 4 and scroll 40, row 10 starts at y 0. Black keys lose a third of the
    // 17-pixel key width and end up 12 pixels wide.
    for (int row = 0; row < ScoreCanvas::NoteRows; ++row) {
        const int note = ScoreCanvas::NoteRows - 1 - row;
        const QRect key(0, row * m_zoom - m_scrolledDown, KeysWidth, m_zoom);
        const QColor colour = row == m_pointerRow ? QColor(Qt::yellow)
                              : blackKey(note)    ? QColor(20, 20, 20)
                                                  : QColor(240, 240, 240);
        // Black keys are shorter, as on a keyboard; the lit row goes across.
        if (row == m_pointerRow)
            p.fillRect(QRect(0, key.top(), Width, m_zoom), colour);
        else
            p.fillRect(blackKey(note) ? key.adjusted(0, 0, -KeysWidth / 3, 0) : key, colour);
        if (note % 12 == 0) {
            p.fillRect(QRect(0, key.bottom(), KeysWidth, 1), QColor(110, 110, 110));
            const QRect name(KeysWidth + 1, key.center().y() - 6, Width - KeysWidth - 1, 12);
            if (name.intersects(event->rect()))
                p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("C%1").arg(note / 12 - 2));
        }
    }
}

} // namespace lumisona::canvas
