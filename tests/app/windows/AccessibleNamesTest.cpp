#include "app/LumisonaApp.h"
#include "app/view/MainWindow.h"
#include "canvas/view/CanvasView.h"
#include "draw/view/StampView.h"
#include "events/view/MarkerStripView.h"
#include "support/StartedProgram.h"
#include "ui/KeyPicture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QSet>
#include <QTest>

namespace lumisona::app {

namespace {

// Plain widgets that a window watches for clicks: the colour swatch and the colour change
// samples sound their colour, the magnifier's picture is painted on.
const QStringList ClickedPlainWidgets = {QStringLiteral("colourSwatch"), QStringLiteral("leftSample"),
                                         QStringLiteral("rightSample"), QStringLiteral("magnifiedPicture")};

bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const canvas::CanvasView*>(w) || qobject_cast<const events::MarkerStripView*>(w) ||
           qobject_cast<const draw::StampView*>(w) || qobject_cast<const ui::KeyPicture*>(w) ||
           ClickedPlainWidgets.contains(w->objectName());
}

// Parts that belong to another control, which names them itself or needs no name: the
// pieces of a combo box (its list and popup), of a spin box (its edit field) and of a table, the
// scroll bars a scroll area or list adds of its own, and the menu bar's overflow arrow.
bool isPartOfAnotherControl(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p))
            return true;
        // A table's headers and corner button, and the editor of a cell, belong to the table.
        if (qobject_cast<const QAbstractItemView*>(p))
            return true;
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p))
            if (w == area->horizontalScrollBar() || w == area->verticalScrollBar())
                return true;
    }
    return qobject_cast<const QAbstractButton*>(w) && qobject_cast<const QMenuBar*>(w->parentWidget());
}

// A control as the failure message names it: its object name in its window.
QString describe(const QWidget* w)
{
    const QString name = w->objectName().isEmpty()
                             ? QStringLiteral("<unnamed %1>").arg(QLatin1String(w->metaObject()->className()))
                             : w->objectName();
    return QStringLiteral("%1 in %2").arg(name, w->window()->objectName());
}

} // namespace

// Every control of every window tells a screen reader what it is and the mouse what it
// does: an accessible name and a tooltip.
class AccessibleNamesTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlHasANameAndATooltip();
};

void AccessibleNamesTest::everyControlHasANameAndATooltip()
{
    support::StartedProgram s;

    QList<const QWidget*> controls;
    QSet<const QWidget*> seen;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QWidget*> widgets = top->findChildren<QWidget*>();
        widgets.prepend(top);
        for (const QWidget* w : std::as_const(widgets)) {
            if (seen.contains(w))
                continue;
            seen.insert(w);
            if (isControl(w) && !isPartOfAnotherControl(w))
                controls.append(w);
        }
    }

    // The walk reached every window: the widgets it knows take clicks are all there.
    QStringList found;
    for (const QWidget* w : std::as_const(controls))
        found.append(w->objectName());
    for (const QString& name : ClickedPlainWidgets)
        QVERIFY2(found.contains(name), qPrintable(name));
    for (const char* name : {"canvasView", "markerStrip", "testNoteKeys1", "positionBar", "okButton", "outputList",
                             "copyrightField", "lineWidthSlider", "changeNowButton", "columnBar", "enlargeButton",
                             "spaceWidthEdit", "fileList", "baseTemplateBox"})
        QVERIFY2(found.contains(QLatin1String(name)), name);

    QStringList withoutName;
    QStringList withoutTooltip;
    QStringList sameName;
    QHash<QPair<const QWidget*, QString>, const QWidget*> named; // (window, name) -> control
    for (const QWidget* w : std::as_const(controls)) {
        if (w->accessibleName().trimmed().isEmpty())
            withoutName.append(describe(w));
        if (w->toolTip().trimmed().isEmpty())
            withoutTooltip.append(describe(w));
        if (w->accessibleName().isEmpty())
            continue;
        // Two controls of one window with one name cannot be told apart by ear.
        const QPair<const QWidget*, QString> key(w->window(), w->accessibleName());
        if (const QWidget* other = named.value(key))
            sameName.append(QStringLiteral("%1 and %2: \"%3\"").arg(describe(other), describe(w), w->accessibleName()));
        else
            named.insert(key, w);
    }
    // One line each: Qt Test cuts a long failure message short.
    for (const QString& w : std::as_const(withoutName))
        qWarning("without an accessible name: %s", qPrintable(w));
    for (const QString& w : std::as_const(withoutTooltip))
        qWarning("without a tooltip: %s", qPrintable(w));
    for (const QString& w : std::as_const(sameName))
        qWarning("one name for two controls: %s", qPrintable(w));
    QVERIFY2(withoutName.isEmpty() && withoutTooltip.isEmpty() && sameName.isEmpty(),
             qPrintable(QStringLiteral("%1 controls without an accessible name, %2 without a tooltip, %3 names given "
                                       "twice (listed above)")
                            .arg(withoutName.size())
                            .arg(withoutTooltip.size())
                            .arg(sameName.size())));
}

} // namespace lumisona::app

QTEST_MAIN(lumisona::app::AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
