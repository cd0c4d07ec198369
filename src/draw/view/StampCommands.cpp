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
#include <QGuiApplication>

namespace lumisona::draw {

StampCommands::StampCommands(score::Score& score, PaintSession& paint, canvas::CanvasView& view,
                             std::function<bool(int)> growCanvas, std::function<int()> pasteColumn, QObject* parent)
    : QObject(parent), m_score(score), m_paint(paint), m_stamp(new StampView(&view)),
      m_growCanvas(std::move(growCanvas)), m_pasteColumn(std::move(pasteColumn))
{
    connect(m_stamp, &StampView::stampRequested, this, &StampCommands::stampInto);
    connect(&view, &canvas::CanvasView::pressed, m_stamp, &StampView::hideStamp);
    connect(&m_paint, &PaintSession::toolChanged, m_stamp, &StampView::hideStamp);
    connect(&m_paint, &PaintSession::areaSelected, this, &StampCommands::copySelection);
}

void StampCommands::fillMenu(QMenu* edit)
{
    QAction* cut = ui::addMenuItem(edit, "cutAction", QStringLiteral("Cortar"), QKeySequence(Qt::CTRL | Qt::Key_X));
    QAction* copy = ui::addMenuItem(edit, "copyAction", QStringLiteral("Copiar"), QKeySequence(Qt::CTRL | Qt::Key_C));
    QAction* paste = ui::addMenuItem(edit, "pasteAction", QStringLiteral("Pegar"), QKeySequence(Qt::CTRL | Qt::Key_V));
    QAction* statistics = ui::addMenuItem(edit, "statisticsAction", QStringLiteral("Estadistica"));
    connect(cut, &QAction::triggered, this, &StampCommands::cutArea);
    connect(copy, &QAction::triggered, this, &StampCommands::copyArea);
    connect(paste, &QAction::triggered, this, [this] { pasteArea(true); });
    connect(statistics, &QAction::triggered, this, &StampCommands::countNotes);
}

QRect StampCommands::selectedArea() const { return m_stamp->isShown() ? m_stamp->area() : QRect(); }

void StampCommands::hide() { m_stamp->hideStamp(); }

void StampCommands::showTransparency()
{
    m_stamp->setTransparency(!m_paint.options().pasteOver,
                             core::colourvalue::toRgb(m_score.canvas().backgroundColour()));
}

void StampCommands::stampInto(const QRect& target)
{
    const QRect changed = areaedits::stamp(m_score.canvas(), m_stamp->picture(), target, m_paint.options().pasteOver);
    m_score.edited(changed);
    m_score.takeSnapshot();
}

void StampCommands::copySelection(const QRect& area)
{
    QGuiApplication::clipboard()->setImage(areaedits::copy(m_score.canvas(), area));
    m_stamp->hideStamp();
    m_stamp->moveTo(area.topLeft()); // the paste keeps the frame where it is
    pasteArea(false);
}

void StampCommands::copyArea()
{
    if (!m_stamp->isShown())
        return;
    QGuiApplication::clipboard()->setImage(areaedits::copy(m_score.canvas(), m_stamp->area()));
    m_stamp->hideStamp();
}

void StampCommands::cutArea()
{
    if (!m_stamp->isShown())
        return;
    const QRect area = m_stamp->area();
    copyArea();
    areaedits::cut(m_score.canvas(), area);
    m_score.edited(area);
}

void StampCommands::pasteArea(bool placeByPreference)
{
    const QImage picture = QGuiApplication::clipboard()->image();
    if (picture.isNull())
        core::showMessage(QStringLiteral("Lo siento... :)"), QStringLiteral("No hay imagen en el Portapapeles !"));
    else
        show(picture, placeByPreference);
    m_score.takeSnapshot();
}

QPoint StampCommands::place(bool placeByPreference) const
{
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
    if (growToFit && picture.width() > width)
        m_growCanvas(picture.width() - width);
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
    areaedits::mirror(m_score.canvas(), area, horizontal, m_paint.options().pasteOver);
    // The stamp holds the mirrored area, as the canvas now does.
    m_stamp->showPicture(areaedits::copy(m_score.canvas(), area), area.topLeft());
    m_score.edited(area);
    m_score.takeSnapshot();
}

QStringList StampCommands::statistics() const
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList texts =
        areaedits::statistics(m_score.canvas(), m_stamp->isShown() ? m_stamp->area().adjusted(0, 0, 1, 1) : QRect());
    QApplication::restoreOverrideCursor();
    return texts;
}

} // namespace lumisona::draw
