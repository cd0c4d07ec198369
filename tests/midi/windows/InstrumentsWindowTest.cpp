#include "app/LumisonaApp.h"
#include "app/TForm1.h"
#include "app/TForm6.h"
#include "midi/ChannelBoxes.h"
#include "midi/InstrumentNames.h"
#include "midi/KeyPicture.h"
#include "midi/MidiPorts.h"
#include "midi/TMididevices.h"
#include "midi/TSelInst.h"
#include "midi/system/TestMidiSystem.h"
#include "support/ScriptedMessages.h"
#include "support/StartedProgram.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Bytes = QList<QByteArray>;

QByteArray msg(int status, int d1, int d2)
{
    // Program change and channel pressure carry one data byte on the wire.
    const char bytes[] = {char(status), char(d1), char(d2)};
    const int kind = status & 0xF0;
    return QByteArray(bytes, kind == 0xC0 || kind == 0xD0 ? 2 : 3);
}

struct Started : StartedProgram {
    using StartedProgram::StartedProgram;
    TSelInst& inst() { return *app->selInst(); }
    TMididevices& devices() { return *app->mididevices(); }
    TForm1& main() { return *app->form1(); }
    Bytes sent(unsigned device = 0)
    {
        Bytes out;
        for (const auto& m : midi.messages(device))
            out << m.bytes;
        return out;
    }
};

Bytes controllersOfAllChannels(int controller, const std::function<int(int)>& value)
{
    Bytes out;
    for (int c = 0; c < 16; ++c)
        out << msg(0xB0 + c, controller, value(c));
    return out;
}

} // namespace

class InstrumentsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startupOpensDeviceZeroAndSendsTheDefaultPrograms();
    void panAndVolumeSendAllSixteenChannels();
    void midiChannelListMovesOnlyProgramChangeAndTestNote();
    void testNotesOnTheKeyPictures();
    void enableBoxesSoloMuteAndMirror();
    void doubleClicksCopyWithoutSending();
    void deviceMarksAndProgramResend();
    void deviceThatFailsToOpenEndsUnchecked();
    void moreThanEightDevicesAreListedButOnlyEightUsable();
    void percussionListsReloadFromTheirFiles();
    void deviceChoiceAndDrumBoxesSurviveARestart();
    void devicesAreNotChangedWhilePlaying();
};

