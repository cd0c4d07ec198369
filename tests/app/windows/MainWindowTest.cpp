/*
 * Drives the program's main window and preferences dialog as a user would and checks what follows
 * in the score, the canvas, the preferences, the saved settings file, the MIDI sent out and the
 * message boxes asked for. Each test builds its own Started program, reaches widgets and actions
 * by object name through support::child, and acts through clicks, triggered actions, slider
 * values, wheel events and emitted signals. ScriptedMessages records each box the program asks for
 * and gives the answer queued with answer(). Tests of what is kept call saveSettings() and then
 * start() to run the program again on the written file. store() builds a settings text to seed a
 * start.
 */
#include "app/view/MainWindow.h"
#include "app/ApplicationSetup.h"
#include "app/Conversion.h"
#include "app/FileQuestions.h"
#include "app/LumisonaApp.h"
#include "app/MidiFileCommands.h"
#include "app/PictureFileCommands.h"
#include "app/WavExportCommand.h"
#include "app/WorkCommands.h"
#include "app/view/HelpMenu.h"
#include "app/view/PreferencesDialog.h"
#include "canvas/view/BarRuler.h"
#include "canvas/view/CanvasScrollBox.h"
#include "canvas/view/CanvasView.h"
#include "canvas/view/ColourPanel.h"
#include "canvas/view/KeyColumn.h"
#include "colour/ColourModel.h"
#include "core/SettingsStore.h"
#include "draw/DrawingTool.h"
#include "draw/PaintSession.h"
#include "draw/view/ToolsPalette.h"
#include "events/SpecialEventList.h"
#include "events/view/MarkerStripView.h"
#include "midi/ChannelSetup.h"
#include "pictures/PictureFiles.h"
#include "playback/view/TransportPanel.h"
#include "smf/MidiFileReader.h"
#include "smf/MidiFileWriter.h"
#include "support/Children.h"
#include "support/RealMessageBoxes.h"
#include "support/ScriptedMessages.h"
#include "support/StartedProgram.h"
#include "support/TinySoundFont.h"
#include "ui/UpDown.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

namespace lumisona::app {

namespace {

// Packs red into the low byte, green into the next and blue into the third, the layout the canvas
// pixels and the colour selection are compared in; rgb(240, 90, 0) gives 0x005AF0.
std::uint32_t rgb(int r, int g, int b) { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16; }

// A started program with one output device named "Salida A" and an empty second list;
// storedSettings, when given, is the settings file content the program reads as it starts.
struct Started : support::StartedProgram {
    // A default of no bytes starts the program as on a first run, with no settings read.
    explicit Started(const QByteArray& storedSettings = {})
        : support::StartedProgram({QStringLiteral("Salida A")}, {}, storedSettings)
    {
    }
    // Short ways into the running program's windows; each lookup runs again on every call, so
    // after start() they reach the new program's widgets, never those of the one before.
    MainWindow& main() { return app->mainWindow(); }
    PreferencesDialog& prefs() { return app->preferencesDialog(); }
    // The colour sliders, labels and swatch are children of this panel, so colourSlider and
    // colourLabel look for them inside it only.
    canvas::ColourPanel& colours()
    {
        return *support::child<canvas::ColourPanel>(main(), QStringLiteral("colourPanel"));
    }
    QSlider* colourSlider(const char* name) { return support::child<QSlider>(colours(), QLatin1String(name)); }
    QString colourLabel(const char* name) { return support::child<QLabel>(colours(), QLatin1String(name))->text(); }
    QAction* action(const char* name) { return support::child<QAction>(main(), QLatin1String(name)); }
    // Finds a widget of any type by name inside the preferences dialog, which holds the controls
    // of most persistence tests.
    template <typename T>
    T* pref(const char* name)
    {
        return support::child<T>(prefs(), QLatin1String(name));
    }
    QTimer* positionLabelTimer() { return support::child<QTimer>(main(), QStringLiteral("positionLabelTimer")); }
    QSlider* tempoSlider() { return support::child<QSlider>(main(), QStringLiteral("tempoSlider")); }
    // All Notes Off bursts that reached output device 0: one per silencing of every device.
    int silencings()
    {
        // Counts whole messages to device 0 whose bytes equal these three exactly; the close tests
        // expect this count to rise by one on each attempt to close, whatever the answer.
        int n = 0;
        // Reads every message the test MIDI system has recorded for device 0 since the program
        // started, so the count only grows.
        for (const auto& m : midi.messages(0))
            n += m.bytes == QByteArray::fromHex("BF7B00");
        return n;
    }
};

QByteArray store(const QByteArray& valueLines)
{
    // Puts the registry-export header and the program's key section before the given value lines;
    // each caller ends every value line with a newline.
    return "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]\n" +
           valueLines;
}

} // namespace

// Each private slot below is one test that QTEST_MAIN runs in declaration order; every one starts
// its own program, so no state passes from one test to the next.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void firstRunShowsTheDesignState();
    void slidersFollowTheColourRules();
    void preferencesDisableTheMainWindowWhileShown();
    void polyphonyUpDownAndTypedText();
    void positionMessageLifetimeDrivesItsTimer();
    void antiColourChannelAndSaturationFloorTakeEffectAtOnce();
    void unCheckingDibujaDisablesItsTwoBoxes();
    void closeQueryAsksOnlyWithUnsavedWork();
    void closingWhilePrintingIsRefusedWithoutQuestion();
    void undoAndRedoFromTheMenu();
    void changedPreferenceIsWrittenAtExit();
    void backgroundItemFollowsTheStoredColour();
    void corruptSettingsGiveOopsAndNoCrash();
    void markersFollowTheEventsOnPressAndScroll();
    void barsAndBeatsShowOverTheCanvasAndTheRulerSetsThePosition();
    void timeAndPitchZoomApart();
    void theLayoutHoldsWhenSmallAndAtEveryZoom();
    void tempoSliderShowsBeatsPerMinute();
    void theSynthesizerLoudnessIsAppliedAndKept();
    void theSoundFontIsChosenAmongTheInstalledOnesAndKept();
    void ctrlSSavesTheWorkWhereItWasLastSavedOrOpened();
    void theWindowsCarryTheProgramsIcon();
    void theFirstStartIsReadyToPaintAndLaterStartsKeepToolAndPalette();
    void theFirstStartShowsEveryNoteRowAsLargeAsItFits();
    void aKeyColumnTellsWhichRowIsWhichNote();
    void theHelpMenuOpensThePageAndTellsAboutTheProgram();
    void answeringYesToTheCloseQuestionWritesTheSettings();
    void aStoredPolyphonyOf65IsUnlimitedAsTheArrowsMakeIt();
    void theWindowKeepsItsPlaceAndTheCanvasTakesTheRoom();
    void theProgramAndTheConversionSaveAPictureAsTheSameMidiFile();
    void onlyAPictureThatBecomesTheWorkIsNamedAndRemembered();
    void unsavedWorkIsNotReplacedWithoutAQuestion();
    void theQuestionIsARealBoxWithItsThreeAnswers();
};

void MainWindowTest::firstRunShowsTheDesignState()
{
    // Set up before the program starts so any box shown while starting is recorded too.
    support::ScriptedMessages boxes;
    Started s;
    MainWindow& f = s.main();
    // With no stored settings every value checked here is the program's first-run default.
    QCOMPARE(f.windowTitle(), QStringLiteral("Lumisona"));
    QCOMPARE(s.app->canvas().width(), 725);
    QCOMPARE(s.app->canvas().height(), 129);
    // The canvas begins empty at this point: a pixel of 0.
    QCOMPARE(s.app->canvas().GetPixel(400, 64), 0u);
    // Velocity slider 120 shows a label of 60, and in the next test 200 shows 100: the label is
    // half the slider's value in both.
    QCOMPARE(s.colourSlider("velocitySlider")->value(), 120);
    QCOMPARE(s.colourSlider("saturationSlider")->value(), 120);
    QCOMPARE(s.colours().selection().currentColour, rgb(240, 90, 0));
    QCOMPARE(s.colourLabel("channelLabel"), QStringLiteral("1"));
    QCOMPARE(s.colourLabel("velocityLabel"), QStringLiteral("60"));
    QCOMPARE(s.colourLabel("saturationLabel"), QStringLiteral("120"));
    QCOMPARE(support::child<QWidget>(s.colours(), QStringLiteral("colourSwatch"))->palette().color(QPalette::Window),
             QColor(240, 90, 0));
    // The black background item starts checked, and nothing is modified, so undo and redo have
    // nothing to act on.
    QVERIFY(s.action("blackBackgroundAction")->isChecked());
    QVERIFY(!s.action("undoAction")->isEnabled());
    QVERIFY(!s.action("redoAction")->isEnabled());
    QVERIFY(!s.app->score().modified());
    // The anti-colour hue the colour rules derive from the default anti-colour channel.
    QCOMPARE(s.app->score().colourRules().antiColourHue(), std::uint8_t(240));
    // A clean first start asks nothing.
    QCOMPARE(boxes.count(), 0);
}

