/*
 * Keeps undo history as a line of numbered states with one step between each pair. Only the
 * current state's picture, m_shown, is held whole. Each step stores the smallest changed
 * rectangle, before and after. takeSnapshot cuts off the redo side, compares the new canvas with
 * m_shown, appends a step and a state number, then trims old steps. Undo and redo patch m_shown
 * with a step's before or after pixels and hand out a copy. m_steps, m_states and m_position move
 * together, with one more state than steps.
 */
#include "canvas/UndoHistory.h"

#include <algorithm>
#include <cstring>

namespace lumisona::canvas {

namespace {

// Rectangles larger than this are packed: a change over the whole canvas is mostly runs of
// one colour, and packs to a small part of its size.
constexpr qsizetype PackAbove = 64 * 1024;

// The smallest rectangle holding every pixel where two pictures of one size and 32-bit
// format differ; empty when they are equal.
QRect differingArea(const QImage& a, const QImage& b)
{
    int left = a.width(), right = -1, top = -1, bottom = -1;
    const auto rowBytes = std::size_t(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const std::uint32_t*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const std::uint32_t*>(b.constScanLine(y));
        // Equal rows cost one comparison. A row that differs has at least one differing pixel, so
        // both scans below stop inside it.
        if (std::memcmp(rowA, rowB, rowBytes) == 0)
            continue;
        int first = 0;
        while (rowA[first] == rowB[first])
            ++first;
        int last = a.width() - 1;
        while (rowA[last] == rowB[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    // Example: rows 3 and 5 differing over columns 10..12 and 8..9 give the rectangle from (8, 3)
    // to (12, 5).
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// The rows one after the other, without what lies between them in the picture's memory (a
// canvas's rows are as far apart as the width it has room for).
UndoHistory::Pixels UndoHistory::Pixels::of(const QImage& picture)
{
    Pixels p;
    p.size = picture.size();
    p.format = picture.format();
    // Copying row by row drops whatever lies between rows, so the stored size is exactly width ×
    // height × bytes per pixel.
    const auto rowBytes = qsizetype(picture.width()) * picture.depth() / 8;
    QByteArray raw(rowBytes * picture.height(), Qt::Uninitialized);
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(raw.data() + y * rowBytes, picture.constScanLine(y), std::size_t(rowBytes));
    p.packed = raw.size() > PackAbove;
    // Uses level 1, the fastest compression, and only above 64 KiB; smaller rectangles stay raw.
    p.bytes = p.packed ? qCompress(raw, 1) : raw;
    return p;
}

QImage UndoHistory::Pixels::picture() const
{
    QImage picture(size, format);
    const QByteArray raw = packed ? qUncompress(bytes) : bytes;
    const auto rowBytes = qsizetype(picture.width()) * picture.depth() / 8;
    // qUncompress gives an empty array on bad data, which fails this size check.
    if (picture.isNull() || raw.size() != rowBytes * picture.height())
        return {}; // never a picture of whatever the memory held
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(picture.scanLine(y), raw.constData() + y * rowBytes, std::size_t(rowBytes));
    return picture;
}

UndoHistory::UndoHistory(std::size_t budgetBytes, int maxSteps)
    : m_budget(budgetBytes), m_maxSteps(std::size_t(std::max(1, maxSteps)))
{
    // State 0 exists from construction, so currentState can be read even before reset.
    m_states.push_back(m_nextState++);
}

bool UndoHistory::holds(std::uint64_t state) const
{
    // The binary search is valid because numbers only rise and are removed only at either end.
    return std::binary_search(m_states.begin(), m_states.end(), state);
}

void UndoHistory::reset(const QImage& startupPicture)
{
    m_steps.clear();
    m_states.clear();
    m_states.push_back(m_nextState++);
    m_position = 0;
    m_bytes = 0;
    // The new state takes a fresh number, so no number an owner kept from before can match it.
    m_shown = startupPicture.copy();
}

void UndoHistory::takeSnapshot(const QImage& canvas, std::size_t extraBytes)
{
    // Each redo step goes together with the state it leads to, which keeps one more state than
    // steps.
    while (m_steps.size() > m_position) {
        m_bytes -= m_steps.back().bytes();
        m_steps.pop_back();
        m_states.pop_back();
    }
    Step step;
    step.extraBytes = extraBytes;
    const bool comparable = m_shown.size() == canvas.size() && canvas.format() == m_shown.format() &&
                            canvas.depth() == 32 && m_shown.depth() == 32;
    if (comparable) {
        const QRect area = differingArea(m_shown, canvas);
        step.at = area.topLeft();
        // When nothing changed, the step keeps no pixels but still adds a state.
        if (!area.isEmpty()) {
            step.was = Pixels::of(m_shown.copy(area));
            step.became = Pixels::of(canvas.copy(area));
        }
    } else {
        // Pictures of different size or format cannot be compared, so both are kept whole.
        step.whole = true;
        step.was = Pixels::of(m_shown);
        step.became = Pixels::of(canvas);
    }
    m_bytes += step.bytes();
    m_steps.push_back(std::move(step));
    m_states.push_back(m_nextState++);
    ++m_position;
    m_shown = canvas.copy();
    // The newest step stays even when it alone passes the budget. Here the position equals the
    // step count, so it stays at least 1 after trimming.
    while (m_steps.size() > m_maxSteps || (m_bytes > m_budget && m_steps.size() > 1))
        dropOldest();
}

void UndoHistory::dropOldest()
{
    m_bytes -= m_steps.front().bytes();
    m_steps.pop_front();
    m_states.pop_front();
    // The current state keeps its place in the line while the front moves up.
    --m_position;
}

bool UndoHistory::place(QImage& picture, const Step& step, const Pixels& pixels)
{
    if (step.whole) {
        QImage whole = pixels.picture();
        if (whole.isNull())
            return false;
        picture = std::move(whole);
        return true;
    }
    // A step with no changed pixels leaves the picture as it is.
    if (pixels.size.isEmpty())
        return true;
    const QImage part = pixels.picture();
    // Bounds are checked before any copying, so a failure leaves the picture untouched.
    if (part.isNull() || step.at.x() + part.width() > picture.width() || step.at.y() + part.height() > picture.height())
        return false;
    const auto rowBytes = std::size_t(part.width()) * 4;
    // Four bytes per pixel: only 32-bit pictures are ever stored as rectangles.
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(picture.scanLine(step.at.y() + y) + std::size_t(step.at.x()) * 4, part.constScanLine(y), rowBytes);
    return true;
}

bool UndoHistory::undo(QImage& picture)
{
    if (!undoEnabled())
        return false;
    if (!place(m_shown, m_steps[m_position - 1], m_steps[m_position - 1].was))
        return false; // a step that cannot be read back is not taken
    --m_position;
    // The caller gets its own copy, so its edits do not reach m_shown.
    picture = m_shown.copy();
    return true;
}

bool UndoHistory::redo(QImage& picture)
{
    if (!redoEnabled())
        return false;
    if (!place(m_shown, m_steps[m_position], m_steps[m_position].became))
        return false;
    ++m_position;
    picture = m_shown.copy();
    return true;
}

} // namespace lumisona::canvas
