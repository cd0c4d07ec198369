/*
 * Wires the floating stamp (a StampView owned by the canvas view) to clipboard commands and canvas
 * edits on the Score. Cut, copy, paste and mirror work on the stamp's frame. Pastes and offered
 * pictures become the stamp, placed either at the preferred paste column or where the frame
 * already is. Stamping writes into the canvas at each request, and a single snapshot is taken when
 * the button is released. An event filter on the stamp enables the Escape and Enter actions only
 * while the stamp is visible.
 */
#include "draw/view/StampCommands.h"

#include "canvas/view/CanvasView.h"
#include "core/ColourValue.h"
#include "core/Messages.h"
#include "draw/AreaEdits.h"
#include "draw/PaintSession.h"
#include "draw/view/StampView.h"
#include "score/Score.h"
#include "ui/MenuItems.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>

namespace lumisona::draw {

// The StampView is created with the canvas view as its parent, so Qt's parent ownership governs
// its lifetime.
StampCommands::StampCommands(score::Score& score, PaintSession& paint, canvas::CanvasView& view,
                             std::function<bool(int)> growCanvas, std::function<int()> pasteColumn, QObject* parent)
    : QObject(parent), m_score(score), m_paint(paint), m_stamp(new StampView(&view)),
      m_growCanvas(std::move(growCanvas)), m_pasteColumn(std::move(pasteColumn))
{
    connect(m_stamp, &StampView::stampRequested, this, &StampCommands::stampInto);
    connect(m_stamp, &StampView::released, this, &StampCommands::stampReleased);
    // Dragged past the canvas's end, the stamp makes room for itself, as painting does.
    connect(m_stamp, &StampView::dragged, this, [this](const QRect& area) {
        // QRect::right() is left + width - 1, so one is added to it. A stamp at x 700 that is 30
        // wide reaches 730; on a 720-wide canvas, 10 columns are requested.
        const int reach = area.right() + 1;
        if (const int width = m_score.canvas().width(); reach > width)
            m_growCanvas(reach - width);
        emit stampDragged(area);
    });
    // A press on the canvas or a change of tool removes the stamp.
    connect(&view, &canvas::CanvasView::pressed, m_stamp, &StampView::hideStamp);
    connect(&m_paint, &PaintSession::toolChanged, m_stamp, &StampView::hideStamp);
    connect(&m_paint, &PaintSession::areaSelected, this, &StampCommands::copySelection);
    // Escape drops a stamp being placed, the canvas unchanged; the key is the stamp's only
    // while one shows.
    m_dropStamp = new QAction(&view);
    m_dropStamp->setObjectName(QStringLiteral("dropStampAction"));
    m_dropStamp->setShortcut(QKeySequence(Qt::Key_Escape));
    // With window shortcuts, Escape and Enter act anywhere in the view's window, which is why they
    // stay disabled while no stamp shows.
    m_dropStamp->setShortcutContext(Qt::WindowShortcut);
    m_dropStamp->setEnabled(false);
    view.addAction(m_dropStamp);
    connect(m_dropStamp, &QAction::triggered, m_stamp, &StampView::hideStamp);
    // Enter (either key) stamps where the stamp is, as a click of the right button does: one
    // undo step; the stamp stays to be placed again.
    m_stampHere = new QAction(&view);
    m_stampHere->setObjectName(QStringLiteral("stampHereAction"));
    m_stampHere->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    m_stampHere->setShortcutContext(Qt::WindowShortcut);
    m_stampHere->setEnabled(false);
    view.addAction(m_stampHere);
    // Calling stampReleased() right after stampInto() makes each Enter press exactly one snapshot.
    connect(m_stampHere, &QAction::triggered, this, [this] {
        stampInto(m_stamp->area());
        stampReleased();
    });
    m_stamp->installEventFilter(this);
}

bool StampCommands::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed, never consumed, so the stamp still shows and hides normally.
    if (watched == m_stamp && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        m_dropStamp->setEnabled(event->type() == QEvent::Show);
        m_stampHere->setEnabled(event->type() == QEvent::Show);
        emit selectionShownChanged();
    }
    return QObject::eventFilter(watched, event);
}

