#pragma once

#include <QWidget>

class QToolButton;

namespace lumisona::ui {

// A pair of arrow buttons with a position inside a range, beside an edit box that
// shows the number (the edit box belongs to the owner).
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(int minimum, int maximum, int position, QWidget* parent = nullptr);

    int position() const { return m_position; }
    // Sets the position clamped to the range; does not emit clicked.
    void setPosition(int position);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }

    void stepUp();
    void stepDown();

    // Names the arrows after what they change: "Aumentar polifonía" with its tooltip.
    // Until then they are called "Aumentar" and "Disminuir".
    void describeArrows(const QString& upName, const QString& upHint, const QString& downName, const QString& downHint);

signals:
    void clicked();

private:
    QToolButton* m_up;
    QToolButton* m_down;
    int m_min;
    int m_max;
    int m_position;
};

} // namespace lumisona::ui
