#include "app/FileQuestions.h"
#include "app/LumisonaApp.h"
#include "app/MidiFileCommands.h"
#include "app/PictureFileCommands.h"
#include "app/WavExportCommand.h"
#include "app/WorkCommands.h"
#include "app/view/MainWindow.h"
#include "canvas/CanvasSize.h"
#include "canvas/ColourSelection.h"
#include "canvas/ScoreCanvas.h"
#include "canvas/view/CanvasView.h"
#include "colour/ColourModel.h"
#include "colour/NoteVelocity.h"
#include "core/Messages.h"
#include "events/MidiRecorder.h"
#include "events/SpecialEventList.h"
#include "events/view/EventListWindow.h"
#include "events/view/InsertEventDialog.h"
#include "events/view/MarkerStripView.h"
#include "midi/ChannelSetup.h"
#include "playback/Player.h"
#include "playback/view/TransportPanel.h"
#include "score/Score.h"
#include "support/Children.h"
#include "support/RealMessageBoxes.h"
#include "support/ScriptedMessages.h"
#include "support/StartedProgram.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace lumisona::events {

namespace {

constexpr std::int64_t ColumnMicros = 30'000;

std::uint32_t word(int status, int data1, int data2 = 0) { return std::uint32_t(status | data1 << 8 | data2 << 16); }

QByteArray settings(const QByteArray& lines)
{
    return "Windows Registry Editor Version 5.00\n\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]\n" +
           lines;
}

// The program with one output and one input in use.
struct Started : support::StartedProgram {
    explicit Started(const QByteArray& more = {})
        : support::StartedProgram({QStringLiteral("Salida A")}, {QStringLiteral("Entrada A")},
                                  settings("\"MidiInDev\"=hex:01,00,00,00,00,00,00,00\n" + more))
    {
    }
    app::MainWindow& main() { return app->mainWindow(); }
    playback::Player& player() { return app->player(); }
    InsertEventDialog& dialog() { return app->insertEventDialog(); }
    EventListWindow& list() { return app->eventList(); }
    void playFor(int columns)
    {
        for (int i = 0; i < columns && player().playing(); ++i) {
            midi.advance(ColumnMicros);
            player().positionStep();
        }
    }
    QLineEdit* field(const char* name) { return support::child<QLineEdit>(dialog(), QLatin1String(name)); }
    QString cell(int row, int column) { return list().model().cellText(row, column); }
    void type(int row, int column, const QString& text)
    {
        list().model().setData(list().model().index(row, column), text, Qt::EditRole);
        list().table().setCurrentIndex(list().model().index(row, column));
    }
};

} // namespace

class EventWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void theInsertionDialogBuildsTheMessageOfEachKind();
    void wrongNumbersAreToldAndNothingIsInserted();
    void aSoundFileEventTakesTheChosenFile();
    void everyRefusedInsertionIsTold();
    void anEventInsertedWhilePlayingGoesWhereThePointerIs();
    void theEventListShowsAndStoresRows();
    void theEventListDuplicatesAndDeletes();
    void theEventListActsOnTheEventItShowsWhileTheListChanges();
    void recordingAPhraseWhilePlaying();
    void aTakeIsOneUndoStepWithItsEvents();
    void undoReachesFarWithTheEventsTempoAndInstruments();
    void aCellBeingTypedKeepsItsTextWhileEventsAreRecorded();
    void theRecordButtonKeepsWhatArrivedSinceTheLastStep();
    void recordingPastTheSizeLimitAsksOnceAndCancelEndsIt();
};

