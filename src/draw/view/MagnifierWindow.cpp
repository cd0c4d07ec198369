/*
 * Shows a magnified, editable view of a rectangle of the score canvas. MagnifierGeometry holds the
 * frame and the per-axis ratios. Four scroll bars edit that geometry, and showGeometry() writes it
 * back to the bars, the status label and the title, and emits frameChanged() so the canvas can
 * mark the frame. aim() turns the window on; switchOff() and closing turn it off. While it is on,
 * the picture is drawn from the canvas image plus the session overlay. Mouse events in the picture
 * are converted to canvas points and forwarded to the PaintSession.
 */
#include "draw/view/MagnifierWindow.h"

#include "canvas/ScoreCanvas.h"
#include "core/ColourValue.h"
#include "draw/PaintSession.h"
#include "ui/Accessible.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

namespace lumisona::draw {

// The scroll bars start disabled and stay that way until aim() turns the magnifier on. Column and
// row get their real ranges in showGeometry().
MagnifierWindow::MagnifierWindow(canvas::ScoreCanvas& canvas, PaintSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), m_canvas(canvas), m_session(session)
{
    setObjectName(QStringLiteral("MagnifierWindow"));
    setWindowTitle(QStringLiteral("Lupa"));
    m_picture = new QWidget(this);
    m_picture->setObjectName(QStringLiteral("magnifiedPicture"));
    m_picture->setMinimumSize(100, 60);
    m_picture->setCursor(Qt::CrossCursor);
    // Mouse tracking makes moves arrive with no button held, so the session sees hover moves as
    // well.
    m_picture->setMouseTracking(true);
    m_picture->installEventFilter(this);
    ui::accessible::describe(m_picture, QStringLiteral("Imagen aumentada"),
                             QStringLiteral("Pinte aquí el dibujo punto a punto"));
    auto bar = [this](const char* name, Qt::Orientation orientation, int min, int max, const QString& spokenName,
                      const QString& hint) {
        auto* b = new QScrollBar(orientation, this);
        b->setObjectName(QLatin1String(name));
        b->setRange(min, max);
        ui::accessible::describe(b, spokenName, hint);
        b->setEnabled(false);
        return b;
    };
    m_column = bar("columnBar", Qt::Horizontal, 0, 720, QStringLiteral("Columna de la lupa"),
                   QStringLiteral("Primera columna del dibujo que muestra la lupa"));
    m_row = bar("rowBar", Qt::Vertical, 0, 127, QStringLiteral("Fila de la lupa"),
                QStringLiteral("Primera fila del dibujo que muestra la lupa"));
    m_horizontalRatio = bar("horizontalRatioBar", Qt::Horizontal, 2, 25, QStringLiteral("Aumento horizontal"),
                            QStringLiteral("Aumento horizontal"));
    m_verticalRatio = bar("verticalRatioBar", Qt::Vertical, 2, 25, QStringLiteral("Aumento vertical"),
                          QStringLiteral("Aumento vertical"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("ratioStatus"));
    m_status->setAlignment(Qt::AlignRight);
    auto* tools = new QPushButton(QStringLiteral("Herramientas"), this);
    tools->setObjectName(QStringLiteral("toolsButton"));
    ui::accessible::describe(tools, QStringLiteral("Herramientas"),
                             QStringLiteral("Muestra las herramientas de dibujo"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_picture, 0, 0);
    grid->addWidget(m_row, 0, 1);
    grid->addWidget(m_verticalRatio, 0, 2);
    grid->addWidget(m_column, 1, 0);
    grid->addWidget(m_horizontalRatio, 2, 0);
    grid->addWidget(tools, 2, 1, 1, 2);
    grid->addWidget(m_status, 3, 0, 1, 3);
    resize(345 + 70, 311 + 105);

    connect(tools, &QPushButton::clicked, this, &MagnifierWindow::toolsRequested);
    // Each bar handler returns early while showGeometry() is setting the bars itself. Without this
    // guard, programmatic setValue calls would feed half-updated values back into the geometry.
    // The geometry clamps against the image size, and showGeometry() then shows the values it
    // kept.
    connect(m_horizontalRatio, &QScrollBar::valueChanged, this, [this](int r) {
        if (m_updating)
            return;
        m_geometry.setHorizontalRatio(r, m_canvas.image().size());
        showGeometry();
    });
    connect(m_verticalRatio, &QScrollBar::valueChanged, this, [this](int r) {
        if (m_updating)
            return;
        m_geometry.setVerticalRatio(r, m_canvas.image().size());
        showGeometry();
    });
    // Moving the column keeps the current top row, and moving the row keeps the current left
    // column.
    connect(m_column, &QScrollBar::valueChanged, this, [this](int column) {
        if (m_updating)
            return;
        m_geometry.moveTo({column, m_geometry.frame().top()}, m_canvas.image().size());
        showGeometry();
    });
    connect(m_row, &QScrollBar::valueChanged, this, [this](int row) {
        if (m_updating)
            return;
        m_geometry.moveTo({m_geometry.frame().left(), row}, m_canvas.image().size());
        showGeometry();
    });
}

// The layout is activated before the picture size is read, so the ratios are computed for the size
// the picture will actually have. After aiming, the window is shown and raised again.
void MagnifierWindow::aim(const QRect& dragged)
{
    // The ratios follow from the picture's size, which is known once the window is laid
    // out: the first time, it is shown first.
    show();
    raise();
    if (layout())
        layout()->activate();
    m_geometry.setPictureSize(m_picture->size(), m_canvas.image().size());
    m_geometry.aim(dragged, m_canvas.image().size());
    // m_on is set before showGeometry() so that frameChanged() reports the frame as shown.
    m_on = true;
    for (QScrollBar* b : {m_column, m_row, m_horizontalRatio, m_verticalRatio})
        b->setEnabled(true);
    showGeometry();
    show();
    raise();
}

void MagnifierWindow::switchOff()
{
    m_on = false;
    for (QScrollBar* b : {m_column, m_row, m_horizontalRatio, m_verticalRatio})
        b->setEnabled(false);
    // Emitting with shown = false lets the canvas drop its frame. The repaint then fills the
    // picture with the background colour.
    emit frameChanged(m_geometry.frame(), false);
    m_picture->update();
}

void MagnifierWindow::setGrid(bool shown)
{
    m_grid = shown;
    m_picture->update();
}

void MagnifierWindow::refresh()
{
    // While off, the picture is only a background fill, so canvas changes need no repaint.
    if (m_on)
        m_picture->update();
}

void MagnifierWindow::showGeometry()
{
    // Ranges are set before values so that a new position is not clamped to the previous range.
    // The column range is the canvas width minus the frame width, floored at 0: a 720-wide canvas
    // and a 40-wide frame allow columns 0..680.
    m_updating = true;
    const QRect frame = m_geometry.frame();
    m_horizontalRatio->setValue(m_geometry.horizontalRatio());
    m_verticalRatio->setValue(m_geometry.verticalRatio());
    m_column->setRange(0, std::max(0, m_canvas.width() - frame.width()));
    m_row->setRange(0, std::max(0, m_canvas.height() - frame.height()));
    m_column->setValue(frame.left());
    m_row->setValue(frame.top());
    m_updating = false;
    m_status->setText(m_geometry.ratioText());
    setWindowTitle(m_geometry.caption());
    emit frameChanged(frame, m_on);
    m_picture->update();
}

void MagnifierWindow::paintPicture()
{
    QPainter p(m_picture);
    // When off, the picture shows the canvas background colour and nothing of the drawing.
    if (!m_on) {
        p.fillRect(m_picture->rect(), QColor(core::colourvalue::toRgb(m_canvas.backgroundColour())));
        return;
    }
    const QRect frame = m_geometry.frame();
    const int h = m_geometry.horizontalRatio(), v = m_geometry.verticalRatio();
    // Nearest neighbour: every canvas pixel a block of h x v picture pixels; a shape being
    // dragged shows over it as on the canvas.
    const QRect target(0, 0, frame.width() * h, frame.height() * v);
    p.drawImage(target, m_canvas.image(), frame);
    if (!m_session.overlay().isNull())
        p.drawImage(target, m_session.overlay(), frame);
    if (!m_grid)
        return;
    p.setPen(QColor(0x80, 0x80, 0x80));
    // There are width + 1 vertical lines, at 0, h, 2h and so on; a 20-wide frame at h = 5 gets 21
    // lines from 0 to 100. Lines run across the whole picture, not only the target.
    for (int a = 0; a <= frame.width(); ++a)
        p.drawLine(a * h, 0, a * h, m_picture->height());
    for (int a = 0; a <= frame.height(); ++a)
        p.drawLine(0, a * v, m_picture->width(), a * v);
}

// Painting in the picture is painting on the canvas, one canvas pixel at a time.
bool MagnifierWindow::pictureMouse(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Events are consumed even when ignored, so the picture widget never handles the mouse itself.
    // The magnifier and selection tools do nothing inside the magnified view.
    if (!m_on || m_session.tool() == Tool::Magnifier || m_session.tool() == Tool::Selection)
        return true;
    const QPoint at = m_geometry.toCanvas(mouse->position().toPoint());
    // The session is told the stroke comes from the magnifier only for the length of this one
    // call.
    m_session.setDrawingFromMagnifier(true);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_lastCanvasPoint = at;
        m_session.press(at, mouse->button(), mouse->buttons());
        break;
    case QEvent::MouseMove:
        // Several picture pixels map to one canvas pixel, so moves that stay inside the same
        // canvas pixel are dropped.
        if (at == m_lastCanvasPoint)
            break;
        m_lastCanvasPoint = at;
        m_session.move(at, mouse->buttons());
        break;
    case QEvent::MouseButtonRelease:
        m_session.release(at, mouse->button(), mouse->buttons());
        break;
    default:
        break;
    }
    m_session.setDrawingFromMagnifier(false);
    return true;
}

bool MagnifierWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture) {
        switch (event->type()) {
        case QEvent::Paint:
            // The picture is drawn here, not by its own paint handler, because the filter consumes
            // the Paint event.
            paintPicture();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return pictureMouse(event);
        case QEvent::Leave:
            // Leave is passed on to the session but not consumed.
            m_session.leave();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MagnifierWindow::closeEvent(QCloseEvent* event)
{
    // Closing turns the magnifier off, so the canvas frame goes away with the window.
    switchOff();
    QWidget::closeEvent(event);
}

void MagnifierWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // While off there is no frame to fit; aim() measures the picture again when it turns the
    // magnifier on.
    if (!m_on)
        return;
    m_geometry.setPictureSize(m_picture->size(), m_canvas.image().size());
    showGeometry();
}

} // namespace lumisona::draw
