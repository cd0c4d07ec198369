#include "app/LumisonaApp.h"
#include "app/view/MainWindow.h"
#include "app/view/PreferencesDialog.h"
#include "canvas/CanvasSize.h"
#include "canvas/ColourSelection.h"
#include "canvas/ScoreCanvas.h"
#include "canvas/view/CanvasView.h"
#include "colour/ColourModel.h"
#include "core/Messages.h"
#include "draw/ColourChange.h"
#include "draw/PaintSession.h"
#include "draw/view/ColourChangeDialog.h"
#include "draw/view/MagnifierWindow.h"
#include "draw/view/StampCommands.h"
#include "draw/view/StampView.h"
#include "draw/view/ToolsPalette.h"
#include "events/SpecialEventList.h"
#include "score/Score.h"
#include "support/Children.h"
#include "support/ScriptedMessages.h"
#include "support/StartedProgram.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace lumisona::draw {

namespace {

constexpr std::uint32_t Orange = 0x00005AF0; // the start-up colour

// Not the first start (which chooses a pen and opens the palette): no tool, the palette
// closed, as a user who let both go left them.
struct Started : support::StartedProgram {
    Started()
        : support::StartedProgram({QStringLiteral("Salida A")}, {},
                                  "Windows Registry Editor Version 5.00\n\n"
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]\n"
                                  "\"Tool\"=dword:000000ff\n\"ToolsShown\"=dword:00000000\n")
    {
    }
    app::MainWindow& main() { return app->mainWindow(); }
    ToolsPalette& palette() { return app->toolsPalette(); }
    canvas::ScoreCanvas& canvas() { return app->canvas(); }
    canvas::CanvasView* view() { return support::child<canvas::CanvasView>(main(), QStringLiteral("canvasView")); }
    QToolButton* toolButton(Tool tool)
    {
        return support::child<QToolButton>(palette(), QStringLiteral("toolButton%1").arg(int(tool)));
    }
    void chooseTool(Tool tool) { QTest::mousePress(toolButton(tool), Qt::LeftButton); }
    QPushButton* button(const char* name) { return support::child<QPushButton>(main(), QLatin1String(name)); }

    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(view(), button, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, view()->mapToGlobal(to), Qt::NoButton, button, Qt::NoModifier);
        QCoreApplication::sendEvent(view(), &move);
        QTest::mouseRelease(view(), button, {}, to);
    }

    // The selection tool dragged over an area: the area becomes the stamp, returned.
    QWidget* selectStamp(QPoint from, QPoint to)
    {
        chooseTool(Tool::Selection);
        drag(from, to);
        return support::child<QWidget>(*view(), QStringLiteral("stamp"));
    }

    int painted()
    {
        int n = 0;
        for (int y = 0; y < canvas().height(); ++y)
            for (int x = 0; x < canvas().width(); ++x)
                n += canvas().GetPixel(x, y) == Orange;
        return n;
    }
};

} // namespace

class PaintingWindowTest : public QObject {
    Q_OBJECT
private slots:
    void toolButtonsSelectAndReleaseTheTool();
    void digitKeysSetTheLineWidth();
    void aStrokeOnTheCanvasPaintsSoundsAndUndoesExactly();
    void controlKeysWorkFromThePaletteAndTheMagnifier();
    void sizeButtonsFollowTheirRules();
    void insertSpaceMovesColumnsAndEvents();
    void growingPastTheLimitAsksFirst();
    void aStrokePastTheSizeLimitIsFinishedBeforeTheQuestion();
    void theColourChangeDialogChangesTheCanvasAndSoundsItsSamples();
    void aSelectionBecomesAStampThatStampsCutsMirrorsAndCounts();
    void pastingAnEmptyClipboardSaysSo();
    void theMagnifierEnlargesTheFrameAndPaintsOnTheCanvas();
    void paintingAtFourTimesPutsTheSamePixelsAsAtOnce();
    void theSwatchSoundsTheCurrentColour();
    void pickingAColourMovesTheSliders();
    void theNoteReadoutIsBlackOnYellow();
    void selectionsOfOneRowAndEscapeWithAStamp();
    void theMagnifiersFirstAimGivesTheRatiosOfTheNext();
    void theMagnifierShowsEveryEditAndTheShapeBeingDragged();
    void aRightDragOfTheStampIsOneUndoStep();
    void aStampDraggedPastTheEndGrowsTheCanvasAndStaysInSight();
    void theBrushOutlineFollowsThePointAndEraserTools();
    void shapesTheSelectionAndTheStampLandOnBeats();
};

