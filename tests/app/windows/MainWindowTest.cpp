#include "app/LumisonaApp.h"
#include "app/SettingsStore.h"
#include "app/TForm1.h"
#include "app/TForm6.h"
#include "app/UpDown.h"
#include "canvas/CanvasView.h"
#include "canvas/ColourPanel.h"
#include "colour/ColourModel.h"
#include "events/MarkerStripView.h"
#include "events/SpecialEventList.h"
#include "support/ScriptedMessages.h"
#include "support/StartedProgram.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

std::uint32_t rgb(int r, int g, int b) { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16; }

struct Started : StartedProgram {
    explicit Started(const QByteArray& storedSettings = {}) : StartedProgram({QStringLiteral("Salida A")}, {}, storedSettings) {}
    TForm1& main() { return *app->form1(); }
    TForm6& prefs() { return *app->form6(); }
    ColourPanel& colours() { return *app->form1()->colourPanel(); }
};

QByteArray store(const QByteArray& valueLines)
{
    return "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]\n" +
           valueLines;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void firstRunShowsTheDesignState();
    void slidersFollowTheColourRules();
    void preferencesDisableTheMainWindowWhileShown();
    void polyphonyUpDownAndTypedText();
    void positionMessageLifetimeDrivesTimer1();
    void antiColourChannelAndSaturationFloorTakeEffectAtOnce();
    void unCheckingDibujaDisablesItsTwoBoxes();
    void closeQueryAsksOnlyWithUnsavedWork();
    void closingWhilePrintingIsRefusedWithoutQuestion();
    void undoAndRedoFromTheMenu();
    void changedPreferenceIsWrittenAtExit();
    void backgroundItemFollowsTheStoredColour();
    void corruptSettingsGiveOopsAndNoCrash();
    void markersFollowTheEventsOnPressAndScroll();
    void tempoSliderShowsBeatsPerMinute();
};

void MainWindowTest::firstRunShowsTheDesignState()
{
    ScriptedMessages boxes;
    Started s;
    TForm1& f = s.main();
    QCOMPARE(f.windowTitle(), QStringLiteral("Lumisona"));
    QCOMPARE(f.canvas().width(), 725);
    QCOMPARE(f.canvas().height(), 129);
    QCOMPARE(f.canvas().GetPixel(400, 64), 0u);
    QCOMPARE(s.colours().Velocity->value(), 120);
    QCOMPARE(s.colours().Saturation->value(), 120);
    QCOMPARE(s.colours().selection().CurrentColour, rgb(240, 90, 0));
    QCOMPARE(s.colours().Label2->text(), QStringLiteral("1"));
    QCOMPARE(s.colours().Label6->text(), QStringLiteral("60"));
    QCOMPARE(s.colours().Label13->text(), QStringLiteral("120"));
    QCOMPARE(s.colours().Panel16->palette().color(QPalette::Window), QColor(240, 90, 0));
    QVERIFY(f.Black1->isChecked());
    QVERIFY(!f.Undo1->isEnabled());
    QVERIFY(!f.Redo1->isEnabled());
    QVERIFY(f.WorkSaved);
    QCOMPARE(colour::AntiColourHue(), std::uint8_t(240));
    QCOMPARE(boxes.count(), 0);
}

void MainWindowTest::slidersFollowTheColourRules()
{
    Started s;
    ColourPanel& c = s.colours();
    c.Saturation->setValue(100);
    c.Velocity->setValue(200);
    QCOMPARE(c.Saturation->value(), 40);
    QCOMPARE(c.Label6->text(), QStringLiteral("100"));
    QCOMPARE(c.Label13->text(), QStringLiteral("40"));
    c.Channeltb->setValue(7);
    QCOMPARE(c.Label2->text(), QStringLiteral("8"));
    QCOMPARE(c.selection().CurrentChannel, std::uint8_t(7));
    QVERIFY(s.main().TrackBar2->hasFocus() || !s.main().isActiveWindow());
    c.Velocity->setValue(0);
    QCOMPARE(c.selection().CurrentColour, 0u);
    QCOMPARE(c.Label2->text(), QStringLiteral("16"));
}

void MainWindowTest::preferencesDisableTheMainWindowWhileShown()
{
    Started s;
    s.main().show();
    s.main().Configurar1->trigger();
    QVERIFY(s.prefs().isVisible());
    QCOMPARE(s.prefs().windowTitle(), QStringLiteral("Preferencias"));
    QVERIFY(!s.main().isEnabled());
    QTest::keyClick(&s.prefs(), Qt::Key_Escape);
    QVERIFY(s.prefs().isVisible()); // only "OK" closes it
    QTest::mouseClick(s.prefs().Button1, Qt::LeftButton);
    QVERIFY(!s.prefs().isVisible());
    QVERIFY(s.main().isEnabled());
}

