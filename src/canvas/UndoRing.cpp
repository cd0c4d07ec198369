/*
 * Keeps up to five whole copies of the canvas in slots numbered 1..5. takeSnapshot writes the slot
 * after the current one. Undo and redo step the current slot back or forward, bounded by m_oldest,
 * m_newest and empty slots. Once a write has passed slot 5, m_oldest stays one slot ahead of the
 * newest write.
 */
#include "canvas/UndoRing.h"

namespace lumisona::canvas {

UndoRing::UndoRing() = default;

int UndoRing::wrap(int slot)
{
    // Maps any slot number into 1..5: 6 gives 1, 0 gives 5, -1 gives 4.
    while (slot > 5)
        slot -= 5;
    while (slot <= 0)
        slot += 5;
    return slot;
}

void UndoRing::reset(const QImage& startupPicture)
{
    for (auto& s : m_slots)
        s = QImage();
    m_slots[4] = startupPicture.copy();
    m_current = 0;
    m_oldest = 1;
    m_newest = 0;
    m_wrapped = false;
    m_undoEnabled = false;
    m_redoEnabled = false;
}

void UndoRing::takeSnapshot(const QImage& canvas)
{
    m_undoEnabled = true;
    m_redoEnabled = false;
    if (m_current == 5)
        m_wrapped = true;
    m_current = wrap(m_current + 1);
    m_slots[std::size_t(m_current - 1)] = canvas.copy();
    if (m_wrapped)
        m_oldest = wrap(m_current + 1);
    m_newest = m_current;
}

bool UndoRing::undo(QImage& picture)
{
    const int target = wrap(m_current - 1);
    if (!m_undoEnabled || !filled(target))
        return false;
    // With one snapshot since start-up, the current slot is 1, so undo goes to slot 5. Slot 4 is
    // empty, so undo then turns off.
    m_current = target;
    picture = m_slots[std::size_t(m_current - 1)].copy();
    // Stop where the ring ends, and also before a slot that never got a picture.
    if (m_current == m_oldest || !filled(m_current - 1))
        m_undoEnabled = false;
    m_redoEnabled = true;
    return true;
}

bool UndoRing::redo(QImage& picture)
{
    const int target = wrap(m_current + 1);
    if (!m_redoEnabled || !filled(target))
        return false;
    m_current = target;
    picture = m_slots[std::size_t(m_current - 1)].copy();
    if (m_current == m_newest)
        m_redoEnabled = false;
    m_undoEnabled = true;
    return true;
}

} // namespace lumisona::canvas