void PaintingWindowTest::toolButtonsSelectAndReleaseTheTool()
{
    Started s;
    PaintSession& paint = s.app->paint();
    QCOMPARE(paint.tool(), Tool::None);
    s.chooseTool(Tool::Line);
    QCOMPARE(paint.tool(), Tool::Line);
    QVERIFY(s.toolButton(Tool::Line)->isChecked());
    QCOMPARE(s.toolButton(Tool::Line)->toolTip(), QStringLiteral("Lineas"));

    s.chooseTool(Tool::Magnifier); // a toggle of its own: "Lineas" stays shown pressed
    QCOMPARE(paint.tool(), Tool::Magnifier);
    QVERIFY(s.toolButton(Tool::Line)->isChecked());
    s.chooseTool(Tool::Line); // pressed again: no tool
    QCOMPARE(paint.tool(), Tool::None);
    QVERIFY(!s.toolButton(Tool::Line)->isChecked());

    s.chooseTool(Tool::Spray);
    s.chooseTool(Tool::Rectangle);
    QVERIFY(!s.toolButton(Tool::Spray)->isChecked());
    QCOMPARE(paint.tool(), Tool::Rectangle);
}

void PaintingWindowTest::digitKeysSetTheLineWidth()
{
    Started s;
    struct Case {
        Qt::Key key;
        int width;
    };
    for (const Case c : {Case{Qt::Key_2, 5}, Case{Qt::Key_9, 40}, Case{Qt::Key_1, 1}, Case{Qt::Key_A, 1}}) {
        QTest::keyClick(&s.palette(), c.key);
        QCOMPARE(s.app->paint().options().lineWidth, c.width);
    }
    QTest::keyClick(&s.main(), Qt::Key_3);
    QCOMPARE(s.app->paint().options().lineWidth, 10);
    QCOMPARE(support::child<QSlider>(s.palette(), QStringLiteral("lineWidthSlider"))->value(), 10);
}

void PaintingWindowTest::aStrokeOnTheCanvasPaintsSoundsAndUndoesExactly()
{
    Started s;
    s.canvas().SetPixel(300, 100, 0x00FFFFFF);
    s.app->score().takeSnapshot();
    const QImage before = s.canvas().image();
    s.chooseTool(Tool::Rectangle);
    s.drag({100, 40}, {120, 60});
    QCOMPARE(s.painted(), 2 * 20 + 2 * 18);
    QVERIFY(s.app->score().modified());
    QVERIFY(support::child<QAction>(s.main(), QStringLiteral("undoAction"))->isEnabled());
    bool noteOn = false;
    for (const auto& m : s.midi.messages(0))
        noteOn |= m.bytes == QByteArray::fromHex("90573C"); // note 87 (row 40) at velocity 60
    QVERIFY2(noteOn, "the note under the pen sounded");

    support::child<QAction>(s.main(), QStringLiteral("undoAction"))->trigger();
    QCOMPARE(s.canvas().image(), before);
}

// A user paints with the palette or the magnifier the active window: the main window's
// Ctrl+Z and Ctrl+Y still undo and redo there.
void PaintingWindowTest::controlKeysWorkFromThePaletteAndTheMagnifier()
{
    Started s;
    s.main().show();
    support::child<QAction>(s.main(), QStringLiteral("toolsAction"))->trigger();
    MagnifierWindow& lupa = s.app->magnifier();
    lupa.show();
    const QImage start = s.canvas().image();
    for (QWidget* window : {static_cast<QWidget*>(&s.palette()), static_cast<QWidget*>(&lupa)}) {
        s.canvas().SetPixel(200, 50, Orange);
        s.app->score().takeSnapshot();
        const QImage painted = s.canvas().image();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(s.canvas().image() == start, qPrintable(window->objectName()));
        QTest::keyClick(window, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY2(s.canvas().image() == painted, qPrintable(window->objectName()));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    }
    // The palette's own digit keys still set the width.
    QTest::keyClick(&s.palette(), Qt::Key_2);
    QCOMPARE(s.app->paint().options().lineWidth, 5);
}

void PaintingWindowTest::sizeButtonsFollowTheirRules()
{
    Started s;
    struct Case {
        int width;
        const char* button;
        int expected;
    };
    const Case cases[] = {
        {800, "shrinkButton", 725}, {825, "shrinkButton", 725},  {925, "shrinkButton", 825},
        {725, "shrinkButton", 725}, {725, "enlargeButton", 825},
    };
    for (const Case& c : cases) {
        s.canvas().setWidth(c.width);
        s.button(c.button)->click();
        QCOMPARE(s.canvas().width(), c.expected);
        QCOMPARE(s.view()->width(), c.expected);
    }
    QLineEdit* field = support::child<QLineEdit>(s.main(), QStringLiteral("spaceWidthEdit"));
    for (const char* typed : {"20000", "abc"}) {
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(typed));
        QCOMPARE(field->text(), QStringLiteral("10"));
    }
}