void MainWindowTest::slidersFollowTheColourRules()
{
    Started s;
    s.main().show();
    // The window must be active for the focus check further down to mean anything.
    QVERIFY(QTest::qWaitForWindowActive(&s.main()));
    s.colourSlider("saturationSlider")->setValue(100);
    // Raising the velocity to 200 pulls the saturation down from the 100 just set to 40: the
    // colour rules limit the saturation for a given velocity, and the slider follows them.
    s.colourSlider("velocitySlider")->setValue(200);
    QCOMPARE(s.colourSlider("saturationSlider")->value(), 40);
    QCOMPARE(s.colourLabel("velocityLabel"), QStringLiteral("100"));
    QCOMPARE(s.colourLabel("saturationLabel"), QStringLiteral("40"));
    s.colourSlider("channelSlider")->setFocus();
    // The slider counts channels from 0 and its label from 1: value 7 shows "8".
    s.colourSlider("channelSlider")->setValue(7);
    QCOMPARE(s.colourLabel("channelLabel"), QStringLiteral("8"));
    QCOMPARE(s.colours().selection().currentChannel, std::uint8_t(7));
    // Under the sliders, what the chosen channel plays, and it follows the instruments.
    QCOMPARE(s.colourLabel("instrumentLabel"), QStringLiteral("Color 8 — 67 Tenor Saxophon"));
    // Channel and program both counted from 0 here: program 40 shows as "41 Violin".
    s.app->channels().setInstrument(7, 40);
    QCOMPARE(s.colourLabel("instrumentLabel"), QStringLiteral("Color 8 — 41 Violin"));
    // Moving a colour slider hands the keyboard focus back to the tempo slider, so the arrow keys
    // change the tempo again.
    QVERIFY2(s.tempoSlider()->hasFocus(), "after a colour change the keys move the tempo again");
    // With velocity 0 the colour is 0 and the channel label jumps to 16.
    s.colourSlider("velocitySlider")->setValue(0);
    QCOMPARE(s.colours().selection().currentColour, 0u);
    QCOMPARE(s.colourLabel("channelLabel"), QStringLiteral("16"));
}

void MainWindowTest::preferencesDisableTheMainWindowWhileShown()
{
    Started s;
    s.main().show();
    s.action("preferencesAction")->trigger();
    QVERIFY(s.prefs().isVisible());
    QCOMPARE(s.prefs().windowTitle(), QStringLiteral("Preferencias"));
    // The dialog works as modal: the main window is disabled while it shows.
    QVERIFY(!s.main().isEnabled());
    // Escape is ignored; only the OK button closes the dialog and re-enables the main window.
    QTest::keyClick(&s.prefs(), Qt::Key_Escape);
    QVERIFY(s.prefs().isVisible()); // only "OK" closes it
    QTest::mouseClick(s.pref<QPushButton>("okButton"), Qt::LeftButton);
    QVERIFY(!s.prefs().isVisible());
    QVERIFY(s.main().isEnabled());
}

void MainWindowTest::polyphonyUpDownAndTypedText()
{
    support::ScriptedMessages boxes;
    Started s;
    const core::Preferences& p = s.app->preferences();
    QLineEdit* edit = s.pref<QLineEdit>("polyphonyEdit");
    ui::UpDown* upDown = s.pref<ui::UpDown>("polyphonyUpDown");
    // The first-run polyphony is 32, in the edit and in the preferences alike.
    QCOMPARE(edit->text(), QStringLiteral("32"));
    QCOMPARE(p.polyphonyLimit(), 32);
    // From position 64 one step up reaches the unlimited position: the edit shows "inf" and the
    // limit becomes 128; one step down brings 64 back.
    upDown->setPosition(64);
    upDown->stepUp();
    QCOMPARE(edit->text(), QStringLiteral("inf"));
    QCOMPARE(p.polyphonyLimit(), 128);
    upDown->stepDown();
    QCOMPARE(edit->text(), QStringLiteral("64"));

    edit->clear();
    // A typed value above 64 is kept as typed, 100, while the arrows move to position 65, the same
    // position the unlimited value takes.
    QTest::keyClicks(edit, QStringLiteral("100"));
    QCOMPARE(p.polyphonyLimit(), 100);
    QCOMPARE(upDown->position(), 65);

    edit->clear();
    // keyClicks sends one key per character, so the edit may react to "a", "ab" and "abc" in turn;
    // at least one box is expected, and the last one names the whole text.
    QTest::keyClicks(edit, QStringLiteral("abc"));
    // Text that is not a number leaves the last valid limit, 100, in place.
    QCOMPARE(p.polyphonyLimit(), 100);
    QVERIFY(boxes.count() >= 1);
    QCOMPARE(boxes.shown().constLast().text, QStringLiteral("'abc' no es un número entero válido."));
}

void MainWindowTest::positionMessageLifetimeDrivesItsTimer()
{
    Started s;
    QTimer* t = s.positionLabelTimer();
    // At the default lifetime of 1 the timer runs with a 1000 ms interval; the slider value is in
    // seconds.
    QVERIFY(t->isActive());
    QCOMPARE(t->interval(), 1000);
    s.pref<QSlider>("positionLifetimeSlider")->setValue(3);
    QVERIFY(t->isActive());
    QCOMPARE(t->interval(), 3000);
    // At 11, the slider's top in this test, the timer is stopped, so the position message is never
    // cleared.
    s.pref<QSlider>("positionLifetimeSlider")->setValue(11);
    QVERIFY(!t->isActive());
}

void MainWindowTest::antiColourChannelAndSaturationFloorTakeEffectAtOnce()
{
    Started s;
    // The spin counts channels from 1 and the decoded channel from 0: a mid grey, 128,128,128,
    // decodes to channel spin minus one, so 1 gives 0 and 16 gives 15, with no restart between.
    s.pref<QSpinBox>("antiColourChannelSpin")->setValue(1);
    QCOMPARE(colour::DecodeNote(rgb(128, 128, 128), s.app->score().colourRules()).channel, std::uint8_t(0));
    s.pref<QSpinBox>("antiColourChannelSpin")->setValue(16);
    QCOMPARE(colour::DecodeNote(rgb(128, 128, 128), s.app->score().colourRules()).channel, std::uint8_t(15));

    QSlider* saturation = s.colourSlider("saturationSlider");
    QCheckBox* allowZero = s.pref<QCheckBox>("allowSaturationZeroBox");
    // Saturation 3 is set while zero is allowed, below the floor the next click brings in.
    saturation->setValue(3);
    // The box starts checked; this click clears it, raising the slider's minimum to 6 and pushing
    // the value of 3 up to it.
    allowZero->click();
    QVERIFY(!allowZero->isChecked());
    QCOMPARE(saturation->minimum(), 6);
    QCOMPARE(saturation->value(), 6);
    // Allowing zero again lowers the minimum back to 0; the value is not checked after this.
    allowZero->click();
    QCOMPARE(saturation->minimum(), 0);
}

void MainWindowTest::unCheckingDibujaDisablesItsTwoBoxes()
{
    Started s;
    QCheckBox* drawing = s.pref<QCheckBox>("soundWhileDrawingBox");
    QCheckBox* magnifier = s.pref<QCheckBox>("soundWithMagnifierBox");
    QCheckBox* selecting = s.pref<QCheckBox>("soundWhileSelectingBox");
    QCheckBox* drawingInMagnifier = s.pref<QCheckBox>("soundWhileDrawingInMagnifierBox");
    // Checked first so the test can see that disabling keeps the check mark.
    selecting->setChecked(true);
    // This click unchecks the drawing-sound box, which starts checked.
    drawing->click();
    QVERIFY(!magnifier->isEnabled());
    QVERIFY(!selecting->isEnabled());
    // Disabled boxes keep their checked state, so checking drawing again restores them as they
    // were.
    QVERIFY(selecting->isChecked());
    // The drawing-in-magnifier box is not tied to the drawing box and stays enabled.
    QVERIFY(drawingInMagnifier->isEnabled());
    drawing->click();
    QVERIFY(magnifier->isEnabled() && selecting->isEnabled());
}