void InstrumentsWindowTest::startupOpensDeviceZeroAndSendsTheDefaultPrograms()
{
    ScriptedMessages boxes;
    Started s;
    QVERIFY(s.midi.outputOpen(0));
    QVERIFY(!s.midi.outputOpen(1));
    QVERIFY(!s.midi.inputOpen(0));
    QCOMPARE(s.devices().CheckListBox2->count(), 2);
    QCOMPARE(s.devices().CheckListBox2->item(0)->text(), QStringLiteral("Salida A"));
    QCOMPARE(s.devices().CheckListBox2->item(0)->checkState(), Qt::Checked);
    QCOMPARE(s.devices().CheckListBox2->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(s.devices().CheckListBox1->item(0)->checkState(), Qt::Unchecked);
    for (int c = 0; c < 16; ++c) {
        QCOMPARE(s.inst().instrumentLists[c]->currentIndex(), int(instruments::Defaults[c]));
        QCOMPARE(s.inst().deviceOf(c), 0);
        QCOMPARE(s.inst().deviceLists[c]->count(), 2);
        QVERIFY(s.inst().deviceListColour(c) != QColor(255, 0, 0));
    }
    QCOMPARE(s.inst().instrumentLists[9]->itemText(0), QStringLiteral("1 Standart Kit 1"));
    QCOMPARE(s.inst().instrumentLists[0]->itemText(127), QStringLiteral("128 Gunshot"));
    QCOMPARE(boxes.count(), 0);

    // The programs went out while the window was created; check them on a fresh start.
    s.midi.clearMessages();
    s.app.reset();
    s.app = std::make_unique<LumisonaApp>(s.midi, s.path);
    s.app->createWindows();
    const Bytes sent = s.sent();
    for (int c = 0; c < 16; ++c)
        QVERIFY2(sent.contains(msg(0xC0 + c, instruments::Defaults[c], 0)), qPrintable(QString::number(c)));
}

void InstrumentsWindowTest::panAndVolumeSendAllSixteenChannels()
{
    Started s;
    s.inst().panBars[4]->setValue(20);
    QCOMPARE(s.sent(), controllersOfAllChannels(10, [](int c) { return c == 4 ? 20 : 64; }));
    s.midi.clearMessages();
    s.inst().volumeBars[15]->setValue(127);
    QCOMPARE(s.sent(), controllersOfAllChannels(7, [](int c) { return c == 15 ? 127 : 100; }));
}

void InstrumentsWindowTest::midiChannelListMovesOnlyProgramChangeAndTestNote()
{
    Started s;
    TSelInst& w = s.inst();
    w.channelLists[2]->setCurrentIndex(5);
    w.instrumentLists[2]->setCurrentIndex(40);
    w.ComboBox1Change(2);
    QTest::mousePress(w.keyPictures[2], Qt::LeftButton);
    QCOMPARE(s.sent(), Bytes({msg(0xC5, 40, 0), msg(0x95, 64, 80)}));
    s.midi.clearMessages();
    w.panBars[2]->setValue(1);
    QVERIFY(s.sent().contains(msg(0xB2, 10, 1)));
}

void InstrumentsWindowTest::testNotesOnTheKeyPictures()
{
    Started s;
    KeyPicture* key = s.inst().keyPictures[7];
    QTest::mousePress(key, Qt::LeftButton);
    QTest::mousePress(key, Qt::RightButton);
    QTest::mousePress(key, Qt::MiddleButton);
    QCOMPARE(s.sent(), Bytes({msg(0x97, 64, 80), msg(0x97, 37, 80), msg(0x97, 56, 80)}));
    s.midi.clearMessages();
    QTest::mouseRelease(key, Qt::LeftButton);
    QCOMPARE(s.sent(), controllersOfAllChannels(123, [](int) { return 0; }));
}

void InstrumentsWindowTest::enableBoxesSoloMuteAndMirror()
{
    Started s;
    TSelInst& w = s.inst();
    ChannelBoxes* boxes = s.main().channelBoxes();
    QTest::mousePress(w.enableBoxes[2], Qt::RightButton);
    for (int c = 0; c < 16; ++c) {
        QCOMPARE(w.channelEnabled(c), c == 2);
        QCOMPARE(boxes->box(c)->isChecked(), c == 2);
    }
    QTest::mousePress(w.enableBoxes[2], Qt::MiddleButton);
    for (int c = 0; c < 16; ++c)
        QCOMPARE(boxes->box(c)->isChecked(), c != 2);

    // And the other way round: the main window's boxes drive the instruments window.
    boxes->box(5)->click();
    QVERIFY(!w.channelEnabled(5));
    QTest::mousePress(boxes->box(9), Qt::RightButton);
    for (int c = 0; c < 16; ++c) {
        QCOMPARE(w.channelEnabled(c), c == 9);
        QCOMPARE(boxes->box(c)->isChecked(), c == 9);
    }
    QTest::mousePress(boxes->box(9), Qt::MiddleButton);
    for (int c = 0; c < 16; ++c)
        QCOMPARE(w.channelEnabled(c), c != 9);
}

void InstrumentsWindowTest::doubleClicksCopyWithoutSending()
{
    Started s;
    TSelInst& w = s.inst();
    w.instrumentLists[3]->setCurrentIndex(77);
    // As a user does it: the first press opens the list, the second lands on its popup.
    w.show();
    QTest::mousePress(w.instrumentLists[3], Qt::LeftButton);
    QVERIFY(w.instrumentLists[3]->view()->isVisible());
    QTest::mousePress(w.instrumentLists[3]->view()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!w.instrumentLists[3]->view()->isVisible());
    w.channelLists[6]->setCurrentIndex(11);
    QTest::mouseDClick(w.channelLists[6], Qt::LeftButton);
    for (int c = 0; c < 16; ++c) {
        QCOMPARE(w.instrumentLists[c]->currentIndex(), 77);
        QCOMPARE(w.channelLists[c]->currentIndex(), 11);
    }
    QVERIFY(s.sent().isEmpty());
}

void InstrumentsWindowTest::deviceMarksAndProgramResend()
{
    Started s;
    TSelInst& w = s.inst();
    s.devices().CheckListBox2->item(0)->setCheckState(Qt::Unchecked);
    QVERIFY(!s.midi.outputOpen(0));
    for (int c = 0; c < 16; ++c)
        QCOMPARE(w.deviceListColour(c), QColor(255, 0, 0));

    s.devices().CheckListBox2->item(0)->setCheckState(Qt::Checked);
    QVERIFY(s.midi.outputOpen(0));
    QVERIFY(w.deviceListColour(0) != QColor(255, 0, 0));
    // "Programar instrumentos" is on: the programs go out again to the reopened device.
    const Bytes sent = s.sent();
    for (int c = 0; c < 16; ++c)
        QVERIFY(sent.contains(msg(0xC0 + c, instruments::Defaults[c], 0)));

    s.midi.clearMessages();
    s.app->form6()->sendinst->setChecked(false);
    w.CheckOutdevs();
    QVERIFY(s.sent().isEmpty());
}

void InstrumentsWindowTest::deviceThatFailsToOpenEndsUnchecked()
{
    ScriptedMessages boxes;
    Started s;
    s.midi.failNext(TestMidiSystem::Operation::OpenOutput, midiresult::Allocated);
    s.devices().CheckListBox2->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(s.devices().CheckListBox2->item(1)->checkState(), Qt::Unchecked);
    QVERIFY(!s.main().ports().selectedOutputs[1]);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().title, QStringLiteral(" "));
    QCOMPARE(boxes.shown().first().text, *standardMidiErrorText(midiresult::Allocated));

    s.midi.failNext(TestMidiSystem::Operation::OpenInput, midiresult::BadDeviceId);
    s.devices().CheckListBox1->item(0)->setCheckState(Qt::Checked);
    QCOMPARE(s.devices().CheckListBox1->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(boxes.count(), 2);

    s.devices().CheckListBox1->item(0)->setCheckState(Qt::Checked);
    QVERIFY(s.midi.inputOpen(0));
    QVERIFY(s.main().ports().selectedInputs[0]);
}

void InstrumentsWindowTest::moreThanEightDevicesAreListedButOnlyEightUsable()
{
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("Puerto %1").arg(i);
    Started s(names, {});
    QListWidget* list = s.devices().CheckListBox2;
    QCOMPARE(list->count(), 10);
    QVERIFY(list->item(7)->flags() & Qt::ItemIsUserCheckable);
    QVERIFY(!(list->item(8)->flags() & Qt::ItemIsEnabled));
    QVERIFY(!list->item(9)->toolTip().isEmpty());
    QCOMPARE(s.inst().deviceLists[0]->count(), 8);
}

void InstrumentsWindowTest::percussionListsReloadFromTheirFiles()
{
    ScriptedMessages boxes;
    Started s;
    TSelInst& w = s.inst();
    QTemporaryDir programDir;
    w.programDir = programDir.path();
    w.instrumentLists[15]->setCurrentIndex(20);
    w.CheckBox2->click();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().title, QStringLiteral("Donde estará?"));
    QCOMPARE(boxes.shown().first().text,
             QStringLiteral("Falta el archivo \"Instlst.txt\" y/o \"drmlst.txt\". Asegurese de esté instalado en "
                            "directorio del Programa."));
    w.CheckBox1->click();
    QCOMPARE(boxes.shown().last().text,
             QStringLiteral("Falta el archivo \"Instlst.txt\" y/o \"drmlst.txt\". Asegurese de que esté instalado en "
                            "directorio del Programa."));
    QCOMPARE(w.instrumentLists[15]->itemText(0), QStringLiteral("1 Grand Piano"));

    const QString resources = qEnvironmentVariable("LUMISONA_RESOURCES");
    QVERIFY(!resources.isEmpty());
    w.programDir = resources;
    w.CheckBox2->setChecked(false);
    w.CheckBox2->click(); // now checked: the drum kits
    QVERIFY(w.CheckBox2->isChecked());
    QCOMPARE(w.instrumentLists[15]->itemText(0), QStringLiteral("1 Standart Kit 1"));
    QCOMPARE(w.instrumentLists[15]->itemText(48), QStringLiteral("49 Classic Kit"));
    QCOMPARE(w.instrumentLists[15]->currentIndex(), 20);
    w.CheckBox2->click(); // unchecked: the instruments again
    QCOMPARE(w.instrumentLists[15]->itemText(127), QStringLiteral("128 Gunshot"));
    QCOMPARE(w.instrumentLists[15]->currentIndex(), 20);
}

