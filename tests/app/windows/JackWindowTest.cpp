// The whole program on the real MIDI system with a JACK server (scripts/test.sh starts one
// with the dummy driver): another program plays into Lumisona's own input as a keyboard
// would; with "MIDI Echo" on it comes back out of the output device of its channel, and
// with recording on it is drawn into the canvas.
#include "app/LumisonaApp.h"
#include "app/view/MainWindow.h"
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "colour/NoteVelocity.h"
#include "midi/ChannelSetup.h"
#include "midi/system/platform/PlatformMidiSystem.h"
#include "midi/system/rtmidi/RtMidiBackend.h"
#include "midi/view/InstrumentsDialog.h"
#include "midi/view/MidiDevicesDialog.h"
#include "playback/Player.h"
#include "support/Children.h"
#include "support/JackRecorder.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace lumisona::app {

namespace {

void check(QListWidget* list, int row)
{
    list->item(row)->setCheckState(Qt::Checked);
    QCOMPARE(list->item(row)->checkState(), Qt::Checked);
}

} // namespace

class JackWindowTest : public QObject {
    Q_OBJECT
private slots:
    void aKeyboardProgramIsEchoedAndRecordedThroughLumisonasOwnPorts();
};

void JackWindowTest::aKeyboardProgramIsEchoedAndRecordedThroughLumisonasOwnPorts()
{
    if (!midi::RtMidiBackend::jackRunning()) {
        if (support::jackRequired())
            QFAIL(support::NoJackServer);
        QSKIP(support::NoJackServer);
    }
    support::ScriptedMessages boxes;
    QTemporaryDir dir;
    midi::PlatformMidiSystem system;
    LumisonaApp app(system, dir.filePath(QStringLiteral("settings.reg")));
    app.createWindows();
    app.initialiseMainWindow();
    app.mainWindow().show();

    // "Dispositivos MIDI a usar": Lumisona's own output and input.
    midi::MidiDevicesDialog& devices = app.midiDevices();
    devices.show();
    auto* outputs = support::child<QListWidget>(devices, QStringLiteral("outputList"));
    auto* inputs = support::child<QListWidget>(devices, QStringLiteral("inputList"));
    const int ownOutput = outputs->count() - 1;
    QCOMPARE(outputs->item(ownOutput)->text(), QStringLiteral("Puerto de Lumisona"));
    QCOMPARE(inputs->item(inputs->count() - 1)->text(), QStringLiteral("Puerto de Lumisona"));
    check(outputs, ownOutput);
    check(inputs, inputs->count() - 1);
    devices.hide();
    // Channel 1 plays on it.
    auto* channelDevice = support::child<QComboBox>(app.instruments(), QStringLiteral("deviceList1"));
    channelDevice->setCurrentIndex(ownOutput);
    emit channelDevice->activated(ownOutput);
    QCOMPARE(app.channels().channel(0).device, ownOutput);

    support::JackRecorder daw("Oyente", QStringLiteral("Lumisona-salida:midi"));
    QVERIFY(daw.connected());
    support::JackPlayer keyboard("Teclado", "Lumisona-entrada:midi");
    QVERIFY(keyboard.connected());

    // Echo: what the keyboard plays comes back out of channel 1's device.
    support::child<QCheckBox>(app.mainWindow(), QStringLiteral("echoBox"))->click();
    const std::vector<unsigned char> noteOn{0x90, 60, 100};
    const std::vector<unsigned char> noteOff{0x80, 60, 0};
    keyboard.send(noteOn);
    QTRY_VERIFY_WITH_TIMEOUT(!daw.messages().empty(), 3000);
    QCOMPARE(daw.messages().front(), noteOn);
    keyboard.send(noteOff);
    // System exclusive too, as a thru to a hardware synthesizer passes a patch dump.
    const std::vector<unsigned char> identityRequest{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    keyboard.send(identityRequest);
    const auto echoed = [&daw](const std::vector<unsigned char>& message) {
        const auto messages = daw.messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    };
    QTRY_VERIFY_WITH_TIMEOUT(echoed(identityRequest), 3000);

    // Recording: the note is drawn at its row.
    auto* record = support::child<QToolButton>(app.mainWindow(), QStringLiteral("recordButton"));
    record->click();
    QVERIFY(app.player().playing());
    QTest::qWait(200);
    const std::vector<unsigned char> recorded{0x90, 64, 100};
    keyboard.send(recorded);
    QTest::qWait(300);
    const std::vector<unsigned char> released{0x80, 64, 0};
    keyboard.send(released);
    QTest::qWait(200);
    record->click();
    app.player().stop();
    const canvas::ScoreCanvas& canvas = app.canvas();
    int drawn = 0;
    for (int x = 0; x < canvas.width(); ++x)
        drawn += canvas.GetPixel(x, 127 - 64) != 0;
    QVERIFY2(drawn >= 3, qPrintable(QString::number(drawn)));
    QVERIFY2(boxes.count() == 0, qPrintable(boxes.count() ? boxes.shown().front().text : QString()));

    // A take as a drummer and a pianist play it: twenty hits of 10 ms, eight presses of one key
    // (50 ms on, 30 ms off), a note played at velocity 100. Every press is a note of its own,
    // the velocity is saved as played, and one undo takes the whole take away.
    const QImage beforeTake = canvas.image().copy();
    const auto press = [&keyboard](int note, int velocity, int heldMs) {
        const std::vector<unsigned char> on{0x90, static_cast<unsigned char>(note),
                                            static_cast<unsigned char>(velocity)};
        const std::vector<unsigned char> off{0x80, static_cast<unsigned char>(note), 0};
        keyboard.send(on);
        std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
        keyboard.send(off);
    };
    record->click();
    QVERIFY(app.player().playing());
    QTest::qWait(100);
    for (int hit = 0; hit < 20; ++hit) {
        press(38, 110, 10);
        QTest::qWait(90);
    }
    for (int again = 0; again < 8; ++again) {
        press(62, 90, 50);
        QTest::qWait(30);
    }
    press(67, 100, 200);
    QTest::qWait(200);
    record->click();
    app.player().stop();
    const auto notesIn = [&canvas](int note) {
        int notes = 0;
        for (int x = 0; x < canvas.width(); ++x)
            notes += canvas.GetPixel(x, 127 - note) != 0 && (x == 0 || canvas.GetPixel(x - 1, 127 - note) == 0);
        return notes;
    };
    QCOMPARE(notesIn(38), 20);
    QCOMPARE(notesIn(62), 8);
    int played = -1;
    for (int x = 0; x < canvas.width() && played < 0; ++x)
        if (const std::uint32_t pixel = canvas.GetPixel(x, 127 - 67); pixel != 0)
            played = int(colour::writtenVelocity(colour::DecodeNote(pixel, colour::ColourRules{}).velocity));
    QCOMPARE(played, 100);
    support::child<QAction>(app.mainWindow(), QStringLiteral("undoAction"))->trigger();
    QVERIFY(canvas.image() == beforeTake);
    QCOMPARE(boxes.count(), 0);

    // The settings keep which port each device number was, for the next start.
    QVERIFY(app.saveSettings());
    QFile saved(dir.filePath(QStringLiteral("settings.reg")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    QStringList outputsSaved;
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(QStringLiteral("\"MidiDevNames\"=")))
            outputsSaved = line.section(u'"', 3, 3).split(u'\t');
    QCOMPARE(outputsSaved.value(0), QStringLiteral("Sintetizador interno (General MIDI)"));
    QCOMPARE(outputsSaved.value(ownOutput), QStringLiteral("Puerto de Lumisona"));
}

} // namespace lumisona::app

QTEST_MAIN(lumisona::app::JackWindowTest)
#include "JackWindowTest.moc"