void PaintingWindowTest::insertSpaceMovesColumnsAndEvents()
{
    Started s;
    s.canvas().SetPixel(10, 5, Orange);
    s.canvas().SetPixel(724, 5, Orange);
    s.canvas().SetPixel(9, 5, 0x00FF0000);
    s.events().insert(1, 0xB0, 10, {}, false);
    s.events().insert(1, 0xB0, 3, {}, false);
    QTest::mousePress(s.view(), Qt::MiddleButton, {}, {10, 50}); // the play column
    QCOMPARE(s.main().playColumn(), 10);
    support::child<QLineEdit>(s.main(), QStringLiteral("spaceWidthEdit"))->setText(QStringLiteral("100"));
    s.button("insertSpaceButton")->click();
    QCOMPARE(s.canvas().width(), 825);
    QCOMPARE(s.canvas().GetPixel(110, 5), Orange);
    QCOMPARE(s.canvas().GetPixel(824, 5), Orange);
    QCOMPARE(s.canvas().GetPixel(9, 5), 0x00FF0000u);
    for (int x = 10; x < 110; ++x)
        QCOMPARE(s.canvas().GetPixel(x, 5), 0u);
    QCOMPARE(s.events().at(0).column, 3);
    QCOMPARE(s.events().at(1).column, 110);
}

void PaintingWindowTest::growingPastTheLimitAsksFirst()
{
    support::ScriptedMessages boxes;
    Started s;
    s.canvas().setWidth(19950);
    boxes.answer(core::MsgAnswer::Cancel);
    s.button("enlargeButton")->click();
    QCOMPARE(s.canvas().width(), 19950);
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.shown().first().text.startsWith(QStringLiteral("Esta en el límite de tamaño de imagen.")));
    boxes.answer(core::MsgAnswer::Ok);
    s.button("enlargeButton")->click();
    QCOMPARE(s.canvas().width(), 20050);

    // Declined, "Insertar espacio" changes nothing: no column is pushed off the end.
    s.canvas().SetPixel(20049, 7, Orange);
    boxes.answer(core::MsgAnswer::Cancel);
    s.button("insertSpaceButton")->click();
    QCOMPARE(s.canvas().width(), 20050);
    QCOMPARE(s.canvas().GetPixel(20049, 7), Orange);
}

// A stroke drawn past the size limit stops at the limit and is finished as any stroke
// (drawn, an undo step, its notes ended); the question comes after the button's release,
// never in the middle of the drag, where its box would take the release.
void PaintingWindowTest::aStrokePastTheSizeLimitIsFinishedBeforeTheQuestion()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().show();
    QCOMPARE(s.app->score().enlarge(19990 - s.canvas().width(), {}), canvas::canvassize::Growth::Grown);
    s.chooseTool(Tool::Point);
    QAction* undo = support::child<QAction>(s.main(), QStringLiteral("undoAction"));
    QTest::mousePress(s.view(), Qt::LeftButton, {}, {19980, 60});
    for (int x = 19985; x <= 20100; x += 5) {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 60), s.view()->mapToGlobal(QPointF(x, 60)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s.view(), &move);
    }
    QCOMPARE(boxes.count(), 0); // nothing asked while the button is down
    QCOMPARE(s.canvas().width(), 20000);
    s.midi.clearMessages();
    boxes.answer(core::MsgAnswer::Cancel);
    QTest::mouseRelease(s.view(), Qt::LeftButton, {}, {20100, 60});
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.shown().first().text.startsWith(QStringLiteral("Esta en el límite de tamaño de imagen.")));
    QCOMPARE(s.canvas().width(), 20000);
    QCOMPARE(s.canvas().GetPixel(19995, 60), Orange); // drawn up to the limit
    QVERIFY(undo->isEnabled());
    bool notesEnded = false;
    for (const auto& m : s.midi.messages(0))
        notesEnded |= m.bytes == QByteArray::fromHex("B07B00");
    QVERIFY(notesEnded);
}