void EventWindowsTest::theInsertionDialogBuildsTheMessageOfEachKind()
{
    support::ScriptedMessages boxes;
    Started s;
    support::child<QSlider>(s.main(), QStringLiteral("channelSlider"))->setValue(3); // channel 4
    s.main().transport().setPointer(40);
    struct Case {
        int kind;
        const char *first, *second, *pitch;
        std::uint32_t message;
    } cases[] = {
        {0, "60", "30", "", word(0xA3, 60, 30)},   {1, "7", "100", "", word(0xB3, 7, 100)},
        {2, "25", "0", "", word(0xC3, 25)},        {3, "40", "99", "", word(0xD3, 40)},
        {4, "", "", "-8192", word(0xE3, 0, 0)},    {4, "", "", "0", word(0xE3, 0, 64)},
        {4, "", "", "8191", word(0xE3, 127, 127)},
    };
    int column = 40;
    for (const Case& c : cases) {
        s.events().clear();
        s.main().transport().setPointer(column);
        support::child<QAction>(s.main(), QStringLiteral("insertEventAction"))->trigger();
        QVERIFY(s.dialog().isVisible());
        QCOMPARE(s.dialog().windowTitle(), QStringLiteral("InsertEvent"));
        support::child<QRadioButton>(s.dialog(), QStringLiteral("kind%1Button").arg(c.kind))->click();
        QCOMPARE(s.field("pitchField")->isVisibleTo(&s.dialog()), c.kind == 4);
        QCOMPARE(s.field("secondDataField")->isVisibleTo(&s.dialog()), c.kind <= 2);
        s.field("firstDataField")->setText(QLatin1String(c.first));
        s.field("secondDataField")->setText(QLatin1String(c.second));
        s.field("pitchField")->setText(QLatin1String(c.pitch));
        support::child<QPushButton>(s.dialog(), QStringLiteral("insertEventButton"))->click();
        QVERIFY2(!s.dialog().isVisible(), c.first);
        QCOMPARE(s.events().count(), 1);
        QCOMPARE(s.events().at(0).column, column);
        QCOMPARE(s.events().at(0).event, c.message);
        QCOMPARE(int(s.events().at(0).kindNumber()), c.kind);
        ++column;
    }
    QCOMPARE(boxes.count(), 0);
    QVERIFY(s.app->score().modified());
}

void EventWindowsTest::wrongNumbersAreToldAndNothingIsInserted()
{
    support::ScriptedMessages boxes;
    Started s;
    s.dialog().show();
    support::child<QRadioButton>(s.dialog(), QStringLiteral("kind1Button"))->click();
    for (const char* wrong : {"12a", "", "128", "-1"}) {
        boxes.clear();
        s.field("firstDataField")->setText(QLatin1String(wrong));
        s.field("secondDataField")->setText(QStringLiteral("5"));
        QVERIFY(!s.dialog().insertEvent());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.shown()[0].title, QStringLiteral("Sorry. No logro entender."));
        QCOMPARE(boxes.shown()[0].text, QStringLiteral("Ingrese algo válido. Los numeros sin acento por favor :-)"));
        QVERIFY(s.dialog().isVisible());
        QCOMPARE(s.events().count(), 0);
    }

    // The pitch field keeps within its range as it is typed, and says when it is no number.
    support::child<QRadioButton>(s.dialog(), QStringLiteral("kind4Button"))->click();
    QLineEdit* pitch = s.field("pitchField");
    boxes.clear();
    for (const auto& [typed, kept] : {std::pair{"9000", "8191"}, {"-9000", "-8192"}, {"-", "-"}, {"123", "123"}}) {
        pitch->clear();
        QTest::keyClicks(pitch, QLatin1String(typed));
        QCOMPARE(pitch->text(), QLatin1String(kept));
    }
    QCOMPARE(boxes.count(), 0);
    pitch->clear();
    QTest::keyClicks(pitch, QStringLiteral("x"));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown()[0].text, QStringLiteral("Ingrese un numero válido"));
    s.dialog().close();
}

void EventWindowsTest::aSoundFileEventTakesTheChosenFile()
{
    support::ScriptedMessages boxes;
    Started s;
    s.dialog().show();
    support::child<QRadioButton>(s.dialog(), QStringLiteral("kind5Button"))->click();
    // No file yet: said, nothing inserted.
    QVERIFY(!s.dialog().insertEvent());
    QCOMPARE(boxes.count(), 1);
    int askedKind = -1;
    s.dialog().setFileChooser([&](int kind) {
        askedKind = kind;
        return std::optional(std::pair(QStringLiteral("/musica/gong.wav"), 6)); // the video filter was chosen
    });
    support::child<QPushButton>(s.dialog(), QStringLiteral("browseButton"))->click();
    QCOMPARE(askedKind, 5);
    QCOMPARE(s.dialog().kind(), 6);
    QCOMPARE(s.field("fileNameField")->text(), QStringLiteral("/musica/gong.wav"));
    QVERIFY(s.dialog().insertEvent());
    QCOMPARE(s.events().count(), 1);
    QCOMPARE(int(s.events().at(0).kindNumber()), 6);
    QCOMPARE(s.events().mediaName(s.events().at(0).mediaIndex()), QStringLiteral("/musica/gong.wav"));
}

