#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace lumisona::draw {

// Where the magnifier looks and how much it enlarges: the zoom frame on the canvas (canvas
// pixels) and a ratio per axis, 2..25, with which the frame fills the magnifier's picture.
class MagnifierGeometry {
public:
    static constexpr int MinRatio = 2;
    static constexpr int MaxRatio = 25;

    explicit MagnifierGeometry(QSize picture = {345, 311}) : m_picture(picture) {}

    // Aims at a dragged rectangle: each ratio is the picture's size over the frame's,
    // and the frame is resized to what the ratio shows, around the same centre. A
    // rectangle without width or height changes nothing.
    void aim(const QRect& dragged, QSize canvas);
    // A new ratio keeps the frame's centre; a frame that would leave the canvas takes the
    // next larger ratio, up to 25 (beyond which the frame stays as it is).
    void setHorizontalRatio(int ratio, QSize canvas);
    void setVerticalRatio(int ratio, QSize canvas);
    void setPictureSize(QSize picture, QSize canvas);
    // Moves the frame (the scroll bars), kept on the canvas.
    void moveTo(QPoint topLeft, QSize canvas);

    QRect frame() const { return m_frame; }
    int horizontalRatio() const { return m_horizontal; }
    int verticalRatio() const { return m_vertical; }
    QSize pictureSize() const { return m_picture; }
    // A point of the magnifier's picture on the canvas.
    QPoint toCanvas(QPoint picturePoint) const;
    // "Lupa - Proporcional" or "Lupa - Desproporcionada".
    QString caption() const;
    QString ratioText() const;

private:
    QRect frameFor(int horizontal, int vertical) const;

    QSize m_picture;
    QRect m_frame{0, 0, 172, 155};
    int m_horizontal = MinRatio;
    int m_vertical = MinRatio;
};

} // namespace lumisona::draw
