/*
 * Drives the main window's transport through a started program that has one test MIDI output.
 * Buttons, actions and the transport panel start and stop the Player, while playFor advances the
 * test MIDI clock one 30 ms column at a time and steps the player's position after each column.
 * Results are read from the messages device 0 received, the position field, the canvas view's
 * playhead, the presentation window and the message boxes shown. Media events naming missing or
 * unplayable files check that one box appears per play and that playback then resumes. Each slot
 * builds its own Started program.
 */
#include "app/view/MainWindow.h"
#include "canvas/ScoreCanvas.h"
#include "canvas/view/CanvasView.h"
#include "colour/ColourModel.h"
#include "events/SpecialEventList.h"
#include "midi/MidiPortBank.h"
#include "playback/Player.h"
#include "playback/view/PresentationWindow.h"
#include "playback/view/TransportPanel.h"
#include "support/Children.h"
#include "support/RealMessageBoxes.h"
#include "support/ScriptedMessages.h"
#include "support/StartedProgram.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace lumisona::playback {

namespace {

// 30 ms per column, in microseconds.
constexpr std::int64_t ColumnMicros = 30'000;

// A program started with one MIDI output port and no inputs. It offers shortcuts to the main
// window, player, transport panel and children found by object name.
struct Started : support::StartedProgram {
    Started() : support::StartedProgram({QStringLiteral("Salida A")}, {}) {}
    app::MainWindow& main() { return app->mainWindow(); }
    Player& player() { return app->player(); }
    TransportPanel& transport() { return main().transport(); }
    QToolButton* button(const char* name) { return support::child<QToolButton>(main(), QLatin1String(name)); }
    QString positionText() { return support::child<QLineEdit>(main(), QStringLiteral("positionField"))->text(); }

    // Sound runs for some columns, the position timer following it.
    void playFor(int columns)
    {
        // Each step moves the test MIDI clock by one column and then lets the position step run.
        // The loop ends early once the player is no longer playing.
        for (int i = 0; i < columns && player().playing(); ++i) {
            midi.advance(ColumnMicros);
            player().positionStep();
        }
    }
    void paintNote(int row, int from, int to)
    {
        for (int x = from; x <= to; ++x)
            app->canvas().SetPixel(x, row, colour::HlsToColour(120, 3, 240));
    }
    // Note-ons device 0 received, with their stream ticks.
    QList<std::uint32_t> noteOnTicks()
    {
        QList<std::uint32_t> ticks;
        // A note-on has 0x9 as its status high nibble. One with velocity 0 is not counted, since
        // MIDI treats it as a note-off.
        for (const auto& m : midi.messages(0))
            if ((quint8(m.bytes.at(0)) & 0xF0) == 0x90 && m.bytes.size() > 2 && m.bytes.at(2) != 0)
                ticks.append(m.ticks);
        return ticks;
    }
    bool sentSystemOn()
    {
        // Compares whole messages against the exact System On bytes.
        for (const auto& m : midi.messages(0))
            if (m.bytes == QByteArray::fromHex("F07E7F0901F7"))
                return true;
        return false;
    }
};

} // namespace

class TransportWindowTest : public QObject {
    Q_OBJECT
private slots:
    void stopWhileNotPlayingSilencesAndKeepsThePointer();
    void stopThenPlayGoesOnFromTheDisplayedColumn();
    void aPlayheadShowsTheColumnBeingHeardOnAnyBackground();
    void spaceIsPlayWhileStoppedAndStopWhilePlaying();
    void resetSendsSystemOnOnlyWhenStopped();
    void aVideoThatCannotPlayIsToldOnceAndPlayGoesOn();
    void brokenMediaFilesPlayedOverAndOverAreToldOncePerPlayWithoutACrash();
    void thePresentationDrawsThePlayedColumnsAndAClickStops();
    void noOutputDeviceIsWarnedAndNothingPlays();
};

void TransportWindowTest::stopWhileNotPlayingSilencesAndKeepsThePointer()
{
    Started s;
    s.transport().setPointer(25);
    // Stopping while already stopped still sends the silencing message, exactly once, and leaves
    // both the position and the current column at 25.
    s.transport().stopCommand();
    QVERIFY(!s.player().playing());
    QCOMPARE(s.positionText(), QStringLiteral("25"));
    QCOMPARE(s.player().currentColumn(), 25);
    int silencings = 0;
    for (const auto& m : s.midi.messages(0))
        silencings += m.bytes == QByteArray::fromHex("BF7B00");
    QCOMPARE(silencings, 1);
}