// With 128 sound files named already, each new one the user inserts is refused and told,
// the second as much as the first.
void EventWindowsTest::everyRefusedInsertionIsTold()
{
    support::ScriptedMessages boxes;
    Started s;
    for (int n = 0; n < SpecialEventList::MediaNames; ++n)
        s.events().insert(eventkind::Audio, 0, n, QStringLiteral("/musica/%1.wav").arg(n), false);
    s.dialog().show();
    support::child<QRadioButton>(s.dialog(), QStringLiteral("kind5Button"))->click();
    s.dialog().setFileChooser([](int) { return std::optional(std::pair(QStringLiteral("/musica/nuevo.wav"), 5)); });
    support::child<QPushButton>(s.dialog(), QStringLiteral("browseButton"))->click();
    QVERIFY(!s.dialog().insertEvent());
    QVERIFY(!s.dialog().insertEvent());
    QCOMPARE(boxes.count(), 2);
    for (const core::MessageRequest& shown : boxes.shown())
        QVERIFY(shown.text.startsWith(QStringLiteral("Ya hay 128 archivos de sonido y video")));
    QCOMPARE(s.events().count(), SpecialEventList::MediaNames);
}

void EventWindowsTest::anEventInsertedWhilePlayingGoesWhereThePointerIs()
{
    support::ScriptedMessages boxes;
    Started s;
    s.app->canvas().SetPixel(600, 60, colour::HlsToColour(120, 2, 240));
    QCOMPARE(s.player().play(false), playback::Player::StartResult::Started);
    s.playFor(40);
    QVERIFY(s.player().playing());
    const int heard = s.main().playColumn();
    QVERIFY2(s.player().currentColumn() > heard, "the player feeds ahead of the pointer");
    s.dialog().show();
    support::child<QRadioButton>(s.dialog(), QStringLiteral("kind1Button"))->click();
    s.field("firstDataField")->setText(QStringLiteral("7"));
    s.field("secondDataField")->setText(QStringLiteral("100"));
    QVERIFY(s.dialog().insertEvent());
    s.player().stop();
    QCOMPARE(s.events().count(), 1);
    QCOMPARE(s.events().at(0).column, heard);
}