void InstrumentsWindowTest::deviceChoiceAndDrumBoxesSurviveARestart()
{
    Started s;
    s.devices().CheckListBox2->item(0)->setCheckState(Qt::Unchecked);
    s.devices().CheckListBox2->item(1)->setCheckState(Qt::Checked);
    s.devices().CheckListBox1->item(0)->setCheckState(Qt::Checked);
    s.inst().CheckBox1->setChecked(false);
    s.inst().CheckBox2->setChecked(true);
    QVERIFY(s.app->SaveSettings());

    s.start();
    QVERIFY(!s.midi.outputOpen(0));
    QVERIFY(s.midi.outputOpen(1));
    QVERIFY(s.midi.inputOpen(0));
    QCOMPARE(s.devices().CheckListBox2->item(1)->checkState(), Qt::Checked);
    QCOMPARE(s.inst().deviceOf(0), 1); // channels play on the lowest open device
    QVERIFY(!s.inst().CheckBox1->isChecked());
    QVERIFY(s.inst().CheckBox2->isChecked());
    // The stored states brought their lists with them.
    QCOMPARE(s.inst().instrumentLists[9]->itemText(127), QStringLiteral("128 Gunshot"));
    QCOMPARE(s.inst().instrumentLists[15]->itemText(0), QStringLiteral("1 Standart Kit 1"));
}

void InstrumentsWindowTest::devicesAreNotChangedWhilePlaying()
{
    Started s;
    s.devices().setPlaying(true);
    QVERIFY(!s.devices().CheckListBox2->isEnabled());
    QVERIFY(!s.devices().CheckListBox1->isEnabled());
    QVERIFY(!s.devices().CheckListBox2->toolTip().isEmpty());
    s.devices().setPlaying(false);
    QVERIFY(s.devices().CheckListBox2->isEnabled());
    QVERIFY(s.devices().CheckListBox2->toolTip().isEmpty());
}

QTEST_MAIN(InstrumentsWindowTest)
#include "InstrumentsWindowTest.moc"
