/*
 * Wraps the canvas view in a horizontally scrolling box, with a key column in its left margin and
 * a bar ruler that the window places above it. Zoom changes go through setZooms, which passes the
 * zooms to the view, the keys and the ruler, resizes the box and then restores the first visible
 * column. The horizontal scroll value is in view pixels, so every column conversion multiplies or
 * divides by the time zoom. The menu items exist only after fillMenu, so the methods that update
 * them check for null first. The readout, brush outline and zoom frame are children of the view,
 * placed in view pixels through toView.
 */
#include "canvas/view/CanvasScrollBox.h"

#include "canvas/ScoreCanvas.h"
#include "canvas/view/BarRuler.h"
#include "canvas/view/CanvasView.h"
#include "canvas/view/DottedOutline.h"
#include "canvas/view/KeyColumn.h"
#include "core/Layout.h"
#include "ui/MenuItems.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

#include <QPainter>

#include <algorithm>

namespace lumisona::canvas {

namespace {

// The note readout beside the pointer: black text on yellow, painted so whatever palette it
// inherits (the canvas box's dark background role turned a label's text near-yellow).
class NoteReadout final : public QLabel {
public:
    explicit NoteReadout(QWidget* parent) : QLabel(parent) { setMargin(2); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // It paints its own background and text rather than drawing through the palette it
        // inherits.
        p.fillRect(rect(), Qt::yellow);
        p.setPen(Qt::black);
        p.setFont(font());
        // The text is inset by the margin on every side.
        p.drawText(contentsRect().adjusted(margin(), margin(), -margin(), -margin()), Qt::AlignCenter, text());
    }
};

} // namespace

CanvasScrollBox::CanvasScrollBox(ScoreCanvas& canvas, QWidget* parent)
    : QScrollArea(parent), m_canvas(canvas), m_view(new CanvasView(canvas, this))
{
    setObjectName(QStringLiteral("canvasScrollBox"));
    // At 1x there is no vertical bar; canvasResized switches it to as-needed once the zoom is
    // above 1.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    // Past the canvas's last column the box shows its own darker background.
    setBackgroundRole(QPalette::Dark);
    m_view->setObjectName(QStringLiteral("canvasView"));
    setWidget(m_view);
    // Which note each row is, beside the canvas.
    m_keys = new KeyColumn(this);
    // The left viewport margin leaves room for the key column, which resizeEvent places there.
    setViewportMargins(KeyColumn::Width, 0, 0, 0);
    // moved already carries canvas pixels, so y is the row under the pointer; leaving the view
    // sends -1 to clear the highlight.
    connect(m_view, &CanvasView::moved, m_keys, [this](QPoint pixel) { m_keys->setPointerRow(pixel.y()); });
    connect(m_view, &CanvasView::left, m_keys, [this] { m_keys->setPointerRow(-1); });
    // At the zooms where the box scrolls down too, the keys scroll with the rows.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_keys, &KeyColumn::setScrolledDown);
    // The bars above the canvas, scrolled with it.
    m_ruler = new BarRuler(this); // the window puts it in its place, above the box
    // It stays hidden until setBeatGridShown(true).
    m_ruler->hide();
    // The ruler gets the same scroll value in view pixels as the canvas, so its columnAt agrees
    // with the view.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_ruler, &BarRuler::setScrolled);
    connect(m_ruler, &BarRuler::columnChosen, this, &CanvasScrollBox::columnChosen);
    // The window opens at its designed size; made wider or taller, the canvas takes the room.
    setMinimumWidth(core::layout::VisibleColumns + KeyColumn::Width);
    // Sizes the view and the box for the starting zoom.
    canvasResized();

    // As a child of the view, the readout scrolls with the canvas and is placed in view pixels.
    m_readout = new NoteReadout(m_view);
    m_readout->setObjectName(QStringLiteral("noteLabel"));
    m_readout->hide();
    m_readoutTimer = new QTimer(this);
    m_readoutTimer->setObjectName(QStringLiteral("positionLabelTimer"));
    // The readout disappears after one second unless setReadoutLifetime says otherwise.
    m_readoutTimer->setInterval(1000);
    connect(m_readoutTimer, &QTimer::timeout, m_readout, &QWidget::hide);
    connect(m_view, &CanvasView::zoomStepRequested, this,
            [this](int step, bool timeOnly) { setZooms(timeOnly ? zoom() : zoom() + step, timeZoom() + step); });
}

void CanvasScrollBox::fillMenu(QMenu* view)
{
    m_zoomInItem =
        ui::addMenuItem(view, "zoomInAction", QStringLiteral("Zoom +"), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // Ctrl and = also zoom in, so the key works without Shift.
    m_zoomInItem->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    m_zoomOutItem =
        ui::addMenuItem(view, "zoomOutAction", QStringLiteral("Zoom -"), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    // Both zooms step together; past a limit the view's clamp leaves that zoom where it is.
    connect(m_zoomInItem, &QAction::triggered, this, [this] { setZooms(zoom() + 1, timeZoom() + 1); });
    connect(m_zoomOutItem, &QAction::triggered, this, [this] { setZooms(zoom() - 1, timeZoom() - 1); });
    // The time alone: more or fewer bars in the window, the rows as tall as they are (Alt, not
    // Shift: where "+" takes Shift, Ctrl and "+" is already Ctrl+Shift).
    m_timeZoomInItem = ui::addMenuItem(view, "timeZoomInAction", QStringLiteral("Zoom tiempo +"),
                                       QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Plus));
    m_timeZoomOutItem = ui::addMenuItem(view, "timeZoomOutAction", QStringLiteral("Zoom tiempo -"),
                                        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Minus));
    connect(m_timeZoomInItem, &QAction::triggered, this, [this] { setZooms(zoom(), timeZoom() + 1); });
    connect(m_timeZoomOutItem, &QAction::triggered, this, [this] { setZooms(zoom(), timeZoom() - 1); });
    // The items now exist, so their enabled states can be set.
    showZoomItems();

    m_beatGridItem = ui::addMenuItem(view, "beatGridAction", QStringLiteral("Compases y tiempos"));
    m_beatGridItem->setCheckable(true);
    m_beatGridItem->setChecked(beatGridShown());
    // setBeatGridShown sets this item with its signals blocked, so only a user toggle reaches here
    // and emits beatGridChanged.
    connect(m_beatGridItem, &QAction::toggled, this, [this](bool on) {
        setBeatGridShown(on);
        emit beatGridChanged();
    });
    QMenu* beats = view->addMenu(QStringLiteral("Tiempos por compás"));
    beats->setObjectName(QStringLiteral("beatsPerBarMenu"));
    m_beatsPerBarItems = new QActionGroup(this);
    // The choices run from 2 to 7 beats; the action group keeps one checked at a time.
    for (int count = 2; count <= 7; ++count) {
        QAction* item = beats->addAction(QString::number(count));
        item->setObjectName(QStringLiteral("beatsPerBar%1Action").arg(count));
        item->setCheckable(true);
        item->setChecked(count == beatGrid().beatsPerBar);
        item->setData(count);
        m_beatsPerBarItems->addAction(item);
    }
    QMenu* snap = view->addMenu(QStringLiteral("Ajustar al tiempo"));
    snap->setObjectName(QStringLiteral("snapMenu"));
    m_snapItems = new QActionGroup(this);
    // The number is how many parts a beat is split into; 0 turns snapping off.
    const std::pair<int, const char*> snaps[] = {
        {0, "No ajustar"}, {1, "Al tiempo"}, {2, "Al medio tiempo"}, {4, "Al cuarto de tiempo"}};
    for (const auto& [parts, text] : snaps) {
        QAction* item = snap->addAction(QString::fromUtf8(text));
        item->setObjectName(QStringLiteral("snap%1Action").arg(parts));
        item->setCheckable(true);
        item->setChecked(parts == m_snapParts);
        item->setData(parts);
        m_snapItems->addAction(item);
    }
    // triggered fires on user choice only, not on the setChecked calls in setSnapParts.
    connect(m_snapItems, &QActionGroup::triggered, this, [this](QAction* item) {
        setSnapParts(item->data().toInt());
        emit beatGridChanged();
    });
    connect(m_beatsPerBarItems, &QActionGroup::triggered, this, [this](QAction* item) {
        // The grid is copied and only its beats per bar changed.
        core::BeatGrid grid = beatGrid();
        grid.beatsPerBar = item->data().toInt();
        setBeatGrid(grid);
        emit beatGridChanged();
    });
}

void CanvasScrollBox::setBeatGrid(const core::BeatGrid& grid)
{
    // The view keeps its own shown state; only the grid changes.
    m_view->setBeatGrid(grid, m_view->beatGridShown());
    m_ruler->setGrid(grid);
    // Before fillMenu there are no items to check.
    if (m_beatsPerBarItems)
        for (QAction* item : m_beatsPerBarItems->actions())
            item->setChecked(item->data().toInt() == grid.beatsPerBar);
}

void CanvasScrollBox::setBeatGridShown(bool shown)
{
    m_view->setBeatGrid(m_view->beatGrid(), shown);
    m_ruler->setVisible(shown);
    if (m_beatGridItem) {
        // Blocking toggled keeps the fillMenu handler from running again and emitting
        // beatGridChanged.
        const QSignalBlocker quiet(m_beatGridItem);
        m_beatGridItem->setChecked(shown);
    }
}

void CanvasScrollBox::setSnapParts(int parts)
{
    // Any value other than 1, 2 or 4 becomes 0, so 3 means no snapping.
    m_snapParts = parts == 1 || parts == 2 || parts == 4 ? parts : 0;
    if (m_snapItems)
        for (QAction* item : m_snapItems->actions())
            item->setChecked(item->data().toInt() == m_snapParts);
}

int CanvasScrollBox::snapColumn(int column) const
{
    return m_snapParts == 0 ? column : beatGrid().snap(column, m_snapParts);
}

bool CanvasScrollBox::beatGridShown() const { return m_view->beatGridShown(); }

const core::BeatGrid& CanvasScrollBox::beatGrid() const { return m_view->beatGrid(); }

int CanvasScrollBox::zoom() const { return m_view->zoom(); }

int CanvasScrollBox::timeZoom() const { return m_view->timeZoom(); }

// A scroll value of 250 at time zoom 4 gives column 62.
int CanvasScrollBox::firstVisibleColumn() const { return horizontalScrollBar()->value() / m_view->timeZoom(); }

// At least 1, so follow never pages by zero columns.
int CanvasScrollBox::visibleColumns() const { return std::max(1, viewport()->width() / m_view->timeZoom()); }

void CanvasScrollBox::scrollToColumn(int column) { horizontalScrollBar()->setValue(column * m_view->timeZoom()); }

// At 1x the box is as tall as the canvas; magnified, it takes what room the window has, up
// to the whole canvas, and scrolls vertically when that is less: the controls below stay in
// the window at any zoom, and the window's smallest size is the same at every zoom.
void CanvasScrollBox::canvasResized()
{
    m_view->syncSize();
    const int zoom = m_view->zoom();
    const int bar = horizontalScrollBar()->sizeHint().height();
    setVerticalScrollBarPolicy(zoom > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The minimum is the canvas height at 1x and the maximum its height at the current zoom, plus
    // the always-shown scroll bar: height 128 at zoom 3 gives 128 to 384, each plus the bar.
    setMinimumHeight(m_canvas.height() + bar);
    setMaximumHeight(m_canvas.height() * zoom + bar);
    // At 1x the box is fixed in height; magnified, it grows with the window.
    setSizePolicy(QSizePolicy::Expanding, zoom > 1 ? QSizePolicy::Expanding : QSizePolicy::Fixed);
}

void CanvasScrollBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    const QRect area = viewport()->geometry();
    // The key column sits in the left margin beside the viewport, exactly as tall as it.
    m_keys->setGeometry(area.left() - KeyColumn::Width, area.top(), KeyColumn::Width, area.height());
}

void CanvasScrollBox::setZooms(int pitchZoom, int timeZoom)
{
    // The first visible column is read before the zoom changes, so the left edge can be restored
    // after.
    const int column = firstVisibleColumn();
    m_view->setZooms(pitchZoom, timeZoom);
    m_keys->setZoom(m_view->zoom());
    m_ruler->setZoom(m_view->timeZoom());
    // The view must have its new size before scrolling, or the scroll bar's range would still be
    // the old one.
    canvasResized();
    scrollToColumn(column);
    // The magnifier's frame stays shown, at the new scale.
    if (m_zoomFrame && !m_zoomFrame->isHidden())
        m_zoomFrame->setGeometry(m_view->toView(m_zoomFrameArea.adjusted(-1, -1, 1, 1)));
    showZoomItems();
    emit zoomChanged(m_view->zoom(), m_view->timeZoom());
}

void CanvasScrollBox::showZoomItems()
{
    if (!m_zoomInItem)
        return;
    // Zoom + stays enabled while either zoom is below the maximum; Zoom - while either is above 1.
    m_zoomInItem->setEnabled(m_view->zoom() < CanvasView::MaxZoom || m_view->timeZoom() < CanvasView::MaxZoom);
    m_zoomOutItem->setEnabled(m_view->zoom() > 1 || m_view->timeZoom() > 1);
    m_timeZoomInItem->setEnabled(m_view->timeZoom() < CanvasView::MaxZoom);
    m_timeZoomOutItem->setEnabled(m_view->timeZoom() > 1);
}

bool CanvasScrollBox::follow(int column, bool uniform, bool following)
{
    const int visible = visibleColumns();
    const int first = firstVisibleColumn();
    int scrolled = first;
    // Paging moves one page at a time: with 100 visible and first 200, column 350 gives 300 (300 +
    // 100 < 350), and column 150 gives 100.
    if (!uniform) {
        if (scrolled > column)
            scrolled -= visible;
        if (scrolled + visible < column)
            scrolled += visible;
    } else if (following) {
        // Centred: column 500 with 100 visible gives 450; uniform without following never scrolls.
        scrolled = column - visible / 2;
    }
    // Never scrolls before column 0; the scroll bar keeps values within its own range.
    scrolled = std::max(0, scrolled);
    if (scrolled == first)
        return false;
    scrollToColumn(scrolled);
    return true;
}

void CanvasScrollBox::keepInSight(int left, int reach)
{
    QScrollBar* bar = horizontalScrollBar();
    const int zoom = m_view->timeZoom();
    const int visible = viewport()->width();
    const int before = bar->value();
    // When the reach passes the right edge, the view scrolls so that it is just in sight, and this
    // wins over the left edge.
    if (reach * zoom > bar->value() + visible)
        bar->setValue(reach * zoom - visible);
    else if (left * zoom < bar->value())
        bar->setValue(std::max(0, left * zoom));
    // The pointer moves with the canvas, so it stays over the column it was drawing in.
    if (const int scrolled = bar->value() - before; scrolled != 0)
        QCursor::setPos(QCursor::pos() - QPoint(scrolled, 0));
}

void CanvasScrollBox::showReadout(QPoint at, const QString& text)
{
    m_readout->setText(text);
    m_readout->adjustSize();
    const int scroll = horizontalScrollBar()->value();
    const QPoint pointer(at.x() * m_view->timeZoom(), at.y() * m_view->zoom());
    // Below and to the right of the pointer near the top and left, above and to the left
    // otherwise: at (100, 70) with both zooms 2 and no scroll, pointer (200, 140) puts it at (203,
    // 122).
    const int y = at.y() <= 64 ? pointer.y() + 3 : pointer.y() - 18;
    const int x = pointer.x() - scroll <= 620 ? pointer.x() + 3 : pointer.x() - 60;
    m_readout->move(x, y);
    m_readout->show();
    m_readout->raise();
    // Restarting only a running timer gives an expiring readout its full lifetime from this latest
    // show, and leaves a non-expiring one stopped.
    if (m_readoutTimer->interval() > 0 && m_readoutTimer->isActive())
        m_readoutTimer->start();
}

void CanvasScrollBox::hideReadout() { m_readout->hide(); }

void CanvasScrollBox::setReadoutLifetime(int intervalMs, bool expires)
{
    m_readoutTimer->setInterval(intervalMs);
    // Whether the readout expires is decided by whether the timer runs.
    if (expires)
        m_readoutTimer->start();
    else
        m_readoutTimer->stop();
}

void CanvasScrollBox::showBrushOutline(const QRect& area, bool round)
{
    // Created on first use.
    if (!m_brushOutline) {
        m_brushOutline = new DottedOutline(m_view);
        m_brushOutline->setObjectName(QStringLiteral("brushOutline"));
    }
    m_brushOutline->setRound(round);
    m_brushOutline->setGeometry(m_view->toView(area));
    m_brushOutline->show();
    m_brushOutline->raise();
}

void CanvasScrollBox::hideBrushOutline()
{
    if (m_brushOutline)
        m_brushOutline->hide();
}

void CanvasScrollBox::showZoomFrame(const QRect& frame, bool shown)
{
    if (!m_zoomFrame) {
        m_zoomFrame = new DottedOutline(m_view);
        m_zoomFrame->setObjectName(QStringLiteral("zoomFrame"));
    }
    m_zoomFrameArea = frame;
    // One canvas pixel of margin on each side, so the dotted line surrounds the area instead of
    // covering its edge.
    m_zoomFrame->setGeometry(m_view->toView(frame.adjusted(-1, -1, 1, 1)));
    m_zoomFrame->setVisible(shown);
    if (shown) {
        const QRect shownFrame = m_view->toView(frame);
        // A horizontal margin of half the frame's width brings the whole frame into sight when it
        // fits; vertically only the centre is needed.
        ensureVisible(shownFrame.center().x(), shownFrame.center().y(), shownFrame.width() / 2, 0);
    }
}

void CanvasScrollBox::hideZoomFrame()
{
    if (m_zoomFrame)
        m_zoomFrame->hide();
}

} // namespace lumisona::canvas