void StampCommands::fillMenu(QMenu* edit)
{
    QAction* cut = ui::addMenuItem(edit, "cutAction", QStringLiteral("Cortar"), QKeySequence(Qt::CTRL | Qt::Key_X));
    QAction* copy = ui::addMenuItem(edit, "copyAction", QStringLiteral("Copiar"), QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction* paste = ui::addMenuItem(edit, "pasteAction", QStringLiteral("Pegar"), QKeySequence(Qt::CTRL | Qt::Key_V));
    QAction* statistics = ui::addMenuItem(edit, "statisticsAction", QStringLiteral("Estadistica"));
    connect(cut, &QAction::triggered, this, &StampCommands::cutArea);
    connect(copy, &QAction::triggered, this, &StampCommands::copyArea);
    // A paste from the menu goes to the preferred paste column.
    connect(paste, &QAction::triggered, this, [this] { pasteArea(true); });
    connect(statistics, &QAction::triggered, this, &StampCommands::countNotes);
}

// With no stamp showing, the result is an empty QRect, which callers read as no selection.
QRect StampCommands::selectedArea() const { return m_stamp->isShown() ? m_stamp->area() : QRect(); }

void StampCommands::hide() { m_stamp->hideStamp(); }

void StampCommands::showTransparency()
{
    // The first argument is the negation of pasteOver, and the canvas background colour is passed
    // in RGB form.
    m_stamp->setTransparency(!m_paint.options().pasteOver,
                             core::colourvalue::toRgb(m_score.canvas().backgroundColour()));
}

// A right-button drag stamps at every move; the whole drag is one undo step, taken when the
// button comes up.
void StampCommands::stampInto(const QRect& target)
{
    // Only the area that areaedits::stamp() reports as changed is passed to edited().
    const QRect changed = areaedits::stamp(m_score.canvas(), m_stamp->picture(), target, m_paint.options().pasteOver);
    m_score.edited(changed);
    m_stampedSinceSnapshot = true;
}

void StampCommands::stampReleased()
{
    // A release with nothing stamped since the last snapshot adds no undo step.
    if (!m_stampedSinceSnapshot)
        return;
    m_stampedSinceSnapshot = false;
    m_score.takeSnapshot();
}

void StampCommands::copySelection(const QRect& area)
{
    const QImage picture = areaedits::copy(m_score.canvas(), area);
    if (picture.isNull())
        return; // nothing selected: the clipboard keeps what it had
    QGuiApplication::clipboard()->setImage(picture);
    // The stamp is hidden and moved to the selection's corner before the paste. pasteArea(false)
    // then places the clipboard image at area.topLeft().
    m_stamp->hideStamp();
    m_stamp->moveTo(area.topLeft()); // the paste keeps the frame where it is
    pasteArea(false);
}

void StampCommands::copyArea()
{
    if (!m_stamp->isShown())
        return;
    // The copy leaves the canvas untouched and removes the stamp.
    QGuiApplication::clipboard()->setImage(areaedits::copy(m_score.canvas(), m_stamp->area()));
    m_stamp->hideStamp();
}

void StampCommands::cutArea()
{
    if (!m_stamp->isShown())
        return;
    // The area is read before copyArea(), which hides the stamp.
    const QRect area = m_stamp->area();
    copyArea();
    areaedits::cut(m_score.canvas(), area);
    m_score.edited(area);
}

void StampCommands::pasteArea(bool placeByPreference)
{
    // Whether or not the clipboard held an image, a snapshot is taken after this branch.
    const QImage picture = QGuiApplication::clipboard()->image();
    if (picture.isNull())
        core::showMessage(QStringLiteral("Lo siento... :)"), QStringLiteral("No hay imagen en el Portapapeles !"));
    else
        show(picture, placeByPreference);
    m_score.takeSnapshot();
}

QPoint StampCommands::place(bool placeByPreference) const
{
    // By preference the stamp goes to row 0 of pasteColumn(); otherwise it goes to the stamp's
    // current corner.
    if (placeByPreference)
        return {m_pasteColumn(), 0};
    return m_stamp->area().topLeft();
}

void StampCommands::show(const QImage& picture, bool placeByPreference)
{
    m_stamp->showPicture(picture, place(placeByPreference));
    showTransparency();
}

void StampCommands::offerStamp(const QImage& picture, bool growToFit)
{
    const int width = m_score.canvas().width();
    // The canvas grows only by the overflow: an 800-wide picture on a 720-wide canvas asks for 80
    // columns.
    if (growToFit && picture.width() > width)
        m_growCanvas(picture.width() - width);
    // The picture goes through the clipboard and is placed where the stamp's frame already is.
    QGuiApplication::clipboard()->setImage(picture);
    pasteArea(false);
}

void StampCommands::offerTemplate(const QImage& picture)
{
    // A template reaching past the canvas's end makes room for itself.
    const int reach = place(true).x() + picture.width();
    if (reach > m_score.canvas().width())
        m_growCanvas(reach - m_score.canvas().width());
    show(picture, true);
    m_score.takeSnapshot();
}

void StampCommands::mirrorArea(bool horizontal)
{
    if (!m_stamp->isShown())
        return;
    const QRect area = m_stamp->area();
    // The mirror is written into the canvas at once, honouring pasteOver, and is recorded as its
    // own undo step.
    areaedits::mirror(m_score.canvas(), area, horizontal, m_paint.options().pasteOver);
    // The stamp holds the mirrored area, as the canvas now does.
    m_stamp->showPicture(areaedits::copy(m_score.canvas(), area), area.topLeft());
    m_score.edited(area);
    m_score.takeSnapshot();
}

QStringList StampCommands::statistics() const
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // With a stamp, the rectangle is widened by one column and one row before counting. Without
    // one, an empty QRect is passed. The wait cursor is shown for the duration of the count.
    const QStringList texts = areaedits::statistics(
        m_score.canvas(), m_stamp->isShown() ? m_stamp->area().adjusted(0, 0, 1, 1) : QRect(), m_score.colourRules());
    QApplication::restoreOverrideCursor();
    return texts;
}

} // namespace lumisona::draw