void EventWindowsTest::theEventListShowsAndStoresRows()
{
    support::ScriptedMessages boxes;
    Started s;
    s.events().insert(eventkind::Controller, word(0xB3, 7, 100), 10, {}, false);
    s.events().insert(eventkind::PitchWheel, word(0xE2, 0, 64), 20, {}, false);
    support::child<MarkerStripView>(s.main(), QStringLiteral("markerStrip"));
    s.list().show();
    QCOMPARE(s.list().windowTitle(), QStringLiteral("Eventos especiales"));
    QCOMPARE(s.list().model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Tiempo"));
    const QStringList controller{"1", "10", "3", "Controlador", "7", "100"};
    for (int c = 0; c < 6; ++c)
        QCOMPARE(s.cell(0, c), controller[c]);
    QCOMPARE(s.cell(1, EventListModel::Parameters), QStringLiteral("0"));
    QCOMPARE(s.cell(1, EventListModel::Second), QString());

    // Enter with no change stores the same event word.
    s.list().table().setCurrentIndex(s.list().model().index(0, 1));
    s.list().pressKey(Qt::Key_Return);
    QCOMPARE(s.events().at(0).event, word(0xB3, 7, 100));

    // A pitch of -8192 typed and stored: both data bytes 0.
    s.type(1, EventListModel::Parameters, QStringLiteral("-8192"));
    s.list().pressKey(Qt::Key_Return);
    QCOMPARE(s.events().at(1).event, word(0xE2, 0, 0));

    // The kind stepped up from controller to pitch wheel, then stored: status E0 + channel.
    s.list().table().setCurrentIndex(s.list().model().index(0, EventListModel::Kind));
    for (int i = 0; i < 3; ++i)
        support::child<QToolButton>(s.list(), QStringLiteral("kindUpButton"))->click();
    QCOMPARE(s.cell(0, EventListModel::Kind), QStringLiteral("Pitch Wheel"));
    // Until stored the event keeps its kind with its word: saved now, it is the controller
    // it was, not a controller's bytes under another kind's length.
    QCOMPARE(s.events().at(0).event, word(0xB3, 7, 100));
    QCOMPARE(s.events().at(0).kindNumber(), eventkind::Controller);
    s.list().pressKey(Qt::Key_Return);
    QCOMPARE(s.events().at(0).event & 0xFF, 0xE3u);
    QCOMPARE(s.events().at(0).kindNumber(), eventkind::PitchWheel);

    // A cell that is no number: told, the event unchanged.
    s.type(0, EventListModel::Time, QStringLiteral("doce"));
    s.type(0, EventListModel::Channel, QStringLiteral("5"));
    boxes.clear();
    s.list().pressKey(Qt::Key_Return);
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.shown()[0].text.contains(QStringLiteral("'doce'")));
    QCOMPARE(s.events().at(0).column, 10);
    QCOMPARE(s.events().at(0).channel, 3);

    // Typed into a cell's editor and Enter pressed there: the row is stored.
    const QModelIndex channelCell = s.list().model().index(1, EventListModel::Channel);
    s.list().table().setCurrentIndex(channelCell);
    s.list().table().edit(channelCell);
    auto* editor = s.list().table().viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("9"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(s.events().at(1).channel, 9);
    QCOMPARE(s.events().at(1).event & 0xFF, 0xE9u);

    // A column typed out of order takes the event to its place, and the row with it: a list
    // out of column order was saved and played only up to its first event out of order.
    s.type(1, EventListModel::Time, QStringLiteral("5"));
    s.list().pressKey(Qt::Key_Return);
    QCOMPARE(s.events().at(0).column, 5);
    QCOMPARE(s.events().at(0).event & 0xFF, 0xE9u);
    QCOMPARE(s.events().at(1).column, 10);
    QCOMPARE(s.list().table().currentIndex().row(), 0);
    QCOMPARE(s.cell(0, EventListModel::Time), QStringLiteral("5"));
    s.list().close();
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("eventos.mid"));
    QVERIFY(s.app->midiFiles().saveMidiTo(saved));
    QVERIFY(s.app->midiFiles().openMidiFile(saved));
    QCOMPARE(s.events().count(), 2);
}

void EventWindowsTest::theEventListDuplicatesAndDeletes()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().transport().setPointer(33);
    s.list().show();
    QCOMPARE(s.list().model().rowCount(), 1); // an empty list: one empty row
    // Insert on the empty list: two controller events at the pointer.
    s.list().pressKey(Qt::Key_Insert);
    QCOMPARE(s.events().count(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(s.events().at(i).column, 33);
        QCOMPARE(s.events().at(i).event, 0x7007B0u);
    }
    s.list().pressKey(Qt::Key_Delete);
    s.list().pressKey(Qt::Key_Delete);
    QCOMPARE(s.events().count(), 0);
    QCOMPARE(s.list().model().rowCount(), 1);
    QCOMPARE(s.cell(0, EventListModel::Number), QString());
    s.list().close();
    // The strip is plain again.
    QCOMPARE(s.main().markerStrip().picture().pixel(33, 5), qRgb(192, 192, 192));
    QVERIFY(s.app->score().modified());
}