void MainWindowTest::closeQueryAsksOnlyWithUnsavedWork()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().show();
    // With nothing modified the close goes on without a question, and every device is silenced
    // once.
    QVERIFY(s.main().close());
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(s.silencings(), 1);

    s.main().show();
    // Marks the score as modified, which is what makes the close ask.
    s.app->score().edited();
    // "No" to "are you sure you do NOT want to save" refuses the close: the window stays shown.
    boxes.answer(core::MsgAnswer::No);
    QVERIFY(!s.main().close());
    QVERIFY(s.main().isVisible());
    QCOMPARE(boxes.count(), 1);
    const core::MessageRequest asked = boxes.shown().first();
    QCOMPARE(asked.title, QStringLiteral(" "));
    QCOMPARE(asked.text, QStringLiteral("Esta seguro de que NO quiere grabar su obra ?"));
    QCOMPARE(asked.buttons, core::MsgButtons::YesNo);
    // The second button, No, is the box's default, so Enter alone keeps the work.
    QCOMPARE(asked.defaultButton, 1);
    // The devices are silenced on the refused close as well: two silencings so far.
    QCOMPARE(s.silencings(), 2);

    // "Yes" lets the exit action close the window without saving, and silences once more.
    boxes.answer(core::MsgAnswer::Yes);
    s.action("exitAction")->trigger();
    QVERIFY(!s.main().isVisible());
    QCOMPARE(s.silencings(), 3);
}

void MainWindowTest::closingWhilePrintingIsRefusedWithoutQuestion()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().show();
    s.app->score().edited();
    // While printing, close is refused at once, even over modified work, and no box is shown.
    s.main().setPrinting(true);
    QVERIFY(!s.main().close());
    QCOMPARE(boxes.count(), 0);
}

void MainWindowTest::undoAndRedoFromTheMenu()
{
    Started s;
    canvas::ScoreCanvas& canvas = s.app->canvas();
    // Drawn straight on the canvas, so the undo step comes only from takeSnapshot.
    canvas.SetPixel(5, 5, 0xFF);
    // Each snapshot records one undo step; after the first, undo is enabled.
    s.app->score().takeSnapshot();
    QVERIFY(s.action("undoAction")->isEnabled());
    canvas.SetPixel(6, 5, 0xFF00);
    s.app->score().takeSnapshot();
    // Undo returns to the first snapshot: the second pixel is gone, the first stays.
    s.action("undoAction")->trigger();
    QCOMPARE(canvas.GetPixel(6, 5), 0u);
    QCOMPARE(canvas.GetPixel(5, 5), 0xFFu);
    QVERIFY(s.action("redoAction")->isEnabled());
    s.action("redoAction")->trigger();
    QCOMPARE(canvas.GetPixel(6, 5), 0xFF00u);
    // Redo reapplies the last step, and with no step left it is disabled again.
    QVERIFY(!s.action("redoAction")->isEnabled());
}

void MainWindowTest::changedPreferenceIsWrittenAtExit()
{
    Started s;
    // Position lifetime 7 and anti-colour channel 3, changed through the dialog only.
    s.pref<QSlider>("positionLifetimeSlider")->setValue(7);
    s.pref<QSpinBox>("antiColourChannelSpin")->setValue(3);
    QVERIFY(s.app->saveSettings());
    const QByteArray saved = s.savedFile();
    // Both values are written as registry dwords of eight hex digits under their own value names.
    QVERIFY2(saved.contains("\"poslive\"=dword:00000007"), saved.constData());
    QVERIFY(saved.contains("\"Anticolor-ch\"=dword:00000003"));

    // start() runs the program again on the file just written.
    s.start(); // the next run reads them back
    QCOMPARE(s.pref<QSlider>("positionLifetimeSlider")->value(), 7);
    // The hue the colour rules derive from channel 3 read back, where the default channel gave
    // 240.
    QCOMPARE(s.app->score().colourRules().antiColourHue(), std::uint8_t(32));
}

void MainWindowTest::backgroundItemFollowsTheStoredColour()
{
    struct Case {
        QByteArray bytes;
        const char* item;
        QColor pointer; // the play pointer's mark stands out from it
    };
    // The hex bytes give white, grey and black, and each stored background checks its own menu
    // item and sets a play-pointer colour that shows against it.
    const Case cases[] = {
        {"ff,ff,ff,00", "whiteBackgroundAction", Qt::black},
        {"80,80,80,00", "otherBackgroundAction", Qt::red},
        {"00,00,00,00", "blackBackgroundAction", Qt::white},
    };
    for (const Case& c : cases) {
        // A new program per case, each starting from a settings text that holds only the
        // background value.
        Started s(store("\"Background\"=hex:" + c.bytes + "\n"));
        QVERIFY2(s.action(c.item)->isChecked(), c.item);
        QCOMPARE(s.main().markerStrip().pointerColour(), c.pointer);
        // Pixel 10,10 of a fresh canvas is the background colour, so the stored colour reaches the
        // canvas too.
        QCOMPARE(s.app->canvas().GetPixel(10, 10), s.app->canvas().backgroundColour());
    }
}

void MainWindowTest::corruptSettingsGiveOopsAndNoCrash()
{
    // The explicit length keeps the bytes after the zero byte, which a plain C string would cut
    // off.
    const QByteArray broken[] = {
        QByteArray("\x00\xff\xfe garbage", 12),
        store("\"Savep\"=\"text where a boolean belongs\"\n\"poslive\"=dword:00000005\n"),
    };
    for (const QByteArray& bytes : broken) {
        support::ScriptedMessages boxes;
        Started s(bytes);
        // Exactly one "Oops!" box per broken file, and the program goes on starting.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.shown().first().title, QStringLiteral("Oops!"));
        QCOMPARE(
            boxes.shown().first().text,
            QStringLiteral("Algo inesperado ocurrió. Si éste problema persiste, intente reinstalando el programa."));
        QCOMPARE(s.pref<QSlider>("positionLifetimeSlider")->value(), 1);
        // The canvas keeps its first-run width after the failed read.
        QVERIFY(s.app->canvas().width() == 725);
    }
}

// Lines at every beat (20 columns at the default division) and stronger ones at every bar,
// over the picture and never in it; the ruler above numbers the bars and a click there sets the
// play position.
void MainWindowTest::barsAndBeatsShowOverTheCanvasAndTheRulerSetsThePosition()
{
    Started s;
    MainWindow& main = s.main();
    // At zoom 1 a canvas column is one screen pixel, so the x values below are both columns and
    // pixels.
    main.setZoom(1);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    auto* view = support::child<canvas::CanvasView>(main, QStringLiteral("canvasView"));
    auto* ruler = support::child<canvas::BarRuler>(main, QStringLiteral("barRuler"));
    QVERIFY(s.action("beatGridAction")->isChecked());
    QVERIFY(ruler->isVisible());
    // Copied to show later that the lines are drawn over the view, not into the picture.
    const QImage picture = s.app->canvas().image().copy();
    // White dashes of 4 at a bar, white dots of 2 at a beat, nothing between.
    const auto whiteRun = [](const QImage& shown, int x) {
        // Counts white pixels down from row 4, capped at 8: 4 at a bar line, 2 at a beat, 0
        // elsewhere.
        int run = 0;
        while (run < 8 && shown.pixel(x, 4 + run) == qRgb(255, 255, 255))
            ++run;
        return run;
    };
    QImage shown = view->grab().toImage();
    // Beats every 20 columns and bars every 4 beats: 0 and 80 are bars, 20, 40, 60 and 100 are
    // beats, 10 and 21 have nothing.
    for (const auto& [x, run] : {std::pair{0, 4}, {20, 2}, {40, 2}, {60, 2}, {80, 4}, {100, 2}, {10, 0}, {21, 0}})
        QVERIFY2(whiteRun(shown, x) == run, qPrintable(QString::number(x)));
    // The grid left the canvas picture as it was.
    QCOMPARE(s.app->canvas().image(), picture);

    // Three beats to the bar.
    s.action("beatsPerBar3Action")->trigger();
    // Three beats to the bar move the bars to every 60 columns: 60 becomes a bar and 80 only a
    // beat.
    shown = view->grab().toImage();
    QCOMPARE(whiteRun(shown, 60), 4);
    QCOMPARE(whiteRun(shown, 80), 2);

    // A click on the ruler: the play position.
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(163, ruler->height() / 2));
    // At zoom 1 the clicked x on the ruler becomes the play column as it is.
    QCOMPARE(main.playColumn(), 163);

    // Hidden, and kept so for the next start.
    s.action("beatGridAction")->trigger();
    shown = view->grab().toImage();
    // With the grid off no line is drawn even where a bar was, and the ruler hides.
    QCOMPARE(whiteRun(shown, 60), 0);
    QVERIFY(!ruler->isVisible());
    QVERIFY(s.app->saveSettings());
    // The next start keeps both the grid off and three beats to the bar.
    s.start();
    QVERIFY(!s.action("beatGridAction")->isChecked());
    QVERIFY(s.action("beatsPerBar3Action")->isChecked());
}

