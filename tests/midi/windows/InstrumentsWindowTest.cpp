/*
 * Drives the instruments window, the MIDI devices window and the main window's channel boxes
 * through a started program on a TestMidiSystem, and checks both the widgets' state and the raw
 * bytes the test system recorded per output device. Started finds each widget by its object name,
 * where channel c's widgets carry the number c + 1, and sent() flattens the recorded messages into
 * byte arrays that msg() and controllersOfAllChannels() build expected values for. Tests usually
 * clear the recorded messages just before the action they check, so traffic from startup does not
 * count. Qt Test runs each private slot as its own test, in order.
 */
#include "app/LumisonaApp.h"
#include "app/view/MainWindow.h"
#include "app/view/PreferencesDialog.h"
#include "colour/ColourModel.h"
#include "events/SpecialEventList.h"
#include "midi/ChannelSetup.h"
#include "midi/InstrumentNames.h"
#include "midi/MidiPortBank.h"
#include "midi/system/test/TestMidiSystem.h"
#include "midi/view/ChannelBoxes.h"
#include "midi/view/InstrumentsDialog.h"
#include "midi/view/MidiDevicesDialog.h"
#include "support/Children.h"
#include "support/ScriptedMessages.h"
#include "support/StartedProgram.h"
#include "ui/KeyPicture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace lumisona::midi {