void PaintingWindowTest::theColourChangeDialogChangesTheCanvasAndSoundsItsSamples()
{
    Started s;
    s.canvas().SetPixel(40, 40, Orange); // channel 1, luminance 120
    support::child<QToolButton>(s.palette(), QStringLiteral("colourChangeButton"))->click();
    ColourChangeDialog& dialog = s.app->colourChange();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Cambiar caracteristicas"));
    QCOMPARE(dialog.rule().channel, 1);
    QCOMPARE(dialog.rule().luminance, 120); // the velocity slider, 120, halved and doubled again
    support::child<QSlider>(dialog, QStringLiteral("newChannelSlider"))->setValue(4);
    QTest::mouseClick(support::child<QPushButton>(dialog, QStringLiteral("changeNowButton")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(s.canvas().GetPixel(40, 40), colour::HlsToColour(120, 4, 240));
    QVERIFY(support::child<QAction>(s.main(), QStringLiteral("undoAction"))->isEnabled());

    s.midi.clearMessages();
    QWidget* left = support::child<QWidget>(dialog, QStringLiteral("leftSample"));
    QTest::mousePress(left, Qt::LeftButton, {}, {10, 0});
    QTest::mousePress(left, Qt::LeftButton, {}, {10, 66});
    QCOMPARE(s.midi.messages(0).value(0).bytes, QByteArray::fromHex("90503C")); // note 80 at the top
    QCOMPARE(s.midi.messages(0).value(1).bytes, QByteArray::fromHex("902F3C")); // note 47 at Y = 66

    // The window stays open while a selection is made: the change applies to the selection
    // as it is when the button is pressed, and the window says so.
    s.main().show();
    s.canvas().SetPixel(40, 40, Orange);
    s.canvas().SetPixel(60, 40, Orange);
    support::child<QToolButton>(s.palette(), QStringLiteral("colourChangeButton"))->click();
    QLabel* scope = support::child<QLabel>(dialog, QStringLiteral("changeScopeLabel"));
    QCOMPARE(scope->text(), QStringLiteral("Se cambia todo el dibujo."));
    s.chooseTool(Tool::Selection);
    s.drag({35, 35}, {45, 45});
    QCOMPARE(scope->text(), QStringLiteral("Se cambia el área seleccionada."));
    QTest::mouseClick(support::child<QPushButton>(dialog, QStringLiteral("changeNowButton")), Qt::LeftButton);
    QCOMPARE(s.canvas().GetPixel(40, 40), colour::HlsToColour(120, 4, 240));
    QCOMPARE(s.canvas().GetPixel(60, 40), Orange); // outside the selection
}

void PaintingWindowTest::aSelectionBecomesAStampThatStampsCutsMirrorsAndCounts()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().show();
    const std::uint32_t blue = colour::HlsToColour(120, 9, 120);
    s.canvas().SetPixel(20, 30, Orange);
    s.canvas().SetPixel(23, 30, blue);
    QWidget* stamp = s.selectStamp({20, 30}, {40, 40}); // a 20 x 10 area
    QVERIFY(stamp->isVisible());
    QCOMPARE(stamp->geometry(), QRect(20, 30, 20, 10));
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(20, 10));

    // Moved with the left button, stamped with the right one.
    QTest::mousePress(stamp, Qt::LeftButton, {}, {1, 1});
    QMouseEvent drag(QEvent::MouseMove, QPointF(101, 21), stamp->mapToGlobal(QPointF(101, 21)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(stamp, &drag);
    QTest::mouseRelease(stamp, Qt::LeftButton, {}, {101, 21});
    QCOMPARE(stamp->geometry().topLeft(), QPoint(120, 50));
    QMouseEvent rightPress(QEvent::MouseButtonPress, QPointF(1, 1), stamp->mapToGlobal(QPointF(1, 1)), Qt::RightButton,
                           Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(stamp, &rightPress);
    QCOMPARE(s.canvas().GetPixel(120, 50), Orange);
    QCOMPARE(s.canvas().GetPixel(123, 50), blue);

    s.main().stampCommands().mirrorArea(true); // time reversed within the frame, on the canvas and in the stamp
    QCOMPARE(s.canvas().GetPixel(139, 50), Orange);
    QCOMPARE(s.canvas().GetPixel(136, 50), blue);
    QVERIFY(stamp->isVisible());

    // One point of channel 1 among the 21 x 11 positions the frame spans, edges included.
    support::child<QAction>(s.main(), QStringLiteral("statisticsAction"))->trigger();
    QCOMPARE(support::child<QCheckBox>(s.main(), QStringLiteral("channelBox1"))->text(),
             QStringLiteral("Canal 1 :") + QLocale().toString(100.0 / 231, 'f', 2) + QStringLiteral(" %"));

    support::child<QAction>(s.main(), QStringLiteral("cutAction"))->trigger();
    QVERIFY(!stamp->isVisible());
    QCOMPARE(s.canvas().GetPixel(139, 50), 0u);
    QCOMPARE(s.canvas().GetPixel(20, 30), Orange); // the first area was only copied
    QCOMPARE(boxes.count(), 0);
}

void PaintingWindowTest::pastingAnEmptyClipboardSaysSo()
{
    support::ScriptedMessages boxes;
    Started s;
    QGuiApplication::clipboard()->clear();
    support::child<QAction>(s.main(), QStringLiteral("pasteAction"))->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().title, QStringLiteral("Lo siento... :)"));
    QCOMPARE(boxes.shown().first().text, QStringLiteral("No hay imagen en el Portapapeles !"));
}

void PaintingWindowTest::theMagnifierEnlargesTheFrameAndPaintsOnTheCanvas()
{
    Started s;
    s.main().show();
    MagnifierWindow& lupa = s.app->magnifier();
    QWidget* picture = support::child<QWidget>(lupa, QStringLiteral("magnifiedPicture"));
    picture->setFixedSize(345, 311);
    s.chooseTool(Tool::Magnifier);
    s.drag({100, 20}, {169, 51}); // 69 x 31 canvas pixels
    QVERIFY(lupa.isVisible());
    QCOMPARE(lupa.windowTitle(), QStringLiteral("Lupa - Desproporcionada"));
    QCOMPARE(support::child<QLabel>(lupa, QStringLiteral("ratioStatus"))->text(), QStringLiteral("5,10"));
    const QRect frame = lupa.geometryOfView().frame();
    QCOMPARE(frame.size(), QSize(69, 31));
    QWidget* zoomFrame = support::child<QWidget>(*s.view(), QStringLiteral("zoomFrame"));
    QVERIFY(zoomFrame->isVisible());
    // A zoom change keeps the frame shown, at the new scale; on a white canvas it shows too.
    s.main().setZoom(2);
    QVERIFY(zoomFrame->isVisible());
    QCOMPARE(zoomFrame->geometry(), QRect(2 * 99, 2 * 19, 2 * 71, 2 * 33));
    s.main().setZoom(1);
    s.canvas().fill(0xFFFFFF);
    s.view()->update();
    const QImage seen = s.view()->grab(zoomFrame->geometry()).toImage();
    int dark = 0;
    for (int x = 0; x < seen.width(); ++x)
        dark += qGray(seen.pixel(x, 0)) < 64;
    QVERIFY2(dark > seen.width() / 3, qPrintable(QString::number(dark)));
    s.canvas().fill(0);

    s.chooseTool(Tool::Point);
    auto noteOns = [&s] {
        int n = 0;
        for (const auto& m : s.midi.messages(0))
            n += quint8(m.bytes[0]) == 0x90;
        return n;
    };
    s.midi.clearMessages();
    QTest::mouseClick(picture, Qt::LeftButton, {}, {10, 10});
    QCOMPARE(s.canvas().GetPixel(frame.left() + 2, frame.top() + 1), Orange);
    QCOMPARE(s.painted(), 1);
    QCOMPARE(noteOns(), 0); // "Dibuja con la lupa" is off
    support::child<QCheckBox>(s.app->preferencesDialog(), QStringLiteral("soundWhileDrawingInMagnifierBox"))
        ->setChecked(true);
    QTest::mouseClick(picture, Qt::LeftButton, {}, {30, 50});
    QCOMPARE(noteOns(), 1);

    s.chooseTool(Tool::Magnifier); // pressed: on
    s.chooseTool(Tool::Magnifier); // raised: off
    QVERIFY(!zoomFrame->isVisible());
}

void PaintingWindowTest::paintingAtFourTimesPutsTheSamePixelsAsAtOnce()
{
    QImage atOnce;
    for (const int zoom : {1, 4}) {
        Started s;
        s.main().setZoom(zoom);
        QCOMPARE(s.view()->size(), QSize(725 * zoom, 129 * zoom));
        s.chooseTool(Tool::Rectangle);
        s.drag(QPoint(100, 40) * zoom + QPoint(zoom - 1, 0), QPoint(120, 60) * zoom + QPoint(0, zoom - 1));
        s.chooseTool(Tool::Point);
        s.app->paint().options().lineWidth = 3;
        QTest::mouseClick(s.view(), Qt::LeftButton, {}, QPoint(10, 20) * zoom + QPoint(zoom / 2, zoom - 1));
        QCOMPARE(s.canvas().GetPixel(9, 19), Orange);
        if (zoom == 1)
            atOnce = s.canvas().image();
        else
            QCOMPARE(s.canvas().image(), atOnce);
    }
    Started s;
    support::child<QAction>(s.main(), QStringLiteral("zoomInAction"))->trigger();
    support::child<QAction>(s.main(), QStringLiteral("zoomInAction"))->trigger();
    QCOMPARE(s.main().zoom(), 3);
    QVERIFY(s.app->saveSettings());
    QVERIFY(s.savedFile().contains("\"CanvasZoom\"=dword:00000003"));
    s.start();
    QCOMPARE(s.main().zoom(), 3);
}

void PaintingWindowTest::theSwatchSoundsTheCurrentColour()
{
    Started s;
    QWidget* swatch = support::child<QWidget>(s.main(), QStringLiteral("colourSwatch"));
    QTest::mousePress(swatch, Qt::LeftButton, {}, {10, 5});
    QCOMPARE(s.midi.messages(0).value(0).bytes, QByteArray::fromHex("90643C")); // note 110 - 2 x 5 at velocity 60
    QTest::mouseRelease(swatch, Qt::LeftButton, {}, {10, 5});
    QCOMPARE(s.midi.messages(0).size(), 1 + 16);
}

void PaintingWindowTest::pickingAColourMovesTheSliders()
{
    Started s;
    s.canvas().SetPixel(50, 50, colour::HlsToColour(80, 6, 120)); // channel 6, velocity 40
    s.chooseTool(Tool::PickColour);
    QTest::mouseClick(s.view(), Qt::LeftButton, {}, {50, 50});
    const canvas::ColourSelection& c = s.main().colourSelection();
    QCOMPARE(int(c.currentChannel), 5);
    QCOMPARE(int(c.currentVelocity), 40);
    QCOMPARE(support::child<QSlider>(s.main(), QStringLiteral("channelSlider"))->value(), 5);
    QCOMPARE(support::child<QSlider>(s.main(), QStringLiteral("velocitySlider"))->value(), 80);

    const std::uint32_t grey = core::colourvalue::fromComponents(100, 100, 100);
    s.canvas().SetPixel(51, 50, grey);
    QTest::mouseClick(s.view(), Qt::LeftButton, {}, {51, 50});
    QCOMPARE(int(s.main().colourSelection().currentChannel), 15); // grey reads as the anti-colour channel

    // Dragged off the picture (below its last row) nothing is picked: the colour stays.
    QSlider* velocity = support::child<QSlider>(s.main(), QStringLiteral("velocitySlider"));
    const int velocityBefore = velocity->value();
    s.drag({51, 50}, {51, 400});
    QCOMPARE(int(s.main().colourSelection().currentChannel), 15);
    QCOMPARE(velocity->value(), velocityBefore);
}

// A drag along one row selects that row; a drag that selects nothing leaves the clipboard
// alone. Enter stamps a stamp being placed, as the right button does; Escape drops it and
// leaves the canvas as it was.
void PaintingWindowTest::selectionsOfOneRowAndEscapeWithAStamp()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().show();
    s.canvas().SetPixel(25, 30, Orange);
    QWidget* stamp = s.selectStamp({20, 30}, {40, 30});
    QVERIFY(stamp->isVisible());
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(20, 1));
    QCOMPARE(boxes.count(), 0);

    s.drag({60, 30}, {60, 50}); // no column: nothing selected
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(20, 1));

    // A stamp, stamped with Enter where it was moved (one undo step), then dropped with
    // Escape.
    s.drag({20, 30}, {40, 31});
    QVERIFY(stamp->isVisible());
    const QImage before = s.canvas().image().copy();
    s.main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.main()));
    static_cast<draw::StampView*>(stamp)->moveTo({60, 40});
    QTest::keyClick(s.view(), Qt::Key_Return);
    QCOMPARE(s.canvas().GetPixel(65, 40), Orange);
    QVERIFY(stamp->isVisible());
    support::child<QAction>(s.main(), QStringLiteral("undoAction"))->trigger();
    QCOMPARE(s.canvas().image(), before);
    QTest::keyClick(s.view(), Qt::Key_Escape);
    QVERIFY(!stamp->isVisible());
    QCOMPARE(s.canvas().image(), before);
    QCOMPARE(boxes.count(), 0);
}