// Recording adds events while the list window is open: a key acts on the event its row
// shows, whether the table has followed the list yet or not, and what was typed stays with
// its event.
void EventWindowsTest::theEventListActsOnTheEventItShowsWhileTheListChanges()
{
    support::ScriptedMessages boxes;
    Started s;
    s.events().insert(eventkind::Controller, word(0xB0, 7, 100), 100, {}, false);
    s.events().insert(eventkind::Controller, word(0xB0, 7, 90), 200, {}, false);
    s.list().show();
    const auto columns = [&] {
        QList<int> out;
        for (int i = 0; i < s.events().count(); ++i)
            out << s.events().at(i).column;
        return out;
    };
    const auto recordAt = [&](int column, bool told) {
        s.events().insert(eventkind::Controller, word(0xB0, 10, 64), column, {}, false);
        if (told)
            s.app->score().eventsEdited(); // as the recorder's store does
    };
    for (const bool told : {false, true}) {
        // The row showing 200 is selected; an event is recorded at 5 meanwhile.
        s.list().table().setCurrentIndex(s.list().model().index(1, EventListModel::Time));
        recordAt(5, told);
        s.list().pressKey(Qt::Key_Delete);
        QCOMPARE(columns(), (QList<int>{5, 100}));
        // Put 200 back, start typing into its row, and record again before Enter.
        s.events().insert(eventkind::Controller, word(0xB0, 7, 90), 200, {}, false);
        s.list().model().rebuild();
        s.type(2, EventListModel::Time, QStringLiteral("250"));
        recordAt(6, told);
        if (told)
            QCOMPARE(s.cell(3, EventListModel::Time), QStringLiteral("250")); // the typed cell moved with its row
        s.list().pressKey(Qt::Key_Return);
        QCOMPARE(columns(), (QList<int>{5, 6, 100, 250}));
        QCOMPARE(boxes.count(), 0);
        // Back to the two events of the start.
        s.events().clear();
        s.events().insert(eventkind::Controller, word(0xB0, 7, 100), 100, {}, false);
        s.events().insert(eventkind::Controller, word(0xB0, 7, 90), 200, {}, false);
        s.list().model().rebuild();
    }
}

void EventWindowsTest::recordingAPhraseWhilePlaying()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().show();
    auto* record = support::child<QToolButton>(s.main(), QStringLiteral("recordButton"));
    // Record from a stopped canvas: play starts with it.
    record->click();
    QVERIFY(s.player().playing());
    QVERIFY(s.app->recorder().recording());
    QVERIFY(record->isChecked());
    QCOMPARE(s.app->recorder().offset(), 0);
    // A phrase: four notes a column apart, a held chord, a controller.
    const int melody[] = {60, 62, 64, 65};
    for (int i = 0; i < 4; ++i) {
        QVERIFY(s.midi.injectInput(0, word(0x90, melody[i], 100), std::uint32_t((10 + 12 * i) * 30)));
        QVERIFY(s.midi.injectInput(0, word(0x80, melody[i], 0), std::uint32_t((20 + 12 * i) * 30)));
    }
    for (int note : {48, 52, 55}) {
        QVERIFY(s.midi.injectInput(0, word(0x90, note, 70), 10 * 30));
        QVERIFY(s.midi.injectInput(0, word(0x80, note, 0), 58 * 30));
    }
    QVERIFY(s.midi.injectInput(0, word(0xB0, 7, 90), 30 * 30));
    s.playFor(70);
    record->click(); // recording ends, play goes on
    QVERIFY(!s.app->recorder().recording());
    QVERIFY(s.player().playing());
    s.player().stop();

    canvas::ScoreCanvas& canvas = s.app->canvas();
    for (int i = 0; i < 4; ++i)
        for (int x = 10 + 12 * i; x < 20 + 12 * i; ++x)
            QVERIFY2(canvas.GetPixel(x, 127 - melody[i]) != 0, qPrintable(QString::number(x)));
    QCOMPARE(canvas.GetPixel(20, 127 - 60), 0u);
    // Drawn as the painted note the MIDI writer saves with velocity 70.
    QCOMPARE(colour::writtenVelocity(colour::DecodeNote(canvas.GetPixel(30, 127 - 52), colour::ColourRules{}).velocity),
             70);
    QCOMPARE(s.events().count(), 1);
    QCOMPARE(s.events().at(0).column, 30);
    QVERIFY(s.app->score().modified());
    // The canvas as the user sees it, kept for a look.
    auto* view = s.main().findChild<canvas::CanvasView*>(QStringLiteral("canvasView"));
    QVERIFY(view->grab().save(QDir::temp().filePath(QStringLiteral("lumisona-recorded-phrase.png"))));
}