void MainWindowTest::polyphonyUpDownAndTypedText()
{
    ScriptedMessages boxes;
    Started s;
    TForm6& p = s.prefs();
    QCOMPARE(p.Edit1->text(), QStringLiteral("32"));
    QCOMPARE(p.polyphonyLimit(), 32);
    p.UpDown1->setPosition(64);
    p.UpDown1->stepUp();
    QCOMPARE(p.Edit1->text(), QStringLiteral("inf"));
    QCOMPARE(p.polyphonyLimit(), 128);
    p.UpDown1->stepDown();
    QCOMPARE(p.Edit1->text(), QStringLiteral("64"));

    p.Edit1->clear();
    QTest::keyClicks(p.Edit1, QStringLiteral("100"));
    QCOMPARE(p.polyphonyLimit(), 100);
    QCOMPARE(p.UpDown1->position(), 65);

    p.Edit1->clear();
    QTest::keyClicks(p.Edit1, QStringLiteral("abc"));
    QCOMPARE(p.polyphonyLimit(), 100);
    QVERIFY(boxes.count() >= 1);
    QCOMPARE(boxes.shown().constLast().text, QStringLiteral("'abc' no es un número entero válido."));
}

void MainWindowTest::positionMessageLifetimeDrivesTimer1()
{
    Started s;
    QTimer* t = s.main().Timer1;
    QVERIFY(t->isActive());
    QCOMPARE(t->interval(), 1000);
    s.prefs().TrackBar1->setValue(3);
    QVERIFY(t->isActive());
    QCOMPARE(t->interval(), 3000);
    s.prefs().TrackBar1->setValue(11);
    QVERIFY(!t->isActive());
}

void MainWindowTest::antiColourChannelAndSaturationFloorTakeEffectAtOnce()
{
    Started s;
    s.prefs().SpinEdit1->setValue(1);
    QCOMPARE(colour::DecodeNote(rgb(128, 128, 128)).channel, std::uint8_t(0));
    s.prefs().SpinEdit1->setValue(16);
    QCOMPARE(colour::DecodeNote(rgb(128, 128, 128)).channel, std::uint8_t(15));

    ColourPanel& c = s.colours();
    c.Saturation->setValue(3);
    s.prefs().CheckBox2->click();
    QVERIFY(!s.prefs().CheckBox2->isChecked());
    QCOMPARE(c.Saturation->minimum(), 6);
    QCOMPARE(c.Saturation->value(), 6);
    s.prefs().CheckBox2->click();
    QCOMPARE(c.Saturation->minimum(), 0);
}

void MainWindowTest::unCheckingDibujaDisablesItsTwoBoxes()
{
    Started s;
    TForm6& p = s.prefs();
    p.CheckBox9->setChecked(true);
    p.CheckBox7->click();
    QVERIFY(!p.CheckBox10->isEnabled());
    QVERIFY(!p.CheckBox9->isEnabled());
    QVERIFY(p.CheckBox9->isChecked());
    QVERIFY(p.CheckBox8->isEnabled());
    p.CheckBox7->click();
    QVERIFY(p.CheckBox10->isEnabled() && p.CheckBox9->isEnabled());
}

void MainWindowTest::closeQueryAsksOnlyWithUnsavedWork()
{
    ScriptedMessages boxes;
    Started s;
    int silenced = 0;
    s.main().silenceAllNotes = [&] { ++silenced; };
    s.main().show();
    QVERIFY(s.main().close());
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(silenced, 1);

    s.main().show();
    s.main().WorkSaved = false;
    boxes.answer(MsgAnswer::No);
    QVERIFY(!s.main().close());
    QVERIFY(s.main().isVisible());
    QCOMPARE(boxes.count(), 1);
    const MessageRequest asked = boxes.shown().first();
    QCOMPARE(asked.title, QStringLiteral(" "));
    QCOMPARE(asked.text, QStringLiteral("Esta seguro de que NO quiere grabar su obra ?"));
    QCOMPARE(asked.buttons, MsgButtons::YesNo);
    QCOMPARE(asked.defaultButton, 1);
    QCOMPARE(silenced, 2);

    boxes.answer(MsgAnswer::Yes);
    s.main().Exit1->trigger();
    QVERIFY(!s.main().isVisible());
    QCOMPARE(silenced, 3);
}

void MainWindowTest::closingWhilePrintingIsRefusedWithoutQuestion()
{
    ScriptedMessages boxes;
    Started s;
    s.main().show();
    s.main().WorkSaved = false;
    s.main().printing = true;
    QVERIFY(!s.main().close());
    QCOMPARE(boxes.count(), 0);
}

