#pragma once

#include <QImage>

#include <array>

namespace lumisona::canvas {

// The five-slot ring of whole-picture snapshots behind "Deshacer" and "Rehacer".
// Slot numbers run 1..5; slot 0 at start-up stands for slot 5, which holds the
// start-up picture. A slot that never received a picture is never loaded: with a
// single snapshot since start-up, undo stops at the start-up picture.
class UndoRing {
public:
    UndoRing();

    // Start-up: empties the ring and puts the freshly filled canvas into slot 5.
    void reset(const QImage& startupPicture);

    void takeSnapshot(const QImage& canvas);
    // Load the previous / next snapshot into picture; false when there is none.
    bool undo(QImage& picture);
    bool redo(QImage& picture);

    bool undoEnabled() const { return m_undoEnabled; }
    bool redoEnabled() const { return m_redoEnabled; }

    int currentSlot() const { return m_current; }
    // The picture of the current slot (null when it never received one).
    const QImage& currentPicture() const { return m_slots[std::size_t(wrap(m_current) - 1)]; }
    int oldestSlot() const { return m_oldest; }
    int newestSlot() const { return m_newest; }

private:
    static int wrap(int slot);
    bool filled(int slot) const { return !m_slots[std::size_t(wrap(slot) - 1)].isNull(); }

    std::array<QImage, 5> m_slots;
    int m_current = 0;
    int m_oldest = 1;
    int m_newest = 0;
    bool m_wrapped = false;
    bool m_undoEnabled = false;
    bool m_redoEnabled = false;
};

} // namespace lumisona::canvas