void TransportWindowTest::stopThenPlayGoesOnFromTheDisplayedColumn()
{
    Started s;
    s.main().show();
    s.paintNote(60, 40, 45);
    s.button("playButton")->click();
    QVERIFY(s.player().playing());
    QVERIFY(s.button("playButton")->isChecked());
    // After 20 columns the displayed column may be up to two below 20 or one above it, hence the
    // range 18 to 21.
    s.playFor(20);
    const int displayed = s.player().displayedColumn();
    QVERIFY2(displayed >= 18 && displayed <= 21, qPrintable(QString::number(displayed)));
    QCOMPARE(s.positionText(), QString::number(displayed));
    s.button("playButton")->click(); // the button down stops
    QVERIFY(!s.player().playing());
    QVERIFY(!s.button("playButton")->isChecked());
    // Stopping moves the current column to the displayed one, so the next play starts from what
    // was shown.
    QCOMPARE(s.player().currentColumn(), displayed);

    // Messages are cleared so that only note-ons from the restarted stream are counted.
    s.midi.clearMessages();
    s.button("playButton")->click();
    // Forty columns are enough to pass column 40 from any displayed value in 18 to 21, and exactly
    // one note-on must arrive.
    s.playFor(40);
    // The note at column 40 comes (40 - displayed) columns into the restarted stream.
    QCOMPARE(s.noteOnTicks(), QList<std::uint32_t>{std::uint32_t((40 - displayed) * Player::TicksPerColumn)});
    s.transport().stopCommand();
}

void TransportWindowTest::aPlayheadShowsTheColumnBeingHeardOnAnyBackground()
{
    Started s;
    s.main().show();
    auto* view = s.main().findChild<canvas::CanvasView*>(QStringLiteral("canvasView"));
    QVERIFY(view);
    // -1 means there is no playhead while stopped.
    QCOMPARE(view->playhead(), -1);
    // Each zoom is played, checked, stopped and rewound to column 0 before the next one.
    for (const int zoom : {1, 4}) {
        view->setZoom(zoom);
        s.button("playButton")->click();
        s.playFor(12);
        const int heard = s.player().displayedColumn();
        QCOMPARE(view->playhead(), heard);
        // Dashed white and black down the note rows, over the black canvas.
        const QImage shown = view->grab().toImage();
        // The playhead's pixel is column × zoom, so at zoom 4 column 12 starts at pixel 48.
        const int x = heard * zoom;
        QCOMPARE(shown.pixelColor(x, 0), QColor(Qt::white));
        QCOMPARE(shown.pixelColor(x, 4), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(x + zoom, 0), QColor(Qt::black)); // one column wide
        s.button("playButton")->click();
        // Clicking the checked play button stops play and removes the playhead at once.
        QCOMPARE(view->playhead(), -1);
        s.transport().stopCommand();
        s.transport().setPointer(0);
    }
}

void TransportWindowTest::spaceIsPlayWhileStoppedAndStopWhilePlaying()
{
    Started s;
    QAction* play = support::child<QAction>(s.main(), QStringLiteral("playAction"));
    QAction* stop = support::child<QAction>(s.main(), QStringLiteral("stopAction"));
    // Both actions hold Space, but only one is enabled at a time, so the key plays while stopped
    // and stops while playing.
    QCOMPARE(play->shortcut(), QKeySequence(Qt::Key_Space));
    QCOMPARE(stop->shortcut(), QKeySequence(Qt::Key_Space));
    QVERIFY(play->isEnabled() && !stop->isEnabled());
    play->trigger();
    QVERIFY(s.player().playing());
    QVERIFY(!play->isEnabled() && stop->isEnabled());
    stop->trigger();
    QVERIFY(!s.player().playing());
    QVERIFY(play->isEnabled() && !stop->isEnabled());
}

void TransportWindowTest::resetSendsSystemOnOnlyWhenStopped()
{
    Started s;
    s.transport().playCommand();
    s.playFor(3);
    // Cleared after three columns so that only messages caused by the reset click are searched.
    s.midi.clearMessages();
    s.button("resetButton")->click();
    QVERIFY2(!s.sentSystemOn(), "a System On while playing would silence the song");
    s.transport().stopCommand();
    s.midi.clearMessages();
    // The reset action, triggered while stopped, must send it.
    support::child<QAction>(s.main(), QStringLiteral("resetAction"))->trigger();
    QVERIFY(s.sentSystemOn());
}

void TransportWindowTest::aVideoThatCannotPlayIsToldOnceAndPlayGoesOn()
{
    support::ScriptedMessages boxes;
    Started s;
    s.paintNote(60, 30, 31);
    // A video event at column 5 names a missing file.
    s.events().insert(events::eventkind::Video, events::eventkind::MediaEventWord, 5,
                      QStringLiteral("/no/existe/video.avi"), false);
    s.transport().playCommand();
    s.playFor(6);
    // Reaching column 5 holds the player for the video, and the hold must end within 5 s.
    QVERIFY(s.player().heldByMedia());
    QTRY_VERIFY_WITH_TIMEOUT(!s.player().heldByMedia(), 5000);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().front().text,
             QStringLiteral("No se pudo reproducir el archivo \"/no/existe/video.avi\".\nEl archivo no existe."));
    // Thirty more columns pass column 30, where the note is.
    s.playFor(30);
    QCOMPARE(s.noteOnTicks().size(), 1); // the note after the video sounds, once
    s.transport().stopCommand();
}