// Stamping while dragging with the right button puts the stamp at every move; undo takes
// the whole drag back at once, to the canvas as it was before it.
void PaintingWindowTest::aRightDragOfTheStampIsOneUndoStep()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().show();
    s.canvas().SetPixel(20, 30, Orange);
    QWidget* stamp = s.selectStamp({20, 30}, {25, 35});
    QVERIFY(stamp->isVisible());
    const QImage before = s.canvas().image().copy();
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), stamp->mapToGlobal(QPointF(at)), Qt::RightButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(stamp, &e);
    };
    send(QEvent::MouseButtonPress, {1, 1}, Qt::RightButton);
    for (int step = 1; step <= 12; ++step)
        send(QEvent::MouseMove, {11, 1}, Qt::RightButton); // ten columns on each time
    send(QEvent::MouseButtonRelease, {1, 1}, Qt::NoButton);
    QCOMPARE(s.canvas().GetPixel(140, 30), Orange); // stamped along the way
    QCOMPARE(s.canvas().GetPixel(80, 30), Orange);
    support::child<QAction>(s.main(), QStringLiteral("undoAction"))->trigger();
    QCOMPARE(s.canvas().image(), before);
    QCOMPARE(boxes.count(), 0);
}

// The magnifier aimed for the first time, its window opening with it, gets the same ratios
// as the same aim once it is open.
void PaintingWindowTest::theMagnifiersFirstAimGivesTheRatiosOfTheNext()
{
    Started s;
    s.main().show();
    MagnifierWindow& lupa = s.app->magnifier();
    QVERIFY(!lupa.isVisible());
    s.chooseTool(Tool::Magnifier);
    s.drag({100, 20}, {169, 51});
    QVERIFY(lupa.isVisible());
    QLabel* ratios = support::child<QLabel>(lupa, QStringLiteral("ratioStatus"));
    const QString first = ratios->text();
    QTest::qWait(50);
    s.drag({100, 20}, {169, 51});
    QCOMPARE(first, ratios->text());
}

