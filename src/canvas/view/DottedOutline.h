#pragma once

#include <QWidget>

namespace lumisona::canvas {

// A dotted white outline over the canvas that the pointer passes through: the brush's
// reach, or the magnifier's frame.
class DottedOutline : public QWidget {
public:
    explicit DottedOutline(QWidget* parent);
    void setRound(bool round);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_round = false;
};

} // namespace lumisona::canvas
