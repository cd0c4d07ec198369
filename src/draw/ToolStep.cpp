/*
 * Draws one step of a drawing tool on a 32-bit picture and returns the rectangle the step may have
 * changed, for repainting. Fill and spray write pixels directly; the shapes, lines and points go
 * through StepPainter, a QPainter on the picture with antialiasing off and the step's colour,
 * width, line style and fill. isShapeTool names the four tools whose steps are previewed while
 * they are dragged.
 */
#include "draw/ToolStep.h"

#include "draw/FloodFill.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace lumisona::draw {

namespace {

Qt::PenStyle penStyle(LineStyle style)
{
    switch (style) {
    case LineStyle::Solid:
        return Qt::SolidLine;
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::DashDot:
        return Qt::DashDotLine;
    case LineStyle::DashDotDot:
        return Qt::DashDotDotLine;
    }
    // Reached only for a value outside the listed styles.
    return Qt::SolidLine;
}

// The box whose corners are A and B, right and bottom edges excluded, as the shapes use it.
QRect boxOf(QPoint a, QPoint b)
{
    const int left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    const int top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    // Example: a = (10, 5), b = (4, 8) gives left 4, right 10, top 5, bottom 8, so columns 4..9
    // and rows 5..7. Equal x or y coordinates give a width or height of 0.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// A pen point of width w at p: w x w pixels, from p - w/2.
QRect pointBox(QPoint p, int w)
{
    // With w = 5, h = 2 and the box spans p - 2 to p + 2. With w = 4 it spans p - 2 to p + 1, one
    // pixel more on the left and top.
    const int h = w / 2;
    return QRect(p.x() - h, p.y() - h, w, w);
}

class StepPainter {
public:
    StepPainter(QImage& picture, const ToolStepInput& step) : m_painter(&picture), m_step(step)
    {
        m_painter.setRenderHint(QPainter::Antialiasing, false);
    }

    void outlinePen()
    {
        const int width = m_step.options.penWidth();
        QPen pen(QColor::fromRgb(m_step.colour), width, penStyle(m_step.options.lineStyle), Qt::FlatCap, Qt::MiterJoin);
        m_painter.setPen(pen);
        m_painter.setBrush(m_step.options.fill ? QBrush(QColor::fromRgb(m_step.colour)) : Qt::NoBrush);
    }

    // A solid point, square or round, in the given colour.
    QRect point(QPoint p, QRgb colour, bool square)
    {
        const QRect box = pointBox(p, m_step.options.lineWidth);
        // A point two pixels wide or less is always filled as a square.
        if (square || box.width() <= 2) {
            m_painter.fillRect(box, QColor::fromRgb(colour));
        } else {
            m_painter.setPen(Qt::NoPen);
            m_painter.setBrush(QColor::fromRgb(colour));
            m_painter.drawEllipse(box);
        }
        return box;
    }

    QPainter& painter() { return m_painter; }

private:
    QPainter m_painter;
    const ToolStepInput& m_step;
};

QRect drawSine(StepPainter& p, const ToolStepInput& s)
{
    // One full sine period is drawn over the columns after A up to B; a B left of or level with A
    // draws nothing. Example: length 4 and amplitude 10 give y offsets 10, 0, -10, 0 for i = 1..4,
    // so the first half-wave goes down the picture.
    const int length = s.b.x() - s.a.x();
    if (length <= 0)
        return {};
    const int amplitude = s.b.y() - s.a.y();
    QRect changed;
    for (int i = 1; i <= length; ++i) {
        const int x = s.a.x() + i;
        const int y = s.a.y() + int(std::nearbyint(std::sin(i * std::numbers::pi * 2 / length) * amplitude));
        if (s.options.fill) {
            p.painter().setPen(QPen(QColor::fromRgb(s.colour), 1));
            // With fill on, each column gets a one-pixel line from A's row to the curve.
            p.painter().drawLine(x, s.a.y(), x, y);
            changed |= QRect(QPoint(x, std::min(y, s.a.y())), QPoint(x, std::max(y, s.a.y())));
        } else {
            changed |= p.point({x, y}, s.colour, s.options.squarePoints);
        }
    }
    return changed;
}

QRect drawLine(StepPainter& p, const ToolStepInput& s)
{
    p.outlinePen();
    p.painter().drawLine(s.a, s.b);
    const int w = s.options.penWidth();
    // The reported rectangle is grown by the pen width on every side.
    QRect changed = QRect(s.a, s.b).normalized().adjusted(-w, -w, w, w);
    // Flat caps stop exactly at the end points, so a wide solid line with square points gets a
    // square stamped at each end.
    if (s.options.squarePoints && s.options.lineStyle == LineStyle::Solid && w > 1) {
        changed |= p.point(s.a, s.colour, true);
        changed |= p.point(s.b, s.colour, true);
    }
    return changed;
}

QRect drawSpray(QImage& picture, const ToolStepInput& s, std::mt19937& random)
{
    // Each of sprayDensity dots lands at a random distance of 0 to diameter - 1 from B, at an
    // angle of 0.00 to 6.99 radians in hundredths. Coordinates are truncated toward zero, and dots
    // off the picture are skipped. Each dot is written as one raw 32-bit pixel, so the picture
    // must use a 32-bit format.
    const int diameter = std::max(1, s.options.sprayDiameter);
    std::uniform_int_distribution<int> radius(0, diameter - 1);
    std::uniform_int_distribution<int> hundredths(0, 699);
    QRect changed;
    for (int i = 0; i < s.options.sprayDensity; ++i) {
        const int r = radius(random);
        const double angle = hundredths(random) / 100.0;
        const QPoint dot(int(std::trunc(std::cos(angle) * r + s.b.x())),
                         int(std::trunc(std::sin(angle) * r + s.b.y())));
        if (!picture.rect().contains(dot))
            continue;
        reinterpret_cast<QRgb*>(picture.scanLine(dot.y()))[dot.x()] = s.colour;
        changed |= QRect(dot, dot);
    }
    return changed;
}

} // namespace

bool isShapeTool(Tool tool)
{
    return tool == Tool::Rectangle || tool == Tool::Ellipse || tool == Tool::Sine || tool == Tool::Line;
}

QRect drawToolStep(QImage& picture, const ToolStepInput& s, std::mt19937& random)
{
    switch (s.tool) {
    // Fill starts at A and spray centres on B; both write pixels without a QPainter.
    case Tool::Fill:
        return floodFill(picture, s.a, s.colour);
    case Tool::Spray:
        return drawSpray(picture, s, random);
    default:
        break;
    }
    StepPainter p(picture, s);
    switch (s.tool) {
    case Tool::Rectangle: {
        p.outlinePen();
        const QRect box = boxOf(s.a, s.b);
        if (box.width() <= 0 || box.height() <= 0)
            return {};
        // The stroke runs along the box's inside edge; a one-pixel pen covers the box exactly.
        const int w = s.options.penWidth();
        // The inset is half the pen width, rounded down on the left and top and up on the right
        // and bottom: a pen 3 wide gives adjusted(1, 1, -2, -2). The whole box is reported as
        // changed.
        p.painter().drawRect(box.adjusted(w / 2, w / 2, -(w + 1) / 2, -(w + 1) / 2));
        return box;
    }
    case Tool::Ellipse: {
        p.outlinePen();
        const QRect box = boxOf(s.a, s.b);
        if (box.width() <= 0 || box.height() <= 0)
            return {};
        const int w = s.options.penWidth();
        p.painter().drawEllipse(box.adjusted(w / 2, w / 2, -(w + 1) / 2, -(w + 1) / 2));
        return box;
    }
    case Tool::Sine:
        return drawSine(p, s);
    case Tool::Line:
        return drawLine(p, s);
    case Tool::Point:
        // Points and the eraser draw at B, the pointer's newest position; the eraser uses the
        // background colour.
        return p.point(s.b, s.colour, s.options.squarePoints);
    case Tool::Eraser:
        return p.point(s.b, s.background, s.options.squarePoints);
    default:
        return {};
    }
}

} // namespace lumisona::draw
