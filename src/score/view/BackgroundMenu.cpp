/*
 * Builds the "Color de Fondo" submenu as three exclusive, checkable items and turns a pick into a
 * recolouring of the Score's background. Each pick asks first, then takes black, white or a chosen
 * colour. showCurrent() keeps the checked item matched to the canvas's background, and changed()
 * reports the colour once the canvas is recoloured.
 */
#include "score/view/BackgroundMenu.h"

#include "core/ColourValue.h"
#include "core/Messages.h"
#include "score/Score.h"
#include "ui/MenuItems.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QMenu>

#include <algorithm>

namespace lumisona::score {

BackgroundMenu::BackgroundMenu(Score& score, QMenu* viewMenu, QWidget* dialogParent)
    : QObject(viewMenu), m_score(score), m_dialogParent(dialogParent)
{
    QMenu* background = viewMenu->addMenu(QStringLiteral("Color de Fondo"));
    // The group makes the three items exclusive, so checking one unchecks the others;
    // showCurrent() and change() rely on this.
    auto* group = new QActionGroup(background);
    m_items[0] = ui::addMenuItem(background, "blackBackgroundAction", QStringLiteral("Negro"));
    m_items[1] = ui::addMenuItem(background, "whiteBackgroundAction", QStringLiteral("Blanco"));
    m_items[2] = ui::addMenuItem(background, "otherBackgroundAction", QStringLiteral("Otro..."));
    for (int choice = 0; choice < 3; ++choice) {
        QAction* item = m_items[choice];
        item->setCheckable(true);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, choice] { change(choice); });
    }
    // Black is checked before any score is shown, until showCurrent() reads the real background.
    m_items[0]->setChecked(true);
}

void BackgroundMenu::showCurrent()
{
    const std::uint32_t bg = m_score.canvas().backgroundColour();
    // Only pure black and pure white have items of their own; any other background, such as
    // 0x808080, checks "Otro...".
    m_items[bg == 0 ? 0 : bg == 0xFFFFFF ? 1 : 2]->setChecked(true);
}

void BackgroundMenu::change(int choice)
{
    const std::uint32_t old = m_score.canvas().backgroundColour();
    if (core::showMessage(
            QStringLiteral(" "),
            QStringLiteral("Esto puede demorarse un poco. Si el dibujo es pequeño, tal vez no. Aprete OK, para "
                           "procesar la imagen (no se perderá lo dibujado)."),
            core::MsgButtons::OkCancel, 0, core::MsgIcon::Question) != core::MsgAnswer::Ok) {
        // Qt has already checked the triggered item, so after a cancel the check is put back on
        // the item that matches the canvas.
        showCurrent(); // the checked item stays as it was
        return;
    }
    std::uint32_t colour = choice == 0 ? 0u : choice == 1 ? 0xFFFFFFu : old;
    if (choice == 2) {
        if (m_chooseColour) {
            // A chooser hands back the current colour on cancel, so a cancelled choice falls
            // through to the unchanged-colour return below.
            colour = m_chooseColour(old);
        } else {
            const QColor chosen =
                QColorDialog::getColor(QColor::fromRgb(core::colourvalue::toRgb(old)), m_dialogParent);
            // An invalid colour means the dialog was cancelled, and `colour` keeps the old
            // background.
            if (chosen.isValid())
                colour = core::colourvalue::fromRgb(chosen.rgb());
        }
    }
    m_items[std::clamp(choice, 0, 2)]->setChecked(true);
    // The comparison ignores the top byte. A result that differs from the old background only
    // there, such as 0xFF000000 against 0, recolours nothing and emits nothing.
    if ((colour & 0x00FFFFFFu) == old)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_score.recolourBackground(colour);
    emit changed(m_score.canvas().backgroundColour());
    QApplication::restoreOverrideCursor();
}

} // namespace lumisona::score