// Ctrl and the wheel zoom both ways, with Shift the time alone; the view, the clicks, the
// ruler and the next start follow.
void MainWindowTest::timeAndPitchZoomApart()
{
    Started s;
    MainWindow& main = s.main();
    main.setZoom(6);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    auto* view = support::child<canvas::CanvasView>(main, QStringLiteral("canvasView"));
    const auto wheel = [view](Qt::KeyboardModifiers modifiers, int steps) {
        // One 120-unit notch per step, down for negative steps, sent straight to the view with the
        // given modifiers.
        for (int i = 0; i < std::abs(steps); ++i) {
            QWheelEvent event(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), {}, {0, steps > 0 ? 120 : -120},
                              Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &event);
        }
    };
    // Shift with Ctrl changes the time zoom alone: four notches down leave it at 2 while the pitch
    // zoom stays at 6.
    wheel(Qt::ControlModifier | Qt::ShiftModifier, -4);
    QCOMPARE(view->zoom(), 6);
    QCOMPARE(view->timeZoom(), 2);
    // The view is scaled apart in each direction: width by the time zoom, height by the pitch
    // zoom.
    QCOMPARE(view->width(), s.app->canvas().width() * 2);
    QCOMPARE(view->height(), canvas::ScoreCanvas::Height * 6);
    // A point painted where it is clicked: column x / 2, row y / 6.
    s.app->paint().setTool(draw::Tool::Point);
    // The click maps back by integer division: 601 / 2 = 300 and 243 / 6 = 40, so the point lands
    // at column 300, row 40.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(2 * 300 + 1, 6 * 40 + 3));
    QVERIFY(s.app->canvas().GetPixel(300, 40) != 0);
    // The bar lines at the time zoom: bar 2 at column 80.
    const QImage shown = view->grab(QRect(0, 0, 400, 16)).toImage();
    // At time zoom 2 the first bar after the start, column 80, is at x 160, and the beat at column
    // 40 is at x 80; the line is one pixel wide, so x 81 is not white.
    QCOMPARE(shown.pixel(160, 4), qRgb(255, 255, 255));
    QCOMPARE(shown.pixel(80, 4), qRgb(255, 255, 255)); // a beat
    QVERIFY(shown.pixel(81, 4) != qRgb(255, 255, 255));
    // Both ways: the time zoom keeps its difference.
    wheel(Qt::ControlModifier, -1);
    QCOMPARE(view->zoom(), 5);
    QCOMPARE(view->timeZoom(), 1);
    QVERIFY(s.action("timeZoomInAction")->isEnabled());
    // Time zoom 1 is the least: zooming time out is disabled there, zooming it in is still open.
    QVERIFY(!s.action("timeZoomOutAction")->isEnabled());
    s.action("timeZoomInAction")->trigger();
    QCOMPARE(view->timeZoom(), 2);
    QVERIFY(s.app->saveSettings());
    // Both zooms, pitch 5 and time 2, come back at the next start.
    s.start();
    auto* again = support::child<canvas::CanvasView>(s.main(), QStringLiteral("canvasView"));
    QCOMPARE(again->zoom(), 5);
    QCOMPARE(again->timeZoom(), 2);
}

// The window fits an 800-pixel screen; at its smallest and in the first start's window on a
// 1280 x 720 screen, at every zoom, the controls stay in the window and the canvas (with its
// keys) stays above them, scrolling down when the rows do not fit.
void MainWindowTest::theLayoutHoldsWhenSmallAndAtEveryZoom()
{
    Started s;
    MainWindow& main = s.main();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The smallest window must fit an 800-pixel-wide screen.
    QVERIFY2(main.minimumSizeHint().width() <= 800, qPrintable(QString::number(main.minimumSizeHint().width())));
    const auto placeOf = [&main](const char* name) {
        const auto* w = support::child<QWidget>(main, QLatin1String(name));
        return QRect(w->mapTo(&main, QPoint(0, 0)), w->size());
    };
    // Every pair of size and zoom is checked, from the smallest window to 1024 x 576.
    for (const QSize size : {main.minimumSizeHint(), QSize(1024, 576)})
        for (const int zoom : {1, 2, 4, 5, 6}) {
            const QString where = QStringLiteral("%1x%2 at %3x").arg(size.width()).arg(size.height()).arg(zoom);
            main.setZoom(zoom);
            main.resize(size);
            // A resize can be delivered later, so the size is waited for before anything is
            // measured.
            QTRY_COMPARE(main.size(), size);
            // Flushes the layout requests queued by setZoom and resize, so the children's places
            // are current when measured.
            QCoreApplication::sendPostedEvents();
            for (const char* name : {"channelBox8", "channelBox16", "instrumentsButton", "toolsButton",
                                     "spaceWidthEdit", "tempoSlider", "echoBox", "colourPanel"})
                QVERIFY2(main.rect().contains(placeOf(name)), qPrintable(where + QLatin1Char(' ') + name));
            // The key column and the canvas box must end above the transport panel; the rows
            // scroll instead of pushing the controls down.
            QVERIFY2(placeOf("keyColumn").bottom() < placeOf("transportPanel").top(), qPrintable(where));
            QVERIFY2(placeOf("canvasScrollBox").bottom() < placeOf("transportPanel").top(), qPrintable(where));
        }
}

void MainWindowTest::markersFollowTheEventsOnPressAndScroll()
{
    Started s;
    MainWindow& f = s.main();
    auto* canvasView = support::child<canvas::CanvasView>(f, QStringLiteral("canvasView"));
    // A controller event at column 30, its three message bytes packed with the status byte lowest.
    s.events().insert(events::eventkind::Controller, 0xB0 | 7 << 8 | 100 << 16, 30, {}, false);
    const QImage before = f.markerStrip().picture();
    // Before any press the marker is drawn grey at column 30.
    QCOMPARE(before.pixel(30, 5), qRgb(192, 192, 192));
    // A press on the canvas redraws the markers; the same event turns red at column 30.
    QTest::mouseClick(canvasView, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(f.markerStrip().picture().pixel(30, 5), qRgb(255, 0, 0));

    // Widened past the view so the box can scroll, and the view told of the new size.
    s.app->canvas().setWidth(2000);
    canvasView->syncSize();
    f.show();
    support::child<QScrollArea>(f, QStringLiteral("canvasScrollBox"))->horizontalScrollBar()->setValue(10);
    // Scrolled by 10 columns, the marker moves from x 30 to x 20 of the strip, so the strip
    // follows the horizontal scroll.
    QCOMPARE(f.markerStrip().picture().pixel(20, 5), qRgb(255, 0, 0));
    QCOMPARE(f.markerStrip().picture().pixel(30, 5), qRgb(192, 192, 192));
}

void MainWindowTest::theHelpMenuOpensThePageAndTellsAboutTheProgram()
{
    support::ScriptedMessages boxes;
    Started s;
    QList<QUrl> opened;
    // The opener records the address and reports success, so no browser starts and nothing else is
    // shown.
    s.main().helpMenu().setUrlOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    s.action("helpContentsAction")->trigger();
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(opened.size(), 1);
    // The help page is a local file the program finds, and it must exist.
    QVERIFY(opened.front().toLocalFile().endsWith(QStringLiteral("help/ayuda.htm")));
    QVERIFY(QFile::exists(opened.front().toLocalFile()));

    s.action("aboutAction")->trigger();
    s.action("acknowledgementsAction")->trigger();
    // About and acknowledgements are each one box, the help page none.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.shown()[0].title, QStringLiteral("Acerca de Lumisona"));
    QVERIFY(boxes.shown()[0].text.startsWith(QStringLiteral("Lumisona 2.0.0.0")));
    QVERIFY(boxes.shown()[1].text.contains(QStringLiteral("FluidSynth")));

    // Without a browser the page shows in a window of the program.
    s.main().helpMenu().setUrlOpener([](const QUrl&) { return false; });
    s.action("helpContentsAction")->trigger();
    QCOMPARE(boxes.count(), 2);
    QWidget* window = s.main().helpMenu().helpWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Ayuda de Lumisona"));
    auto* browser = support::child<QTextBrowser>(*window, QStringLiteral("helpBrowser"));
    QVERIFY(browser->source().toLocalFile().endsWith(QStringLiteral("help/ayuda.htm")));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Lumisona")));
    window->close();
}

void MainWindowTest::theSynthesizerLoudnessIsAppliedAndKept()
{
    Started s;
    // The synthesizer gets the default gain of 0.6 as the program starts.
    QCOMPARE(s.midi.synthesizerGain(), 0.6); // the default, given as the program starts
    s.pref<QSpinBox>("synthGainSpin")->setValue(85);
    // The spin counts in hundredths: 85 gives 0.85 at once.
    QCOMPARE(s.midi.synthesizerGain(), 0.85);
    QVERIFY(s.app->saveSettings());
    // Saved as a dword: 0x55 is 85.
    QVERIFY(s.savedFile().contains("\"SynthGain\"=dword:00000055"));
    // Set to a value neither the default nor the saved one, so 0.85 after the restart can only
    // come from the settings.
    s.midi.setSynthesizerGain(-1);
    s.start();
    QCOMPARE(s.pref<QSpinBox>("synthGainSpin")->value(), 85);
    QCOMPARE(s.midi.synthesizerGain(), 0.85);
}

void MainWindowTest::theSoundFontIsChosenAmongTheInstalledOnesAndKept()
{
    // The user's own SoundFont folder, with a SoundFont and a text file named as one.
    QTemporaryDir home;
    const QByteArray previousHome = qgetenv("HOME");
    // HOME points at a temporary folder, so the user's own SoundFont folder is the one made here.
    qputenv("HOME", home.path().toLocal8Bit());
    // Restores HOME when the test ends, even when a failed check returns early.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", previousHome); });
    QDir(home.path()).mkpath(QStringLiteral(".local/share/soundfonts"));
    const QString folder = home.filePath(QStringLiteral(".local/share/soundfonts"));
    const QString good = folder + QStringLiteral("/Seno.sf2");
    const QString text = folder + QStringLiteral("/notas.sf2");
    // A valid SoundFont and a plain text file named as one, both in the folder scanned for
    // SoundFonts.
    QVERIFY(support::writeTinySoundFont(good, QStringLiteral("Seno")));
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("do re mi");
    notes.close();

    support::ScriptedMessages boxes;
    Started s;
    QComboBox* combo = s.pref<QComboBox>("soundFontCombo");
    QVERIFY(combo->itemText(0).startsWith(QStringLiteral("Automático")));
    // The automatic choice is first and selected on a fresh start; the last item offers another
    // file.
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->itemText(combo->count() - 1), QStringLiteral("Otro archivo..."));
    // Items carry the full path as data and show the file name only.
    const int goodItem = combo->findData(good);
    QVERIFY(goodItem > 0);
    QCOMPARE(combo->itemText(goodItem), QStringLiteral("Seno.sf2"));

    // Emitting activated works as the user's choice, which setCurrentIndex alone would not.
    emit combo->activated(goodItem);
    QCOMPARE(s.midi.soundFont(), good);
    QCOMPARE(combo->currentData().toString(), good);
    QCOMPARE(boxes.count(), 0);

    // A file that is no SoundFont is told, and the one in use stays chosen.
    emit combo->activated(combo->findData(text));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.shown()[0].text.contains(QStringLiteral("no es un banco de sonidos SoundFont")),
             qPrintable(boxes.shown()[0].text));
    QVERIFY2(boxes.shown()[0].text.contains(QStringLiteral("Se sigue usando %1").arg(good)),
             qPrintable(boxes.shown()[0].text));
    QCOMPARE(s.midi.soundFont(), good);
    QCOMPARE(combo->currentData().toString(), good);

    // Kept, in a value of its own after the others, and given again at the next start.
    QVERIFY(s.app->saveSettings());
    const QByteArray saved = s.savedFile();
    QVERIFY(saved.contains(QStringLiteral("\"SoundFont\"=\"%1\"").arg(good).toUtf8()));
    // The SoundFont value is written after "WindowMaximized", after the other values.
    QVERIFY(saved.indexOf("\"SoundFont\"") > saved.indexOf("\"WindowMaximized\""));
    QVERIFY(s.midi.setSoundFont({}));
    s.start();
    // The saved file is given to the synthesizer at the next start and shown as chosen.
    QCOMPARE(s.midi.soundFont(), good);
    QCOMPARE(s.pref<QComboBox>("soundFontCombo")->currentData().toString(), good);
}