// A long session through the windows: strokes, a row of the event list stored, the tempo
// slider moved, an instrument chosen. Undo goes back through every step with what it changed,
// redo forward again.
void EventWindowsTest::undoReachesFarWithTheEventsTempoAndInstruments()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().show();
    canvas::ScoreCanvas& canvas = s.app->canvas();
    auto* slider = support::child<QSlider>(s.main(), QStringLiteral("tempoSlider"));
    auto* undo = support::child<QAction>(s.main(), QStringLiteral("undoAction"));
    auto* redo = support::child<QAction>(s.main(), QStringLiteral("redoAction"));
    struct Seen {
        QImage picture;
        std::vector<SpecialEvent> events;
        int tempo;
        int instrument;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [&] {
        return Seen{canvas.image().copy(), s.events().events(), slider->value(),
                    s.app->channels().channel(2).instrument};
    };
    std::vector<Seen> states{seen()};
    s.list().pressKey(Qt::Key_Insert); // an empty list gets its first events
    states.push_back(seen());
    for (int n = 0; n < 30; ++n) {
        canvas.SetPixel(100 + n, 40, colour::HlsToColour(120, 2, 240));
        s.main().canvasEdited();
        states.push_back(seen());
        s.type(0, EventListModel::Second, QString::number(n));
        s.list().pressKey(Qt::Key_Return);
        states.push_back(seen());
        slider->setValue(3000 + 100 * n);
        states.push_back(seen());
        s.app->channels().setInstrument(2, 10 + n);
        states.push_back(seen());
    }
    QVERIFY(states[1].events != states[0].events);
    QCOMPARE(states.back().tempo, 5900);
    for (std::size_t i = states.size() - 1; i-- > 0;) {
        QVERIFY2(undo->isEnabled(), qPrintable(QString::number(i)));
        undo->trigger();
        QVERIFY2(seen() == states[i], qPrintable(QStringLiteral("undo to step %1").arg(i)));
    }
    QVERIFY(!undo->isEnabled());
    for (std::size_t i = 1; i < states.size(); ++i) {
        QVERIFY(redo->isEnabled());
        redo->trigger();
        QVERIFY2(seen() == states[i], qPrintable(QStringLiteral("redo to step %1").arg(i)));
    }
    QVERIFY(!redo->isEnabled());
    QCOMPARE(boxes.count(), 0);
}

// A take (from the record button going down to recording's end) is one undo step, with the
// special events it recorded; a stroke painted after it and undone leaves the take.
void EventWindowsTest::aTakeIsOneUndoStepWithItsEvents()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().show();
    canvas::ScoreCanvas& canvas = s.app->canvas();
    for (int x = 100; x < 110; ++x)
        canvas.SetPixel(x, 30, colour::HlsToColour(120, 2, 240));
    s.main().canvasEdited();
    const QImage before = canvas.image().copy();
    auto* record = support::child<QToolButton>(s.main(), QStringLiteral("recordButton"));
    auto* undo = support::child<QAction>(s.main(), QStringLiteral("undoAction"));
    auto* redo = support::child<QAction>(s.main(), QStringLiteral("redoAction"));
    for (int take = 0; take < 2; ++take) {
        record->click();
        QVERIFY(s.app->recorder().recording());
        const std::uint32_t at = std::uint32_t(s.player().displayedColumn() + 5) * 30;
        QVERIFY(s.midi.injectInput(0, word(0x90, 60 + take, 100), at));
        QVERIFY(s.midi.injectInput(0, word(0xB0, 7, 90), at));
        QVERIFY(s.midi.injectInput(0, word(0x80, 60 + take, 0), at + 300));
        s.playFor(20);
        record->click();
        QVERIFY(!s.app->recorder().recording());
        s.player().stop();
    }
    const QImage afterTakes = canvas.image().copy();
    const std::vector<events::SpecialEvent> takeEvents = s.events().events();
    QCOMPARE(int(takeEvents.size()), 2);

    // Each undo takes one take away, with its controller; redo brings it back.
    undo->trigger();
    QCOMPARE(s.events().count(), 1);
    undo->trigger();
    QVERIFY(canvas.image() == before);
    QCOMPARE(s.events().count(), 0);
    redo->trigger();
    redo->trigger();
    QVERIFY(canvas.image() == afterTakes);
    QCOMPARE(s.events().events(), takeEvents);

    // A stroke after the takes, undone: the takes stay.
    canvas.SetPixel(300, 20, colour::HlsToColour(120, 3, 240));
    s.main().canvasEdited();
    undo->trigger();
    QVERIFY(canvas.image() == afterTakes);
    QCOMPARE(s.events().events(), takeEvents);
    QCOMPARE(boxes.count(), 0);
}

