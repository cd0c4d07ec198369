#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <deque>

namespace lumisona::canvas {

// The pictures behind "Deshacer" and "Rehacer": a line of states, each reached from the one
// before by the change a step made. Only the picture of the current state is kept whole; a
// step keeps the rectangle it changed, before and after (packed when large), so a stroke on
// a 20 000-column canvas costs its own rectangle, not the canvas. The oldest steps are
// dropped when more than `maxSteps` are kept or their bytes pass `budgetBytes`.
//
// Each state has a number of its own, never given twice, so that what an owner keeps per
// state (see Score) can follow the line as it grows and is cut.
//
// Threading: user-interface thread only.
class UndoHistory {
public:
    static constexpr std::size_t DefaultBudgetBytes = std::size_t(256) << 20;
    static constexpr int DefaultMaxSteps = 1000;

    explicit UndoHistory(std::size_t budgetBytes = DefaultBudgetBytes, int maxSteps = DefaultMaxSteps);

    // Start-up: one state, the freshly filled canvas.
    void reset(const QImage& startupPicture);

    // A new state after the current one: what could be redone is gone. `extraBytes`: what
    // the owner keeps for the step besides its pixels, counted against the budget.
    void takeSnapshot(const QImage& canvas, std::size_t extraBytes = 0);
    // Load the previous / next state's picture; false when there is none.
    bool undo(QImage& picture);
    bool redo(QImage& picture);

    bool undoEnabled() const { return m_position > 0; }
    bool redoEnabled() const { return m_position < m_steps.size(); }
    int stepsBack() const { return int(m_position); }
    int stepsForward() const { return int(m_steps.size() - m_position); }

    // The picture of the current state.
    const QImage& currentPicture() const { return m_shown; }
    std::uint64_t currentState() const { return m_states[m_position]; }
    // Whether the state numbered `state` is still in the line.
    bool holds(std::uint64_t state) const;
    // What the steps keep (pixels and the owner's extra bytes), not counting the current picture.
    std::size_t bytesHeld() const { return m_bytes; }

private:
    // A rectangle of pixels, raw or packed.
    struct Pixels {
        QSize size;
        QImage::Format format = QImage::Format_RGB32;
        QByteArray bytes;
        bool packed = false;
        static Pixels of(const QImage& picture);
        QImage picture() const;
    };
    // From one state to the next: where the picture changed, and its pixels there on either
    // side; a change of size keeps both pictures whole.
    struct Step {
        QPoint at;
        bool whole = false; // the pictures were kept whole
        Pixels was, became;
        std::size_t extraBytes = 0;
        std::size_t bytes() const { return std::size_t(was.bytes.size() + became.bytes.size()) + extraBytes; }
    };
    // Puts a step's pixels into the picture; false (the picture unchanged) when they cannot be read.
    static bool place(QImage& picture, const Step& step, const Pixels& pixels);
    void dropOldest();

    std::size_t m_budget;
    std::size_t m_maxSteps;
    std::deque<Step> m_steps;           // m_steps[i] leads from m_states[i] to m_states[i + 1]
    std::deque<std::uint64_t> m_states; // the states' numbers, rising
    std::size_t m_position = 0;         // the current state's place in m_states
    std::uint64_t m_nextState = 0;
    std::size_t m_bytes = 0;
    QImage m_shown;
};

} // namespace lumisona::canvas