void MainWindowTest::ctrlSSavesTheWorkWhereItWasLastSavedOrOpened()
{
    support::ScriptedMessages boxes;
    Started s;
    QTemporaryDir dir;
    MidiFileCommands& midiFiles = s.app->midiFiles();
    PictureFileCommands& pictureFiles = s.app->pictureFiles();
    QCOMPARE(s.action("saveAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(s.action("openAnyAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(s.action("newScoreAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QMenu* file = s.main().fileMenu();
    for (const char* name : {"saveAction", "openAnyAction", "newScoreAction"})
        QVERIFY2(file->actions().contains(s.action(name)), name);

    // The first time it asks, as "Guardar Como MIDI" does.
    QString asked;
    // Scheduled before the save because the save opens a modal dialog whose event loop blocks the
    // trigger call; the timer then reads the active dialog's title and closes it.
    QTimer::singleShot(200, [&asked] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            asked = dialog->windowTitle();
            dialog->close();
        }
    });
    s.action("saveAction")->trigger();
    // With no file yet, Ctrl+S asks for a name as "Guardar Como MIDI" does.
    QCOMPARE(asked, QStringLiteral("Guardar Como MIDI"));

    // Saved as a picture: Ctrl+S writes the picture again, in its format.
    canvas::ScoreCanvas& canvas = s.app->canvas();
    canvas.SetPixel(10, 60, colour::HlsToColour(120, 3, 240));
    const QString picture = dir.filePath(QStringLiteral("obra.png"));
    // Saving as a picture makes that picture the work's file.
    QVERIFY(pictureFiles.savePictureTo(picture));
    canvas.SetPixel(20, 60, colour::HlsToColour(120, 3, 240));
    // Ctrl+S now rewrites the picture in its format: the new pixel at 20 differs from the
    // untouched one at 30 in the file read back.
    s.action("saveAction")->trigger();
    QImage saved(picture);
    QCOMPARE(saved.format() == QImage::Format_Invalid, false);
    QVERIFY(saved.pixel(20, 60) != saved.pixel(30, 60));
    QCOMPARE(s.app->work().workFile(), picture);

    // Opened from a MIDI file: Ctrl+S writes that MIDI file.
    const QString midi = dir.filePath(QStringLiteral("obra.mid"));
    QVERIFY(midiFiles.saveMidiTo(midi));
    // Opening a MIDI file makes it the work's file, replacing the picture.
    QVERIFY(midiFiles.openMidiFile(midi));
    // The file's bytes as opened, to show the next save changes them.
    const QByteArray before = [&] {
        QFile f(midi);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    s.app->canvas().SetPixel(40, 70, colour::HlsToColour(120, 3, 240));
    // Ctrl+S writes a MIDI file, starting with "MThd", and no box is shown.
    s.action("saveAction")->trigger();
    QFile after(midi);
    QVERIFY(after.open(QIODevice::ReadOnly));
    const QByteArray now = after.readAll();
    QVERIFY(now.startsWith("MThd"));
    QVERIFY(now != before);
    QCOMPARE(boxes.count(), 0);
}

void MainWindowTest::theWindowsCarryTheProgramsIcon()
{
    // The application-wide setup the program runs as it starts.
    setUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("lumisona"));
    // Qt's own dialogs and buttons speak Spanish where Debian's translation is installed.
    if (QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_es.qm"))) {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
        QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Imprimir"));
    }
    Started s;
    const QList<QSize> sizes = s.main().windowIcon().availableSizes();
    // Each of the standard icon sizes from 16 to 256 pixels must be in the main window's icon.
    for (const int size : {16, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    // The preferences window has an icon as well.
    QVERIFY(!s.prefs().windowIcon().availableSizes().isEmpty()); // every window
}

void MainWindowTest::theFirstStartIsReadyToPaintAndLaterStartsKeepToolAndPalette()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().show();
    auto* palette = s.main().findChild<draw::ToolsPalette*>();
    QVERIFY(palette);
    // On a first start the palette shows and the point tool is chosen; the view's tooltip follows
    // the chosen tool.
    QTRY_VERIFY(palette->isVisible());
    QCOMPARE(s.app->paint().tool(), draw::Tool::Point);
    auto* view = s.main().findChild<canvas::CanvasView*>(QStringLiteral("canvasView"));
    QCOMPARE(view->toolTip(), draw::toolHint(draw::Tool::Point));
    // Beside the main window, clear of the transport controls.
    auto* transport = &s.main().transport();
    const QRect controls(transport->mapToGlobal(QPoint(0, 0)), transport->size());
    // The palette is placed beside the main window, clear of the transport controls, in global
    // coordinates.
    QVERIFY2(!palette->frameGeometry().intersects(controls),
             qPrintable(QStringLiteral("%1,%2").arg(palette->x()).arg(palette->y())));

    // The user's tool and place are kept.
    palette->chooseTool(draw::Tool::Eraser);
    QCOMPARE(view->toolTip(), draw::toolHint(draw::Tool::Eraser));
    // A place chosen by the user, which the next start must give back as it is.
    palette->move(120, 610);
    QVERIFY(s.app->saveSettings());
    s.start();
    s.main().show();
    palette = s.main().findChild<draw::ToolsPalette*>();
    QTRY_VERIFY(palette->isVisible());
    QCOMPARE(palette->pos(), QPoint(120, 610));
    QCOMPARE(s.app->paint().tool(), draw::Tool::Eraser);
    // A place over the menus (where an earlier version put the palette on small screens) is
    // not kept: the palette is placed anew, clear of them.
    const auto menuArea = [&s] {
        const QWidget* menus = s.main().menuWidget();
        return QRect(menus->mapToGlobal(QPoint(0, 0)), menus->size());
    };
    // Moved over the menu bar and saved; the next start must not place the palette there.
    palette->move(menuArea().topLeft());
    QVERIFY(s.app->saveSettings());
    s.start();
    s.main().show();
    palette = s.main().findChild<draw::ToolsPalette*>();
    QTRY_VERIFY(palette->isVisible());
    QVERIFY2(!palette->frameGeometry().intersects(menuArea()),
             qPrintable(QStringLiteral("%1,%2").arg(palette->x()).arg(palette->y())));
    // A palette closed stays closed, a tool let go stays so.
    palette->hide();
    // Hidden palette and no tool, both saved.
    palette->chooseTool(draw::Tool::None);
    QVERIFY(s.app->saveSettings());
    s.start();
    s.main().show();
    // A short wait lets any delayed showing of the palette happen before it is checked as hidden.
    QTest::qWait(50);
    QVERIFY(!s.main().findChild<draw::ToolsPalette*>()->isVisible());
    QCOMPARE(s.app->paint().tool(), draw::Tool::None);
    QCOMPARE(boxes.count(), 0);
}

void MainWindowTest::theFirstStartShowsEveryNoteRowAsLargeAsItFits()
{
    Started s;
    MainWindow& main = s.main();
    // The screen's free room, excluding taskbars and panels.
    const QRect room = main.screen()->availableGeometry();
    // Never less than the window's designed size.
    QVERIFY2(main.width() >= std::min(room.width(), std::max(room.width() * 4 / 5, main.sizeHint().width())),
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(main.width())
                            .arg(main.height())
                            .arg(room.width())
                            .arg(room.height())));
    // Within the screen, unless the window cannot be that small.
    QVERIFY(main.width() <= std::max(room.width(), main.minimumSizeHint().width()));
    // The window may exceed the room only when its minimum size is larger.
    QVERIFY(main.height() <= std::max(room.height(), main.minimumSizeHint().height()));
    // The height takes at least four fifths of the room's height.
    QVERIFY(main.height() >= std::min(room.height(), room.height() * 4 / 5));
    // Every note row in sight: the canvas box shows them all without scrolling.
    main.show();
    auto* box = main.findChild<canvas::CanvasScrollBox*>();
    // At the chosen zoom every note row fits in the canvas box without scrolling.
    QTRY_VERIFY(box->viewport()->height() >= main.zoom() * canvas::ScoreCanvas::NoteRows);

    // A later start keeps the user's own choice.
    main.setZoom(1);
    // A size no first start would choose, so keeping it shows it came from the settings.
    const QSize chosen(room.width(), main.minimumSizeHint().height() + 10);
    main.resize(chosen);
    QVERIFY(s.app->saveSettings());
    s.start();
    QCOMPARE(s.main().zoom(), 1);
    // The zoom and size saved are used as they are at the next start.
    QCOMPARE(s.main().size(), chosen);
}

void MainWindowTest::aKeyColumnTellsWhichRowIsWhichNote()
{
    Started s;
    s.main().show();
    auto* keys = s.main().findChild<canvas::KeyColumn*>();
    auto* view = s.main().findChild<canvas::CanvasView*>(QStringLiteral("canvasView"));
    QVERIFY(keys && keys->isVisible());
    // Right beside the canvas's first column.
    QCOMPARE(keys->mapToGlobal(QPoint(keys->width(), 0)).x(), view->parentWidget()->mapToGlobal(QPoint(0, 0)).x());
    s.main().setZoom(4);
    // The column must be tall enough to show row 67 at zoom 4, and this waits for the relayout.
    QTRY_VERIFY(keys->height() > (127 - 60) * 4 + 1); // the window's room: C 3 in sight, unscrolled
    const QImage shown = keys->grab().toImage();
    // The middle of a 4-pixel row: note 60 is row 67, y 268 + 1 = 269.
    const auto rowY = [](int note) { return (127 - note) * 4 + 1; };
    QVERIFY2(qGray(shown.pixel(2, rowY(60))) > 200, "C 3, MIDI note 60, is a white key");
    QVERIFY2(qGray(shown.pixel(2, rowY(61))) < 80, "C# is a black key");
    QVERIFY(qGray(shown.pixel(2, rowY(64))) > 200);
    // The row under the pointer is lit, and goes out when the pointer leaves.
    emit view->moved(QPoint(10, 127 - 64), Qt::NoButton);
    QCOMPARE(keys->pointerRow(), 127 - 64);
    QCOMPARE(keys->grab().toImage().pixelColor(2, rowY(64)), QColor(Qt::yellow));
    emit view->left();
    QCOMPARE(keys->pointerRow(), -1);

    // Magnified so far that the canvas box scrolls down, the keys scroll with the rows: the
    // lit key is beside its row, wherever the box is scrolled to.
    s.main().setZoom(6);
    auto* box = s.main().findChild<canvas::CanvasScrollBox*>();
    QTRY_VERIFY(box->verticalScrollBar()->maximum() > 0);
    // Scrolled to the bottom, so the row's place on screen depends on the scroll.
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    const int scrolled = box->verticalScrollBar()->value();
    const int row = 127 - 40; // near the bottom, in sight now
    emit view->moved(QPoint(10, row), Qt::NoButton);
    // At zoom 6, row 87 begins at 522 pixels in the view, minus the scrolled amount in the box's
    // viewport.
    const int rowTop = view->mapTo(box->viewport(), QPoint(0, row * 6)).y();
    QCOMPARE(rowTop, row * 6 - scrolled);
    QVERIFY(rowTop >= 0 && rowTop + 6 <= keys->height());
    const QImage scrolledKeys = keys->grab().toImage();
    // The key lit is at the same height as its row wherever the box is scrolled, so the column
    // scrolls with the canvas.
    QCOMPARE(scrolledKeys.pixelColor(2, rowTop + 3), QColor(Qt::yellow));
    emit view->left();
}

void MainWindowTest::tempoSliderShowsBeatsPerMinute()
{
    Started s;
    MainWindow& f = s.main();
    QLabel* label = support::child<QLabel>(f, QStringLiteral("tempoLabel"));
    // A first-run tempo of 100 beats per minute.
    QCOMPARE(label->text(), QStringLiteral("Velocidad :100 bpm"));
    struct Case {
        int position;
        std::uint32_t timeDivision;
        const char* text;
    };
    // The cases fit 500000 divided by the slider position, truncated: 500000 / 7000 = 71.4 shows
    // 71, and 500000 / 2500 = 200.
    const Case cases[] = {
        {2500, 120, "Velocidad :200 bpm"},
        {50000, 120, "Velocidad :10 bpm"},
        {7000, 120, "Velocidad :71 bpm"}, // truncated
        {5000, 0, "Velocidad :100 bpm"},  // a time division of 0 becomes 120
    };
    for (const Case& c : cases) {
        f.transport().setTimeDivision(c.timeDivision);
        // The slider position is stored as the score's tempo as it is.
        s.tempoSlider()->setValue(c.position);
        // The label is refreshed by applyTempo with the current time division.
        f.transport().applyTempo();
        QCOMPARE(label->text(), QString::fromLatin1(c.text));
        QCOMPARE(s.app->score().timing().tempo, std::uint32_t(c.position));
    }
    // The last case set a division of 0, and it was kept as 120.
    QCOMPARE(s.app->score().timing().timeDivision, 120u);
}

void MainWindowTest::answeringYesToTheCloseQuestionWritesTheSettings()
{
    support::ScriptedMessages boxes;
    Started s;
    // Changed before the close so the written file can only hold it if the exit wrote the
    // settings.
    s.pref<QSlider>("positionLifetimeSlider")->setValue(4);
    s.main().show();
    s.app->score().edited();
    // "Yes" goes on without saving the work and still writes the settings as the window closes.
    boxes.answer(core::MsgAnswer::Yes);
    s.action("exitAction")->trigger();
    QVERIFY(!s.main().isVisible());
    QVERIFY2(s.savedFile().contains("\"poslive\"=dword:00000004"), s.savedFile().constData());
}

void MainWindowTest::aStoredPolyphonyOf65IsUnlimitedAsTheArrowsMakeIt()
{
    // 0x41 is 65, the position the arrows reach above 64.
    Started s(store("\"Polifon\"=dword:00000041\n"));
    QCOMPARE(s.pref<QLineEdit>("polyphonyEdit")->text(), QStringLiteral("inf"));
    QCOMPARE(s.app->preferences().polyphonyLimit(), core::Preferences::UnlimitedPolyphony);
    // A stored 65 reads as unlimited with the arrows at position 65, as stepping up past 64 makes
    // it.
    QCOMPARE(s.pref<ui::UpDown>("polyphonyUpDown")->position(), 65);
}

void MainWindowTest::theWindowKeepsItsPlaceAndTheCanvasTakesTheRoom()
{
    Started s;
    auto* box = support::child<QScrollArea>(s.main(), QStringLiteral("canvasScrollBox"));
    const auto* strip = &s.main().markerStrip();
    s.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.main()));
    // The box is at least as wide as designed on a first showing.
    QVERIFY(box->width() >= 724); // no narrower than designed at first
    // The first width, from which the growth is measured.
    const int designed = box->width();

    // Wider: the canvas view and the marker strip below it take the room, and the
    // markers are drawn over the whole width.
    QVERIFY(s.main().enlarge(2000));
    s.events().insert(events::eventkind::Controller, 0xB0 | 7 << 8 | 100 << 16, 900, {}, false);
    s.main().resize(s.main().width() + 300, s.main().height());
    // All 300 added pixels of width go to the canvas box.
    QTRY_COMPARE(box->width(), designed + 300);
    // Under the canvas columns: as wide as the view beside the key column.
    QCOMPARE(strip->width(), box->viewport()->width());
    QCOMPARE(strip->picture().width(), box->viewport()->width());
    QCOMPARE(strip->picture().pixel(900, 5), qRgb(255, 0, 0));

    // Magnified past 4x the canvas scrolls up and down, and a taller window shows more of it.
    s.main().setZoom(6);
    // At zoom 6 the window may grow to its new minimum height before the box is measured.
    QTRY_VERIFY(s.main().height() >= s.main().minimumHeight());
    QTest::qWait(20);
    const int shortBox = box->height();
    s.main().resize(s.main().width(), s.main().height() + 200);
    // A taller window gives the box more height.
    QTRY_VERIFY(box->height() > shortBox);
    // Capped at all 129 rows at zoom 6 plus the horizontal scroll bar.
    QVERIFY(box->height() <= 129 * 6 + box->horizontalScrollBar()->sizeHint().height());

    // Place and size are written at the end and come back at the next start.
    s.main().setZoom(1);
    QTest::qWait(20);
    // A size above the minimum and above 760 x 560, with a little extra so it is not a default.
    const QSize size = s.main().minimumSize().expandedTo(QSize(760, 560)) + QSize(16, 12);
    s.main().move(30, 40);
    s.main().resize(size);
    QTRY_COMPARE(s.main().size(), size);
    QVERIFY(s.app->saveSettings());
    // Formats like a stored dword: eight lower-case hex digits, so 776 becomes "00000308".
    const auto dword = [](int v) { return QByteArray::number(v, 16).rightJustified(8, '0'); };
    const QByteArray saved = s.savedFile();
    QVERIFY2(saved.contains("\"WindowWidth\"=dword:" + dword(size.width())), saved.constData());
    QVERIFY(saved.contains("\"WindowHeight\"=dword:" + dword(size.height())));
    QVERIFY(saved.contains("\"WindowMaximized\"=dword:00000000"));
    s.start();
    // The size comes back, bounded by the screen's free room.
    QCOMPARE(s.main().size(), size.boundedTo(s.main().screen()->availableGeometry().size()));
    // The window is placed at the stored left and top.
    QCOMPARE(s.main().pos(), QPoint(s.app->preferences().values().windowLeft, s.app->preferences().values().windowTop));

    // A place on no screen any more: the size is kept, the window system places it.
    Started gone(store("\"WindowLeft\"=dword:00004e20\n\"WindowTop\"=dword:00004e20\n"
                       "\"WindowWidth\"=dword:00000400\n\"WindowHeight\"=dword:00000300\n"));
    QCOMPARE(gone.main().size(), QSize(1024, 768).boundedTo(gone.main().screen()->availableGeometry().size()));
    // The stored place is not used: the window is left where the window system puts it.
    QVERIFY(gone.main().pos().x() < 20000);
}