// Whatever changes the canvas under the magnifier's frame (a stamp, a cut, a colour change,
// undo...) repaints it; a shape being dragged shows in it before it is drawn.
void PaintingWindowTest::theMagnifierShowsEveryEditAndTheShapeBeingDragged()
{
    Started s;
    s.main().show();
    MagnifierWindow& lupa = s.app->magnifier();
    QWidget* picture = support::child<QWidget>(lupa, QStringLiteral("magnifiedPicture"));
    picture->setFixedSize(345, 311);
    s.chooseTool(Tool::Magnifier);
    s.drag({100, 20}, {169, 51});
    QVERIFY(lupa.isVisible());
    QCoreApplication::processEvents();

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    picture->installEventFilter(&counter);
    s.canvas().SetPixel(110, 30, Orange);
    s.app->score().edited(QRect(110, 30, 1, 1)); // as a stamp, a cut or a colour change tells it
    QTRY_VERIFY(counter.paints > 0);

    // A line dragged on the canvas across the frame, not yet released.
    s.chooseTool(Tool::Line);
    QTest::mousePress(s.view(), Qt::LeftButton, {}, {105, 25});
    QMouseEvent move(QEvent::MouseMove, QPointF(160, 25), s.view()->mapToGlobal(QPointF(160, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(s.view(), &move);
    const QImage seen = picture->grab().toImage();
    const QRect frame = lupa.geometryOfView().frame();
    const int h = picture->width() / frame.width(), v = picture->height() / frame.height();
    const QPoint inPicture((130 - frame.left()) * h + h / 2, (25 - frame.top()) * v + v / 2);
    QVERIFY2(seen.pixel(inPicture) != qRgb(0, 0, 0), "the preview shows in the magnifier");
    QTest::mouseRelease(s.view(), Qt::LeftButton, {}, {160, 25});
    picture->removeEventFilter(&counter);
}

// Dragged towards the end of the canvas, the stamp scrolls the view along and, past the
// last column, grows the canvas: it never ends out of reach.
void PaintingWindowTest::aStampDraggedPastTheEndGrowsTheCanvasAndStaysInSight()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().resize(600, 500);
    s.main().show();
    QWidget* stamp = s.selectStamp({20, 30}, {60, 40});
    QVERIFY(stamp->isVisible());
    const int width = s.canvas().width();
    QTest::mousePress(stamp, Qt::LeftButton, {}, {1, 1});
    for (int step = 1; step <= 8; ++step) {
        const QPointF at(101, 1); // the pointer 100 columns on from the grab point each time
        QMouseEvent move(QEvent::MouseMove, at, stamp->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(stamp, &move);
    }
    QTest::mouseRelease(stamp, Qt::LeftButton, {}, {1, 1});
    const QRect area = s.main().stampCommands().selectedArea();
    QCOMPARE(area.left(), 20 + 800);
    QVERIFY2(s.canvas().width() >= area.right() + 1, qPrintable(QString::number(s.canvas().width())));
    QVERIFY(s.canvas().width() > width);
    // In sight: the stamp's right edge is within the scrolled view.
    auto* box = qobject_cast<QAbstractScrollArea*>(s.view()->parentWidget()->parentWidget());
    QVERIFY(box);
    QVERIFY(box->horizontalScrollBar()->value() + box->viewport()->width() >= (area.right() + 1));
    QVERIFY(box->horizontalScrollBar()->value() <= area.left());
    QCOMPARE(boxes.count(), 0);
}

// The note beside the pointer can be read: black text on its yellow, on any background.
void PaintingWindowTest::theNoteReadoutIsBlackOnYellow()
{
    Started s;
    s.main().show();
    s.canvas().fill(0xFFFFFF);
    s.chooseTool(Tool::Point);
    QTest::mouseMove(s.view(), {200, 40});
    auto* readout = support::child<QLabel>(*s.view(), QStringLiteral("noteLabel"));
    QTRY_VERIFY(readout->isVisible());
    QVERIFY(!readout->text().isEmpty());
    const QImage seen = readout->grab().toImage();
    int dark = 0, yellow = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x) {
            const QRgb c = seen.pixel(x, y);
            dark += qGray(c) < 80;
            yellow += c == qRgb(255, 255, 0);
        }
    QVERIFY2(dark > 5, qPrintable(QString::number(dark)));
    QVERIFY(yellow > seen.width() * seen.height() / 3);
}

void PaintingWindowTest::theBrushOutlineFollowsThePointAndEraserTools()
{
    Started s;
    s.main().setZoom(2);
    s.chooseTool(Tool::Point);
    s.app->paint().options().lineWidth = 4;
    QTest::mouseMove(s.view(), {60, 40}); // canvas (30, 20)
    QWidget* outline = support::child<QWidget>(*s.view(), QStringLiteral("brushOutline"));
    QVERIFY(outline->isVisibleTo(s.view()));
    QCOMPARE(outline->geometry(), QRect(56, 36, 8, 8)); // canvas 28..31, 18..21 at 2x
    s.chooseTool(Tool::Line);
    QTest::mouseMove(s.view(), {70, 40});
    QVERIFY(!outline->isVisibleTo(s.view()));
}

// Snapped to beats (20 columns): a line begins on a beat and ends a column before the next
// one, so that the next line on its row is another note; a rectangle and a selection span
// whole beats, and a dragged stamp lands on a beat.
void PaintingWindowTest::shapesTheSelectionAndTheStampLandOnBeats()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().setZoom(1);
    s.main().show();
    support::child<QAction>(s.main(), QStringLiteral("snap1Action"))->trigger();
    const auto orangeColumns = [&s](int row) {
        std::vector<int> columns;
        for (int x = 0; x < 200; ++x)
            if (s.canvas().GetPixel(x, row) == Orange)
                columns.push_back(x);
        return columns;
    };
    const auto span = [](int from, int to) {
        std::vector<int> columns;
        for (int x = from; x <= to; ++x)
            columns.push_back(x);
        return columns;
    };
    s.chooseTool(Tool::Line);
    s.drag({23, 50}, {58, 50});
    QCOMPARE(orangeColumns(50), span(20, 58));
    s.drag({62, 50}, {65, 50}); // short of the next beat: one beat long
    std::vector<int> both = span(20, 58);
    for (int x : span(60, 78))
        both.push_back(x);
    QCOMPARE(orangeColumns(50), both); // one silent column between: two notes
    s.drag({58, 70}, {23, 70});        // backwards: the same line as forwards
    QCOMPARE(orangeColumns(70), span(20, 58));
    s.chooseTool(Tool::Rectangle);
    s.drag({118, 60}, {137, 70});
    QCOMPARE(orangeColumns(60), span(120, 139));

    QWidget* stamp = s.selectStamp({43, 30}, {77, 40});
    QCOMPARE(stamp->geometry().left(), 40);
    QCOMPARE(stamp->geometry().width(), 40);
    // Dragged 47 columns on: the stamp lands on the beat nearest to 87.
    QTest::mousePress(stamp, Qt::LeftButton, {}, {1, 1});
    QMouseEvent move(QEvent::MouseMove, QPointF(48, 1), stamp->mapToGlobal(QPointF(48, 1)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(stamp, &move);
    QTest::mouseRelease(stamp, Qt::LeftButton, {}, {48, 1});
    QCOMPARE(stamp->geometry().left(), 80);
    // The view scrolls along while the stamp is held: it stays under the pointer, on a beat.
    auto* box = qobject_cast<QAbstractScrollArea*>(s.view()->parentWidget()->parentWidget());
    QVERIFY(box);
    QCOMPARE(s.app->score().enlarge(500, {}), canvas::canvassize::Growth::Grown); // room to scroll
    box->horizontalScrollBar()->setValue(0);
    QTest::mousePress(stamp, Qt::LeftButton, {}, {1, 1});
    box->horizontalScrollBar()->setValue(100); // the pointer stays where it is on the screen
    QCOMPARE(box->horizontalScrollBar()->value(), 100);
    QMouseEvent held(QEvent::MouseMove, QPointF(101, 1), stamp->mapToGlobal(QPointF(101, 1)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(stamp, &held);
    QTest::mouseRelease(stamp, Qt::LeftButton, {}, {101, 1});
    QCOMPARE(stamp->geometry().left(), 180);

    // Not snapping: where the mouse is.
    support::child<QAction>(s.main(), QStringLiteral("snap0Action"))->trigger();
    s.chooseTool(Tool::Line);
    s.drag({23, 90}, {58, 90});
    QCOMPARE(orangeColumns(90), span(23, 57)); // a line is drawn without its end point
    QCOMPARE(boxes.count(), 0);
}

} // namespace lumisona::draw

QTEST_MAIN(lumisona::draw::PaintingWindowTest)
#include "PaintingWindowTest.moc"