// A sound and a video event naming a file that is no medium (a text renamed .avi), played
// again and again with real message boxes left open a while: one box per play, for the
// video (a sound that cannot play is passed over), and play goes on after it each time.
void TransportWindowTest::brokenMediaFilesPlayedOverAndOverAreToldOncePerPlayWithoutACrash()
{
    Started s;
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("pelicula.avi"));
    QFile notAVideo(fake);
    QVERIFY(notAVideo.open(QIODevice::WriteOnly));
    notAVideo.write("Esto no es un video, es un texto.\n");
    notAVideo.close();
    // A sound at column 6 and videos at columns 10 and 14 all name the same text file.
    s.events().insert(events::eventkind::Audio, events::eventkind::MediaEventWord, 6, fake, false);
    s.events().insert(events::eventkind::Video, events::eventkind::MediaEventWord, 10, fake, false);
    s.events().insert(events::eventkind::Video, events::eventkind::MediaEventWord, 14, fake, false);
    s.paintNote(60, 30, 31);

    QStringList told;
    // Each real box's text is appended to told before the box is answered with Ok.
    support::RealMessageBoxes boxes(250, QMessageBox::Ok, // the media keep reporting meanwhile
                                    [&told](QMessageBox& box) { told << box.text(); });
    constexpr int Plays = 8;
    for (int play = 0; play < Plays; ++play) {
        s.transport().setPointer(0);
        s.midi.clearMessages();
        s.transport().playCommand();
        // Plays up to 40 columns one at a time. After each column it waits up to 10 s for any
        // media hold to end, so play goes on past each broken video.
        for (int column = 0; column < 40 && s.player().playing(); ++column) {
            s.playFor(1);
            QTRY_VERIFY_WITH_TIMEOUT(!s.player().heldByMedia(), 10000);
        }
        QCOMPARE(s.noteOnTicks().size(), 1); // the note after the videos sounds, once
        s.transport().stopCommand();
        // Two broken videos in one play still give only one box for that play.
        QCOMPARE(boxes.count(), play + 1);
    }
    QTest::qWait(300); // whatever the players still report comes in now
    // No late report adds a box after the last play.
    QCOMPARE(boxes.count(), Plays);
    // Said in the program's words, not the media back end's.
    const QString start = QStringLiteral("No se pudo reproducir el archivo \"%1\".\n").arg(fake);
    // Either wording is accepted, both following the program's own first line that names the file.
    for (const QString& text : told)
        QVERIFY2(text == start + QStringLiteral("El formato del archivo no es compatible.") ||
                     text == start + QStringLiteral("No se pudo leer el archivo, o su formato no es compatible."),
                 qPrintable(text));
}

void TransportWindowTest::thePresentationDrawsThePlayedColumnsAndAClickStops()
{
    Started s;
    s.main().show();
    s.paintNote(60, 0, 30);
    // With full screen checked, play opens the presentation window.
    support::child<QCheckBox>(s.main(), QStringLiteral("fullScreenBox"))->setChecked(true);
    s.transport().playCommand();
    PresentationWindow& screen = s.transport().presentation();
    QVERIFY(screen.isVisible());
    QCOMPARE(screen.windowTitle(), QStringLiteral("Pantalla completa"));
    s.playFor(10);
    // After 10 columns the page has moved past column 0.
    QVERIFY(screen.pageColumn() > 0);
    const QImage picture = screen.picture();
    bool drawn = false;
    // Looks for any pixel whose colour, with alpha masked off, is not black; the note painted over
    // columns 0 to 30 must show.
    for (int x = 0; x < picture.width() && !drawn; ++x)
        for (int y = 0; y < picture.height() && !drawn; ++y)
            drawn = (picture.pixel(x, y) & 0xFFFFFF) != 0;
    QVERIFY2(drawn, "the note's columns show");
    // A click on the presentation stops play and hides the window.
    QTest::mouseClick(&screen, Qt::LeftButton);
    QVERIFY(!s.player().playing());
    QVERIFY(!screen.isVisible());
}

void TransportWindowTest::noOutputDeviceIsWarnedAndNothingPlays()
{
    support::ScriptedMessages boxes;
    Started s;
    // Deselecting the only output leaves no output device selected.
    s.app->ports().setSelected(midi::MidiPortBank::Side::Output, 0, false);
    s.transport().playCommand();
    QVERIFY(!s.player().playing());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(
        boxes.shown().front().text,
        QStringLiteral("Se requiere al menos un dispositivo MIDI de salida seleccionado para que Lumisona funcione."));
    // The play button stays unchecked after play is refused.
    QVERIFY(!s.button("playButton")->isChecked());
}

} // namespace lumisona::playback

// Runs every private slot as a test inside a QApplication. The moc include below is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(lumisona::playback::TransportWindowTest)
#include "TransportWindowTest.moc"