namespace {

using Bytes = QList<QByteArray>;

// Builds the bytes of one channel message as the test system records them; for example msg(0xC5,
// 40, 0) gives the two bytes C5 28, while msg(0xB2, 10, 1) gives three.
QByteArray msg(int status, int d1, int d2)
{
    // Program change and channel pressure carry one data byte on the wire.
    const char bytes[] = {char(status), char(d1), char(d2)};
    // Only the high nibble decides the length, so the channel in the low nibble does not matter.
    const int kind = status & 0xF0;
    return QByteArray(bytes, kind == 0xC0 || kind == 0xD0 ? 2 : 3);
}

// Inherits the program's start-up from StartedProgram and adds lookups for the widgets these tests
// touch.
struct Started : support::StartedProgram {
    using support::StartedProgram::StartedProgram;
    InstrumentsDialog& inst() { return app->instruments(); }
    MidiDevicesDialog& devices() { return app->midiDevices(); }
    app::MainWindow& main() { return app->mainWindow(); }
    ChannelSetup& channels() { return app->channels(); }
    QListWidget* outputList() { return support::child<QListWidget>(devices(), QStringLiteral("outputList")); }
    QListWidget* inputList() { return support::child<QListWidget>(devices(), QStringLiteral("inputList")); }
    // Channel c is zero-based here while the widget names count from 1, so channel 0's list is
    // named instrumentList1.
    QComboBox* list(const char* kind, int c)
    {
        return support::child<QComboBox>(inst(), QLatin1String(kind) + QString::number(c + 1));
    }
    QComboBox* instrumentList(int c) { return list("instrumentList", c); }
    QComboBox* programChannelList(int c) { return list("programChannelList", c); }
    QComboBox* deviceList(int c) { return list("deviceList", c); }
    QCheckBox* enableBox(int c) { return support::child<QCheckBox>(inst(), QStringLiteral("enableBox%1").arg(c + 1)); }
    QSlider* panSlider(int c) { return support::child<QSlider>(inst(), QStringLiteral("panSlider%1").arg(c + 1)); }
    QSlider* volumeSlider(int c)
    {
        return support::child<QSlider>(inst(), QStringLiteral("volumeSlider%1").arg(c + 1));
    }
    ui::KeyPicture* keys(int c)
    {
        return support::child<ui::KeyPicture>(inst(), QStringLiteral("testNoteKeys%1").arg(c + 1));
    }
    QCheckBox* channelBox(int c)
    {
        return support::child<QCheckBox>(main(), QStringLiteral("channelBox%1").arg(c + 1));
    }
    QCheckBox* percussion10() { return support::child<QCheckBox>(inst(), QStringLiteral("percussion10Box")); }
    QCheckBox* percussion16() { return support::child<QCheckBox>(inst(), QStringLiteral("percussion16Box")); }
    // Concatenates the bytes of every message recorded on one output device, in the order they
    // were sent.
    Bytes sent(unsigned device = 0)
    {
        Bytes out;
        for (const auto& m : midi.messages(device))
            out << m.bytes;
        return out;
    }
};

// A choice from a list, as the user makes it.
void pick(QComboBox* list, int index)
{
    // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice, so
    // the signal is emitted by hand to reach the handlers a user's pick would.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Sixteen controller messages, one per channel from 0 to 15, with the value each channel gets from
// the given function.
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
    // The process-wide special event list and anti-colour channel start every test anew.
    void startupOpensDeviceZeroAndSendsTheDefaultPrograms();
    void panAndVolumeSendAllSixteenChannels();
    void midiChannelListMovesOnlyProgramChangeAndTestNote();
    void testNotesOnTheKeyPictures();
    void enableBoxesSoloMuteAndMirror();
    void doubleClicksCopyWithoutSending();
    void deviceMarksAndProgramResend();
    void deviceThatFailsToOpenEndsUnchecked();
    void moreThanEightDevicesAreListedButOnlyEightUsable();
    void theDeviceWindowListsWhatIsThereWhenItOpensAndFollowsNames();
    void percussionListsReloadFromTheirFiles();
    void deviceChoiceAndDrumBoxesSurviveARestart();
    void devicesAreNotChangedWhilePlaying();
    void aQuickPickInAnOpenListIsAnOrdinaryPick();
    void copyingAProgramPastTheDrumListLeavesNoChoice();
    void aSavedInputThatIsMissingIsUnselectedAndNeverStopped();
    void defaultsRestoreAndSendTheDefaultsTable();
};

void InstrumentsWindowTest::startupOpensDeviceZeroAndSendsTheDefaultPrograms()
{
    support::ScriptedMessages boxes;
    Started s;
    // At start only output 0 is opened; the second output and the input stay closed.
    QVERIFY(s.midi.outputOpen(0));
    QVERIFY(!s.midi.outputOpen(1));
    QVERIFY(!s.midi.inputOpen(0));
    QCOMPARE(s.outputList()->count(), 2);
    QCOMPARE(s.outputList()->item(0)->text(), QStringLiteral("Salida A"));
    QCOMPARE(s.outputList()->item(0)->checkState(), Qt::Checked);
    QCOMPARE(s.outputList()->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(s.inputList()->item(0)->checkState(), Qt::Unchecked);
    for (int c = 0; c < 16; ++c) {
        QCOMPARE(s.instrumentList(c)->currentIndex(), int(instruments::Defaults[std::size_t(c)]));
        QCOMPARE(s.channels().channel(c).device, 0);
        QCOMPARE(s.deviceList(c)->count(), 2);
        // Pure red marks a device list whose device is not open, so no list may be red at start.
        QVERIFY(s.inst().deviceListColour(c) != QColor(255, 0, 0));
    }
    QCOMPARE(s.instrumentList(9)->itemText(0), QStringLiteral("1 Standart Kit 1"));
    QCOMPARE(s.instrumentList(0)->itemText(127), QStringLiteral("128 Gunshot"));
    // Start-up shows no message box.
    QCOMPARE(boxes.count(), 0);

    // The programs went out while the window was created; check them on a fresh start.
    s.midi.clearMessages();
    // Destroying and rebuilding the app on the same test MIDI system replays start-up with the
    // recorder cleared, so the program changes it sends can be seen.
    s.app.reset();
    s.app = std::make_unique<app::LumisonaApp>(s.midi, s.path);
    s.app->createWindows();
    const Bytes sent = s.sent();
    for (int c = 0; c < 16; ++c)
        QVERIFY2(sent.contains(msg(0xC0 + c, instruments::Defaults[std::size_t(c)], 0)),
                 qPrintable(QString::number(c)));
}

void InstrumentsWindowTest::panAndVolumeSendAllSixteenChannels()
{
    Started s;
    // Moving one pan slider sends controller 10 to all sixteen channels: the moved channel's new
    // value and the others' current default of 64.
    s.panSlider(4)->setValue(20);
    QCOMPARE(s.sent(), controllersOfAllChannels(10, [](int c) { return c == 4 ? 20 : 64; }));
    s.midi.clearMessages();
    s.volumeSlider(15)->setValue(127);
    QCOMPARE(s.sent(), controllersOfAllChannels(7, [](int c) { return c == 15 ? 127 : 100; }));
}

void InstrumentsWindowTest::midiChannelListMovesOnlyProgramChangeAndTestNote()
{
    Started s;
    // Channel 3's program change and test note go to MIDI channel 6 after this pick, so both
    // messages carry status nibble 5.
    pick(s.programChannelList(2), 5);
    pick(s.instrumentList(2), 40);
    QTest::mousePress(s.keys(2), Qt::LeftButton);
    QCOMPARE(s.sent(), Bytes({msg(0xC5, 40, 0), msg(0x95, 64, 80)}));
    s.midi.clearMessages();
    // Pan is not moved: it still goes to the window's own channel, status B2.
    s.panSlider(2)->setValue(1);
    QVERIFY(s.sent().contains(msg(0xB2, 10, 1)));
}

void InstrumentsWindowTest::testNotesOnTheKeyPictures()
{
    Started s;
    ui::KeyPicture* key = s.keys(7);
    // Each mouse button plays its own note: left 64, right 37, middle 56, all on the channel's
    // status 0x97 at velocity 80.
    QTest::mousePress(key, Qt::LeftButton);
    QTest::mousePress(key, Qt::RightButton);
    QTest::mousePress(key, Qt::MiddleButton);
    QCOMPARE(s.sent(), Bytes({msg(0x97, 64, 80), msg(0x97, 37, 80), msg(0x97, 56, 80)}));
    s.midi.clearMessages();
    QTest::mouseRelease(key, Qt::LeftButton);
    // Releasing the button silences everything with controller 123 at value 0 on all sixteen
    // channels rather than a note-off for the one note.
    QCOMPARE(s.sent(), controllersOfAllChannels(123, [](int) { return 0; }));
}

void InstrumentsWindowTest::enableBoxesSoloMuteAndMirror()
{
    Started s;
    // A right press on an enable box solos that channel, and the main window's channel boxes
    // follow.
    QTest::mousePress(s.enableBox(2), Qt::RightButton);
    for (int c = 0; c < 16; ++c) {
        QCOMPARE(s.channels().channel(c).enabled, c == 2);
        QCOMPARE(s.channelBox(c)->isChecked(), c == 2);
    }
    // A middle press mutes that channel alone, the reverse of solo.
    QTest::mousePress(s.enableBox(2), Qt::MiddleButton);
    for (int c = 0; c < 16; ++c)
        QCOMPARE(s.channelBox(c)->isChecked(), c != 2);

    // And the other way round: the main window's boxes drive the instruments window.
    s.channelBox(5)->click();
    QVERIFY(!s.channels().channel(5).enabled);
    QTest::mousePress(s.channelBox(9), Qt::RightButton);
    for (int c = 0; c < 16; ++c) {
        QCOMPARE(s.channels().channel(c).enabled, c == 9);
        QCOMPARE(s.channelBox(c)->isChecked(), c == 9);
    }
    QTest::mousePress(s.channelBox(9), Qt::MiddleButton);
    for (int c = 0; c < 16; ++c)
        QCOMPARE(s.channels().channel(c).enabled, c != 9);
}

void InstrumentsWindowTest::doubleClicksCopyWithoutSending()
{
    Started s;
    s.channels().setInstrument(3, 77);
    // As a user does it: the first press opens the list; the second, on the list's own
    // field, reaches the open popup, which then holds the mouse.
    s.inst().show();
    QComboBox* list = s.instrumentList(3);
    QTest::mousePress(list, Qt::LeftButton);
    QVERIFY(list->view()->isVisible());
    QWidget* popup = list->view()->parentWidget();
    QTest::mousePress(popup, Qt::LeftButton, {}, popup->mapFromGlobal(list->mapToGlobal(list->rect().center())));
    // The second press reached the popup and closed it without changing any channel yet.
    QVERIFY(!list->view()->isVisible());
    // Under X11 the second press reaches the popup's items as a double click of its own.
    s.channels().setInstrument(4, 30);
    QComboBox* other = s.instrumentList(4);
    QTest::mousePress(other, Qt::LeftButton);
    QVERIFY(other->view()->isVisible());
    QWidget* items = other->view()->viewport();
    // A double click inside the open popup's items copies channel 4's instrument to all sixteen
    // channels.
    QTest::mouseDClick(items, Qt::LeftButton, {}, items->mapFromGlobal(other->mapToGlobal(other->rect().center())));
    QVERIFY(!other->view()->isVisible());
    for (int c = 0; c < 16; ++c)
        QCOMPARE(s.channels().channel(c).instrument, 30);
    s.channels().setInstrument(3, 77);
    // A double click on a closed list copies its choice to every channel; the instrument list and
    // the program channel list each copy only their own value.
    QTest::mouseDClick(list, Qt::LeftButton);
    s.channels().setProgramChannel(6, 11);
    QTest::mouseDClick(s.programChannelList(6), Qt::LeftButton);
    for (int c = 0; c < 16; ++c) {
        QCOMPARE(s.instrumentList(c)->currentIndex(), 77);
        QCOMPARE(s.programChannelList(c)->currentIndex(), 11);
    }
    // Copying changes the channels but sends nothing, even though all sixteen programs changed.
    QVERIFY(s.sent().isEmpty());
}

void InstrumentsWindowTest::deviceMarksAndProgramResend()
{
    Started s;
    // Unchecking the only open output closes it, and every channel's device list turns red because
    // no channel has an open device.
    s.outputList()->item(0)->setCheckState(Qt::Unchecked);
    QVERIFY(!s.midi.outputOpen(0));
    for (int c = 0; c < 16; ++c)
        QCOMPARE(s.inst().deviceListColour(c), QColor(255, 0, 0));

    s.outputList()->item(0)->setCheckState(Qt::Checked);
    QVERIFY(s.midi.outputOpen(0));
    QVERIFY(s.inst().deviceListColour(0) != QColor(255, 0, 0));
    // "Programar instrumentos" is on: the programs go out again to the reopened device, a
    // millisecond apart, while the window goes on.
    QVERIFY(s.sent().contains(msg(0xC0, instruments::Defaults[0], 0)));
    // Right after the device reopens only the first programs have gone out; the last channel's
    // follows later, which shows the programs are spaced out in time.
    QVERIFY(!s.sent().contains(msg(0xCF, instruments::Defaults[15], 0)));
    // QTRY_VERIFY keeps processing events until the timed sends reach channel 15.
    QTRY_VERIFY(s.sent().contains(msg(0xCF, instruments::Defaults[15], 0)));
    const Bytes sent = s.sent();
    for (int c = 0; c < 16; ++c)
        QVERIFY(sent.contains(msg(0xC0 + c, instruments::Defaults[std::size_t(c)], 0)));

    s.midi.clearMessages();
    // With program sending turned off in preferences, a device check must send nothing, even after
    // waiting 50 ms for any timed sends.
    support::child<QCheckBox>(s.app->preferencesDialog(), QStringLiteral("programInstrumentsBox"))->setChecked(false);
    s.channels().checkOutputDevices();
    QTest::qWait(50);
    QVERIFY(s.sent().isEmpty());
}

void InstrumentsWindowTest::deviceThatFailsToOpenEndsUnchecked()
{
    support::ScriptedMessages boxes;
    Started s;
    // failNext makes only the next open of that kind fail, with the given result.
    s.midi.failNext(TestMidiSystem::Operation::OpenOutput, MidiResult::Allocated);
    s.outputList()->item(1)->setCheckState(Qt::Checked);
    // The failed open puts the item back to unchecked, and the port bank records it as not
    // selected.
    QCOMPARE(s.outputList()->item(1)->checkState(), Qt::Unchecked);
    QVERIFY(!s.app->ports().outputSelected(1));
    QCOMPARE(boxes.count(), 1);
    // One message box with a blank title and the standard text for the failure.
    QCOMPARE(boxes.shown().first().title, QStringLiteral(" "));
    QCOMPARE(boxes.shown().first().text, *standardMidiErrorText(MidiResult::Allocated));

    s.midi.failNext(TestMidiSystem::Operation::OpenInput, MidiResult::BadDeviceId);
    s.inputList()->item(0)->setCheckState(Qt::Checked);
    QCOMPARE(s.inputList()->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(boxes.count(), 2);

    // The failure was used up, so checking the input again opens it.
    s.inputList()->item(0)->setCheckState(Qt::Checked);
    QVERIFY(s.midi.inputOpen(0));
    QVERIFY(s.app->ports().inputSelected(0));
}

void InstrumentsWindowTest::moreThanEightDevicesAreListedButOnlyEightUsable()
{
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("Puerto %1").arg(i);
    // Ten outputs and no inputs: more devices than the program can use.
    Started s(names, {});
    QListWidget* list = s.outputList();
    QCOMPARE(list->count(), 10);
    // The first eight items can be checked; from the ninth on they are disabled and carry a
    // tooltip, and each channel's device list offers only eight entries.
    QVERIFY(list->item(7)->flags() & Qt::ItemIsUserCheckable);
    QVERIFY(!(list->item(8)->flags() & Qt::ItemIsEnabled));
    QVERIFY(!list->item(9)->toolTip().isEmpty());
    QCOMPARE(s.deviceList(0)->count(), 8);
}

void InstrumentsWindowTest::theDeviceWindowListsWhatIsThereWhenItOpensAndFollowsNames()
{
    Started s({QStringLiteral("Sintetizador (cargando...)"), QStringLiteral("Salida B")}, {});
    QCOMPARE(s.outputList()->count(), 2);
    // A port that came meanwhile is there when the window opens; the choices stay.
    s.midi.setOutputNames({QStringLiteral("Sintetizador"), QStringLiteral("Salida B"), QStringLiteral("Teclado")});
    s.devices().show();
    QCOMPARE(s.outputList()->count(), 3);
    QCOMPARE(s.outputList()->item(0)->text(), QStringLiteral("Sintetizador"));
    // The first device keeps its check after its name changed.
    QCOMPARE(s.outputList()->item(0)->checkState(), Qt::Checked);
    QCOMPARE(s.outputList()->item(2)->text(), QStringLiteral("Teclado"));
    // While it shows, a device's name follows what it says of itself.
    s.midi.setOutputNames(
        {QStringLiteral("Sintetizador (sin SoundFont)"), QStringLiteral("Salida B"), QStringLiteral("Teclado")});
    // While the window shows, the new name arrives only after events are processed, so QTRY waits
    // for it.
    QTRY_COMPARE(s.outputList()->item(0)->text(), QStringLiteral("Sintetizador (sin SoundFont)"));
    QCOMPARE(s.outputList()->item(0)->checkState(), Qt::Checked);
    s.devices().hide();
}

void InstrumentsWindowTest::percussionListsReloadFromTheirFiles()
{
    support::ScriptedMessages boxes;
    Started s;
    QTemporaryDir programDir;
    // An empty folder holds neither list file, so switching the drum list cannot load it.
    s.channels().setListFolder(programDir.path());
    // Channel 15 holds program 20 before the drum box is clicked, so the later checks can show the
    // choice is kept.
    pick(s.instrumentList(15), 20);
    s.percussion16()->click();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().title, QStringLiteral("Donde estará?"));
    QCOMPARE(boxes.shown().first().text,
             QStringLiteral("Falta el archivo \"Instlst.txt\" y/o \"drmlst.txt\". Asegurese de esté instalado en "
                            "directorio del Programa."));
    s.percussion10()->click();
    QCOMPARE(boxes.shown().last().text,
             QStringLiteral("Falta el archivo \"Instlst.txt\" y/o \"drmlst.txt\". Asegurese de que esté instalado en "
                            "directorio del Programa."));
    // With its files missing, channel 15 keeps the instrument names.
    QCOMPARE(s.instrumentList(15)->itemText(0), QStringLiteral("1 Grand Piano"));

    // The real list files come from the resources folder named by this environment variable, which
    // the test run must set.
    const QString resources = qEnvironmentVariable("LUMISONA_RESOURCES");
    QVERIFY(!resources.isEmpty());
    s.channels().setListFolder(resources);
    // The failed click above may have left the box checked; unchecking it first makes the next
    // click check it.
    s.percussion16()->setChecked(false);
    s.percussion16()->click(); // now checked: the drum kits
    QVERIFY(s.percussion16()->isChecked());
    QCOMPARE(s.instrumentList(15)->itemText(0), QStringLiteral("1 Standart Kit 1"));
    QCOMPARE(s.instrumentList(15)->itemText(48), QStringLiteral("49 Classic Kit"));
    // Switching between the drum kits and the instruments keeps the chosen index.
    QCOMPARE(s.instrumentList(15)->currentIndex(), 20);
    s.percussion16()->click(); // unchecked: the instruments again
    QCOMPARE(s.instrumentList(15)->itemText(127), QStringLiteral("128 Gunshot"));
    QCOMPARE(s.instrumentList(15)->currentIndex(), 20);
}

void InstrumentsWindowTest::deviceChoiceAndDrumBoxesSurviveARestart()
{
    Started s;
    s.outputList()->item(0)->setCheckState(Qt::Unchecked);
    s.outputList()->item(1)->setCheckState(Qt::Checked);
    s.inputList()->item(0)->setCheckState(Qt::Checked);
    s.percussion10()->setChecked(false);
    s.percussion16()->setChecked(true);
    // Saved settings are what start() reads back, so the choices must be written first.
    QVERIFY(s.app->saveSettings());

    // Starts the program again from the saved settings.
    s.start();
    QVERIFY(!s.midi.outputOpen(0));
    QVERIFY(s.midi.outputOpen(1));
    QVERIFY(s.midi.inputOpen(0));
    QCOMPARE(s.outputList()->item(1)->checkState(), Qt::Checked);
    QCOMPARE(s.channels().channel(0).device, 1); // channels play on the lowest open device
    QVERIFY(!s.percussion10()->isChecked());
    QVERIFY(s.percussion16()->isChecked());
    // The stored states brought their lists with them.
    QCOMPARE(s.instrumentList(9)->itemText(127), QStringLiteral("128 Gunshot"));
    QCOMPARE(s.instrumentList(15)->itemText(0), QStringLiteral("1 Standart Kit 1"));
}

void InstrumentsWindowTest::devicesAreNotChangedWhilePlaying()
{
    Started s;
    // While playing, both device lists are disabled and share one tooltip telling why.
    s.devices().setPlaying(true);
    QVERIFY(!s.outputList()->isEnabled());
    QVERIFY(!s.inputList()->isEnabled());
    const QString playingHint = s.outputList()->toolTip();
    QVERIFY(!playingHint.isEmpty());
    QCOMPARE(s.inputList()->toolTip(), playingHint);
    s.devices().setPlaying(false);
    QVERIFY(s.outputList()->isEnabled());
    // The lists tell again what they are for.
    QCOMPARE(s.outputList()->toolTip(), QStringLiteral("Marque los dispositivos de salida que usa el programa"));
    QCOMPARE(s.inputList()->toolTip(), QStringLiteral("Marque los dispositivos de entrada que usa el programa"));
}

// A pick shortly after the list opened is a pick, not the second half of a double click.
void InstrumentsWindowTest::aQuickPickInAnOpenListIsAnOrdinaryPick()
{
    Started s;
    s.inst().show();
    // The list must be really shown so the popup opens under the mouse.
    QVERIFY(QTest::qWaitForWindowExposed(&s.inst()));
    QComboBox* list = s.programChannelList(3);
    QTest::mousePress(list, Qt::LeftButton);
    QTest::mouseRelease(list, Qt::LeftButton);
    QVERIFY(list->view()->isVisible());
    QAbstractItemView* view = list->view();
    const QRect item = view->visualRect(view->model()->index(11, 0));
    // Waits 150 ms between opening the list and clicking an item, so the click is not paired with
    // the opening press.
    QTest::qWait(150);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    QVERIFY(!view->isVisible());
    // Item 11 reads 12 because channels are shown counting from 1.
    QCOMPARE(list->currentText(), QStringLiteral("12"));
    QCOMPARE(s.channels().channel(3).programChannel, 11);
    // Only channel 3 changed; every other channel keeps its own channel as program channel.
    for (int c = 0; c < 16; ++c)
        if (c != 3)
            QCOMPARE(s.channels().channel(c).programChannel, c);
}

// Channel 10 lists 127 drum kits: program 127 has no item there.
void InstrumentsWindowTest::copyingAProgramPastTheDrumListLeavesNoChoice()
{
    Started s;
    s.channels().setInstrument(0, 127);
    // A double click copies program 127 to every channel; channel 5 takes it, and channel 9 is
    // left without a choice.
    QTest::mouseDClick(s.instrumentList(0), Qt::LeftButton);
    QCOMPARE(s.channels().channel(5).instrument, 127);
    QCOMPARE(s.channels().channel(9).instrument, -1);
    // With no matching item, the list shows no selection.
    QCOMPARE(s.instrumentList(9)->currentIndex(), -1);
    s.midi.clearMessages();
    s.channels().checkOutputDevices();
    QTRY_VERIFY(s.sent().contains(msg(0xC5, 127, 0)));
    // Waits past the spaced sends so a program change for channel 9 would have appeared.
    QTest::qWait(50);
    const Bytes sent = s.sent();
    for (const QByteArray& m : sent)
        QVERIFY2(m[0] != char(0xC9), "no program change for a channel without a choice");
}

void InstrumentsWindowTest::aSavedInputThatIsMissingIsUnselectedAndNeverStopped()
{
    support::ScriptedMessages boxes;
    const QByteArray stored = "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]\n"
                              "\"MidiInDev\"=hex:01,00,00,00,00,00,00,01\n";
    // One output and no inputs, with a stored file that names an input selection.
    Started s({QStringLiteral("Salida A")}, {}, stored);
    QVERIFY(!s.app->ports().inputSelected(0));
    // Neither the first nor the last of the eight input numbers is selected, since there are no
    // inputs to open.
    QVERIFY(!s.app->ports().inputSelected(7));
    s.main().show();
    QVERIFY(s.main().close());
    // Closing the window stops nothing and shows no message box, because the missing input was
    // never opened.
    QCOMPARE(boxes.count(), 0);
    // The saved file records the input as unselected; the failure message shows the whole file.
    QVERIFY2(s.savedFile().contains("\"MidiInDev\"=hex:00,00,00,00,00,00,00,00"), s.savedFile().constData());
}

void InstrumentsWindowTest::defaultsRestoreAndSendTheDefaultsTable()
{
    Started s;
    pick(s.instrumentList(2), 40);
    pick(s.programChannelList(2), 7);
    pick(s.instrumentList(12), 5);
    s.midi.clearMessages();
    // The defaults button puts every channel back to the defaults table with its own program
    // channel and sends the programs at once.
    QTest::mouseClick(support::child<QPushButton>(s.inst(), QStringLiteral("defaultsButton")), Qt::LeftButton);
    const Bytes sent = s.sent();
    for (int c = 0; c < 16; ++c) {
        QCOMPARE(s.channels().channel(c).instrument, int(instruments::Defaults[std::size_t(c)]));
        QCOMPARE(s.channels().channel(c).programChannel, c);
        QCOMPARE(s.instrumentList(c)->currentIndex(), int(instruments::Defaults[std::size_t(c)]));
        QVERIFY2(sent.contains(msg(0xC0 + c, instruments::Defaults[std::size_t(c)], 0)),
                 qPrintable(QString::number(c)));
    }
}

} // namespace lumisona::midi

QTEST_MAIN(lumisona::midi::InstrumentsWindowTest)
#include "InstrumentsWindowTest.moc"