void MainWindowTest::undoAndRedoFromTheMenu()
{
    Started s;
    TForm1& f = s.main();
    f.canvas().SetPixel(5, 5, 0xFF);
    f.TakeSnapshot();
    QVERIFY(f.Undo1->isEnabled());
    f.canvas().SetPixel(6, 5, 0xFF00);
    f.TakeSnapshot();
    f.Undo1->trigger();
    QCOMPARE(f.canvas().GetPixel(6, 5), 0u);
    QCOMPARE(f.canvas().GetPixel(5, 5), 0xFFu);
    QVERIFY(f.Redo1->isEnabled());
    f.Redo1->trigger();
    QCOMPARE(f.canvas().GetPixel(6, 5), 0xFF00u);
    QVERIFY(!f.Redo1->isEnabled());
}

void MainWindowTest::changedPreferenceIsWrittenAtExit()
{
    Started s;
    s.prefs().TrackBar1->setValue(7);
    s.prefs().SpinEdit1->setValue(3);
    QVERIFY(s.app->SaveSettings());
    const QByteArray saved = s.savedFile();
    QVERIFY2(saved.contains("\"poslive\"=dword:00000007"), saved.constData());
    QVERIFY(saved.contains("\"Anticolor-ch\"=dword:00000003"));

    s.start(); // the next run reads them back
    QCOMPARE(s.prefs().TrackBar1->value(), 7);
    QCOMPARE(colour::AntiColourHue(), std::uint8_t(32));
}

void MainWindowTest::backgroundItemFollowsTheStoredColour()
{
    struct Case { QByteArray bytes; const char* item; };
    const Case cases[] = {
        {"ff,ff,ff,00", "White1"},
        {"80,80,80,00", "Other1"},
        {"00,00,00,00", "Black1"},
    };
    for (const Case& c : cases) {
        Started s(store("\"Background\"=hex:" + c.bytes + "\n"));
        QAction* item = s.main().findChild<QAction*>(QLatin1String(c.item));
        QVERIFY2(item && item->isChecked(), c.item);
        QCOMPARE(s.main().canvas().GetPixel(10, 10), s.main().canvas().backgroundColour());
    }
}

void MainWindowTest::corruptSettingsGiveOopsAndNoCrash()
{
    const QByteArray broken[] = {
        QByteArray("\x00\xff\xfe garbage", 12),
        store("\"Savep\"=\"text where a boolean belongs\"\n\"poslive\"=dword:00000005\n"),
    };
    for (const QByteArray& bytes : broken) {
        ScriptedMessages boxes;
        Started s(bytes);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.shown().first().title, QStringLiteral("Oops!"));
        QCOMPARE(boxes.shown().first().text,
                 QStringLiteral("Algo inesperado ocurrió. Si éste problema persiste, intente reinstalando el programa."));
        QCOMPARE(s.prefs().TrackBar1->value(), 1);
        QVERIFY(s.main().canvas().width() == 725);
    }
}

void MainWindowTest::markersFollowTheEventsOnPressAndScroll()
{
    Started s;
    TForm1& f = s.main();
    specialEvents().Clear();
    specialEvents().Insert(eventkind::Controller, 0xB0 | 7 << 8 | 100 << 16, 30, {}, true, false);
    const QImage before = f.markerStrip()->picture();
    QCOMPARE(before.pixel(30, 5), qRgb(192, 192, 192));
    QTest::mouseClick(f.Image1, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(f.markerStrip()->picture().pixel(30, 5), qRgb(255, 0, 0));

    f.canvas().setWidth(2000);
    f.Image1->syncSize();
    f.show();
    f.ScrollBox1->horizontalScrollBar()->setValue(10);
    QCOMPARE(f.markerStrip()->picture().pixel(20, 5), qRgb(255, 0, 0));
    QCOMPARE(f.markerStrip()->picture().pixel(30, 5), qRgb(192, 192, 192));
    specialEvents().Clear();
}

void MainWindowTest::tempoSliderShowsBeatsPerMinute()
{
    Started s;
    TForm1& f = s.main();
    QCOMPARE(f.Label1->text(), QStringLiteral("Velocidad :100 bpm"));
    struct Case { int position; std::uint32_t timeDivision; const char* text; };
    const Case cases[] = {
        {2500, 120, "Velocidad :200 bpm"},
        {50000, 120, "Velocidad :10 bpm"},
        {7000, 120, "Velocidad :71 bpm"}, // truncated
        {5000, 0, "Velocidad :100 bpm"},  // a time division of 0 becomes 120
    };
    for (const Case& c : cases) {
        f.timeDivision = c.timeDivision;
        f.TrackBar2->setValue(c.position);
        f.TrackBar2Change();
        QCOMPARE(f.Label1->text(), QString::fromLatin1(c.text));
        QCOMPARE(f.tempo, std::uint32_t(c.position));
    }
    QCOMPARE(f.timeDivision, 120u);
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