// The same picture, opened in the program and saved with "Guardar Como MIDI", and given
// to `lumisona -o`: the same bytes, its settings row (anti-colour channel included) read
// the same way by both.
void MainWindowTest::theProgramAndTheConversionSaveAPictureAsTheSameMidiFile()
{
    support::ScriptedMessages boxes;
    Started s;
    canvas::ScoreCanvas canvas;
    // A canvas of its own, not the program's, written to a file both ways read.
    canvas.fill(0);
    for (int x = 10; x < 60; ++x) {
        // Hues 0 to 225 in steps of 15, lightness 2 to 4 and saturation 240, one note per column
        // over rows 30 to 36.
        canvas.SetPixel(x, 30 + x % 7, colour::HlsToColour(x % 16 * 15, std::uint8_t(2 + x % 3), 240));
        // A grey, which is played on the anti-colour channel.
        canvas.SetPixel(x, 90, 0x707070); // a grey
    }
    pictures::SettingsRowValues row;
    row.tempo = 6000;
    row.antiColourChannel = 10;
    // Each of the 16 channels gets distinct program and pan values, so a mix-up between channels
    // shows in the bytes.
    for (std::size_t c = 0; c < 16; ++c) {
        row.program[c] = int(c) * 5;
        row.pan[c] = 20 + int(c);
        row.volume[c] = 100;
        row.outputChannel[c] = int(c);
        row.enabled[c] = true;
    }
    // The settings row travels inside the picture and is read back from there by both ways.
    pictures::writeSettingsRow(canvas, row);
    const QString picture = s.dir.filePath(QStringLiteral("obra.bmp"));
    const core::Result saved = pictures::savePictureFile(picture, canvas);
    QVERIFY2(saved, qPrintable(saved.text()));

    // Opened as a recent file, so the picture becomes the program's work.
    QVERIFY(s.app->pictureFiles().openPictureFile(picture, PictureFileCommands::PictureOpen::Recent));
    const QString fromProgram = s.dir.filePath(QStringLiteral("programa.mid"));
    QVERIFY(s.app->midiFiles().saveMidiTo(fromProgram));
    const QString fromConversion = s.dir.filePath(QStringLiteral("conversion.mid"));
    QStringList told;
    // The conversion gets its own settings path, apart from the program's settings file, and its
    // messages are gathered; 0 means success.
    QCOMPARE(convertFile(picture, fromConversion, s.dir.filePath(QStringLiteral("otro.reg")), {},
                         [&told](const QString& t) { told << t; }),
             0);
    const auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QVERIFY(!bytes(fromProgram).isEmpty());
    // Compared in hex so a difference shows as readable bytes.
    QCOMPARE(bytes(fromConversion).toHex(), bytes(fromProgram).toHex());
    // A byte 0x99, a note-on on channel 10 in MIDI, shows the grey played on the anti-colour
    // channel read from the picture.
    QVERIFY(bytes(fromProgram).contains(QByteArray::fromHex("99"))); // the grey, on channel 10
}