// With the list open while recording, a "Parámetros" cell being typed (Enter not yet pressed)
// keeps what was typed when recorded events arrive, and Enter stores it.
void EventWindowsTest::aCellBeingTypedKeepsItsTextWhileEventsAreRecorded()
{
    support::ScriptedMessages boxes;
    Started s;
    s.events().insert(eventkind::Controller, word(0xB0, 7, 100), 100, {}, false);
    s.list().show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.list()));
    s.list().activateWindow();
    QTableView& table = s.list().table();
    const QModelIndex parameters = s.list().model().index(0, EventListModel::Parameters);
    table.setCurrentIndex(parameters);
    table.edit(parameters);
    const auto openEditor = [&table]() -> QLineEdit* {
        for (auto* e : table.viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
            if (e->isVisible())
                return e;
        return nullptr;
    };
    QLineEdit* editor = openEditor();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("99"));
    // A pedal moves while recording: events arrive before and after the one being typed.
    for (const int column : {5, 300, 6}) {
        s.events().insert(eventkind::Controller, word(0xB1, 64, 127), column, {}, false);
        s.app->score().eventsEdited(); // as the recorder's store does
        QCoreApplication::processEvents();
    }
    // The knob of the row being typed moves too: its event is replaced, and the row follows.
    s.events().insert(eventkind::Controller, word(0xB0, 7, 90), 100, {}, false);
    s.app->score().eventsEdited();
    QCoreApplication::processEvents();
    QCOMPARE(s.cell(2, EventListModel::Parameters), QStringLiteral("99"));
    QCOMPARE(s.cell(2, EventListModel::Second), QStringLiteral("90"));
    QLineEdit* reopened = openEditor();
    QVERIFY(reopened);
    QCOMPARE(reopened->text(), QStringLiteral("99"));
    QTest::keyClick(reopened, Qt::Key_Return);
    QTRY_COMPARE(s.events().at(2).event, word(0xB0, 99, 90));
    QCOMPARE(s.events().at(2).column, 100);
    QCOMPARE(boxes.count(), 0);
}

// The button ends recording between two position steps: a message that arrived after the
// last step is stored as the stop would store it.
void EventWindowsTest::theRecordButtonKeepsWhatArrivedSinceTheLastStep()
{
    support::ScriptedMessages boxes;
    Started s;
    auto* record = support::child<QToolButton>(s.main(), QStringLiteral("recordButton"));
    record->click();
    s.playFor(20);
    QVERIFY(s.app->recorder().recording());
    QVERIFY(s.midi.injectInput(0, word(0xB0, 7, 90), std::uint32_t(s.player().displayedColumn() * 30)));
    record->click();
    QVERIFY(!s.app->recorder().recording());
    s.player().stop();
    QCOMPARE(s.events().count(), 1);
    QCOMPARE(s.events().at(0).event, word(0xB0, 7, 90));
}

// Recording reaches the end of a canvas near the size limit: the question comes once, with
// a real box left open while the position timer runs; Cancel ends recording and play there.
void EventWindowsTest::recordingPastTheSizeLimitAsksOnceAndCancelEndsIt()
{
    Started s;
    s.main().show();
    const int width = 19900;
    QCOMPARE(s.app->score().enlarge(width - s.app->canvas().width(), {}), canvas::canvassize::Growth::Grown);
    s.main().transport().setPointer(width - 20);
    auto* record = support::child<QToolButton>(s.main(), QStringLiteral("recordButton"));
    support::RealMessageBoxes boxes(600, QMessageBox::Cancel); // the position timer runs on meanwhile
    record->click();
    s.playFor(60);
    QTest::qWait(300);
    QCOMPARE(boxes.count(), 1);
    QVERIFY(!s.player().playing());
    QVERIFY(!s.app->recorder().recording());
    QVERIFY(!record->isChecked());
    QCOMPARE(s.app->canvas().width(), width);
}

} // namespace lumisona::events

QTEST_MAIN(lumisona::events::EventWindowsTest)
#include "EventWindowsTest.moc"