// A picture inserted as a stamp, or left with Cancel to the question about its height,
// leaves the caption and the recent files as they were: the work did not change. One that
// replaces the canvas names it and enters the list.
void MainWindowTest::onlyAPictureThatBecomesTheWorkIsNamedAndRemembered()
{
    support::ScriptedMessages boxes;
    Started s;
    const auto writePicture = [&s](const char* name, int height) {
        QImage picture(40, height, QImage::Format_RGB32);
        picture.fill(Qt::black);
        const QString path = s.dir.filePath(QLatin1String(name));
        // Black pictures 40 wide; an empty path when saving fails, checked below.
        return picture.save(path, "BMP") ? path : QString();
    };
    // Three heights: a small stamp, a picture taller than the canvas, and one exactly as tall as
    // the canvas.
    const QString small = writePicture("sello.bmp", 20);
    const QString tall = writePicture("alta.bmp", 300);
    const QString whole = writePicture("obra.bmp", canvas::ScoreCanvas::Height);
    QVERIFY(!small.isEmpty() && !tall.isEmpty() && !whole.isEmpty());
    const QString caption = s.app->score().caption();
    // Caption and recent files as they were, to compare after each opening.
    const std::array<QString, 4> recent = s.app->preferences().values().recentFiles;

    // Inserted as a stamp, the picture leaves the caption and the recent files as they were.
    QVERIFY(s.app->pictureFiles().openPictureFile(small, PictureFileCommands::PictureOpen::Insert));
    QCOMPARE(s.app->score().caption(), caption);
    QCOMPARE(s.app->preferences().values().recentFiles, recent);

    // The taller picture raises the height question; Cancel makes the opening fail and changes
    // nothing.
    boxes.answer(core::MsgAnswer::Cancel);
    QVERIFY(!s.app->pictureFiles().openPictureFile(tall, PictureFileCommands::PictureOpen::Open));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(s.app->score().caption(), caption);
    QCOMPARE(s.app->preferences().values().recentFiles, recent);

    // A picture as tall as the canvas replaces it without a question, names the caption and enters
    // the recent files first.
    QVERIFY(s.app->pictureFiles().openPictureFile(whole, PictureFileCommands::PictureOpen::Open));
    QVERIFY2(s.app->score().caption().contains(QStringLiteral("obra.bmp")), qPrintable(s.app->score().caption()));
    QCOMPARE(s.app->preferences().values().recentFiles[0], whole);
}

// Every way of opening asks before it replaces unsaved work: Cancel changes nothing,
// "Descartar" goes on, "Guardar" saves where "Guardar" would and then goes on. Undo then
// brings back the whole earlier work in one step.
void MainWindowTest::unsavedWorkIsNotReplacedWithoutAQuestion()
{
    support::ScriptedMessages boxes;
    Started s;
    score::Score& score = s.app->score();
    // Another work, saved both as a MIDI file and as a picture, which every way of opening can
    // bring in.
    canvas::ScoreCanvas other;
    other.fill(0);
    for (int x = 0; x < 30; ++x)
        other.SetPixel(x, 50, colour::HlsToColour(120, 3, 240));
    const QString midi = s.dir.filePath(QStringLiteral("otra.mid"));
    QVERIFY(smf::saveMidiFile(midi, smf::buildMidiFile(other, s.events(), {})));
    const QString picture = s.dir.filePath(QStringLiteral("otra.bmp"));
    QVERIFY(pictures::savePictureFile(picture, other));
    const QString work = s.dir.filePath(QStringLiteral("obra.mid"));

    struct Way {
        const char* name;
        // Each way reports whether the file opened.
        std::function<bool()> open;
    } ways[] = {
        {"Abrir Archivo MIDI", [&] { return s.app->midiFiles().openMidiFile(midi); }},
        {"Abrir Archivo Bitmap",
         [&] { return s.app->pictureFiles().openPictureFile(picture, PictureFileCommands::PictureOpen::Open); }},
        {"a recent file",
         [&] { return s.app->pictureFiles().openPictureFile(picture, PictureFileCommands::PictureOpen::Recent); }},
        {"a dropped file",
         [&] {
             // A dropped file has no result of its own; the work file then naming it shows that it
             // opened.
             emit s.main().fileDropped(midi);
             return score.workFile() == midi;
         }},
        {"a template as the base", [&] { return s.app->pictureFiles().useTemplate(picture, true); }},
    };
    for (const Way& way : ways) {
        // Restarts the score, clears its file and paints a stroke, so each way begins from
        // modified untitled work.
        const auto paintWork = [&] {
            score.startUp();
            score.setWorkFile({});
            for (int x = 200; x < 220; ++x)
                s.app->canvas().SetPixel(x, 20, colour::HlsToColour(120, 1, 240));
            s.main().canvasEdited();
            QVERIFY(score.modified());
        };
        paintWork();
        const QImage painted = s.app->canvas().image().copy();
        boxes.clear();
        boxes.answer(core::MsgAnswer::Cancel);
        // Cancel: the opening fails, one question naming "Sin título" with Save, Discard and
        // Cancel, and the canvas and modified state untouched.
        QVERIFY2(!way.open(), way.name);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.shown().first().text, QStringLiteral("¿Guardar los cambios de Sin título?"));
        QCOMPARE(boxes.shown().first().buttons, core::MsgButtons::SaveDiscardCancel);
        QVERIFY2(s.app->canvas().image() == painted, way.name);
        QVERIFY(score.modified());

        boxes.clear();
        boxes.answer(core::MsgAnswer::Discard);
        // Discard: the other work opens, its stroke at row 50 in and the painted one at row 20
        // gone.
        QVERIFY2(way.open(), way.name);
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(s.app->canvas().GetPixel(10, 50) != 0 && s.app->canvas().GetPixel(210, 20) == 0, way.name);
        // One undo brings the painted work back whole.
        s.action("undoAction")->trigger();
        QVERIFY2(s.app->canvas().image() == painted, way.name);
        QVERIFY(score.workFile().isEmpty());

        // "Guardar": the work goes where "Guardar" saves it, then the file opens.
        paintWork();
        // Saved first, so the work has a file for "Guardar" to write to; the stroke after it makes
        // the work modified again.
        QVERIFY(s.app->midiFiles().saveMidiTo(work));
        s.app->canvas().SetPixel(230, 20, colour::HlsToColour(120, 1, 240));
        s.main().canvasEdited();
        boxes.clear();
        boxes.answer(core::MsgAnswer::Save);
        QVERIFY2(way.open(), way.name);
        // The question now names the work's own file.
        QCOMPARE(boxes.shown().first().text, QStringLiteral("¿Guardar los cambios de obra.mid?"));
        canvas::ScoreCanvas saved;
        saved.fill(0);
        events::SpecialEventList savedEvents;
        QFile file(work);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved file is read into a canvas of its own to see what "Guardar" wrote before the
        // other file opened.
        smf::readMidiFile(file.readAll(), saved, savedEvents, false);
        QVERIFY2(saved.GetPixel(230, 20) != 0, "the last stroke was saved before the file opened");
    }
    // Nothing unsaved: no question.
    boxes.clear();
    // The last way saved the work and opened the other file, so nothing is modified and no
    // question is asked.
    QVERIFY(s.app->midiFiles().openMidiFile(midi));
    QCOMPARE(boxes.count(), 0);

    // The work's own file opened again over unsaved edits, answered "Guardar": what opens is
    // the file as just saved, edits and all, not as it was before the question.
    for (const bool asPicture : {false, true}) {
        const QString own = s.dir.filePath(asPicture ? QStringLiteral("propia.bmp") : QStringLiteral("propia.mid"));
        // The work's own file is written, then edited again, so the question is asked on reopening
        // it.
        QVERIFY(asPicture ? s.app->pictureFiles().savePictureTo(own) : s.app->midiFiles().saveMidiTo(own));
        s.app->canvas().SetPixel(250, 20, colour::HlsToColour(120, 1, 240));
        s.main().canvasEdited();
        boxes.clear();
        boxes.answer(core::MsgAnswer::Save);
        // "Guardar" writes the edit first, so the file that opens again holds the pixel at 250,20.
        QVERIFY(asPicture ? s.app->pictureFiles().openPictureFile(own, PictureFileCommands::PictureOpen::Recent)
                          : s.app->midiFiles().openMidiFile(own));
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(s.app->canvas().GetPixel(250, 20) != 0, asPicture ? "picture" : "MIDI file");
        // The MIDI file opens unmodified; after the picture the modified state is not checked.
        QVERIFY(!score.modified() || asPicture);
    }
}

// The question as the user meets it: a real modal box, its buttons in Spanish; Cancel (also
// Escape) keeps the work.
void MainWindowTest::theQuestionIsARealBoxWithItsThreeAnswers()
{
    Started s;
    s.main().show();
    canvas::ScoreCanvas other;
    other.fill(0);
    other.SetPixel(5, 50, colour::HlsToColour(120, 3, 240));
    const QString midi = s.dir.filePath(QStringLiteral("otra.mid"));
    QVERIFY(smf::saveMidiFile(midi, smf::buildMidiFile(other, s.events(), {})));
    // Painted and marked edited, so opening another file asks first.
    s.app->canvas().SetPixel(200, 20, colour::HlsToColour(120, 1, 240));
    s.main().canvasEdited();
    QStringList buttons;
    QString text;
    {
        // A real modal box, not a scripted one: after 300 ms the helper reads its text and buttons
        // and answers Cancel.
        support::RealMessageBoxes boxes(300, QMessageBox::Cancel, [&](QMessageBox& box) {
            text = box.text();
            for (QAbstractButton* b : box.buttons())
                buttons << b->text();
        });
        // Cancel makes the opening fail, and exactly one box was shown.
        QVERIFY(!s.app->midiFiles().openMidiFile(midi));
        QCOMPARE(boxes.count(), 1);
    }
    QCOMPARE(text, QStringLiteral("¿Guardar los cambios de Sin título?"));
    // Sorted so the check does not depend on the platform's button order.
    buttons.sort();
    QCOMPARE(buttons,
             (QStringList{QStringLiteral("Cancelar"), QStringLiteral("Descartar"), QStringLiteral("Guardar")}));
    // The painted stroke and the modified state remain after Cancel.
    QVERIFY(s.app->canvas().GetPixel(200, 20) != 0);
    QVERIFY(s.app->score().modified());
}

} // namespace lumisona::app

// Creates the application and runs every private slot in turn; the moc include below builds the
// Q_OBJECT class declared in this file.
QTEST_MAIN(lumisona::app::MainWindowTest)
#include "MainWindowTest.moc"
