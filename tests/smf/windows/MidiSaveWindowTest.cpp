#include "app/FileQuestions.h"
#include "app/MidiFileCommands.h"
#include "app/PictureFileCommands.h"
#include "app/WavExportCommand.h"
#include "app/WorkCommands.h"
#include "app/view/MainWindow.h"
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "midi/system/MidiSystemFactory.h"
#include "playback/view/TransportPanel.h"
#include "smf/view/MidiInfoWindow.h"
#include "support/Children.h"
#include "support/RealMessageBoxes.h"
#include "support/ScriptedMessages.h"
#include "support/StartedProgram.h"
#include "ui/BackgroundJob.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <chrono>
#include <functional>
#include <thread>

namespace lumisona::smf {

class MidiSaveWindowTest : public QObject {
    Q_OBJECT
private slots:
    void savingWritesTheFileAndTheWorkCountsAsSaved();
    void aFailedSaveSaysSoKeepsTheWorkUnsavedAndWritesNothing();
    void theClipboardGetsTheSameBytes();
    void openingAFileReplacesTheScoreAndShowsItsTexts();
    void aFileThatCannotBeOpenedIsToldAndChangesNothing();
    void aBoxMetWhileReadingStaysAnswerable();
    void anExtensionAddedAfterTheDialogAsksBeforeReplacing();
    void aLongFileReadsWhileTheWindowRepaintsAndCancelKeepsTheWork();
    void aLongWavExportRunsWhileTheWindowRepaintsAndCancelKeepsTheEarlierFile();
    // Last: it leaves the application quitting.
    void aJobThatRunsWhenTheProgramQuitsIsStoppedAndWaitedFor();
};

namespace {

struct Started : support::StartedProgram {
    Started() : support::StartedProgram({QStringLiteral("Salida A")}, {})
    {
        app->canvas().SetPixel(3, 60, colour::HlsToColour(120, 2, 240));
        app->score().edited();
    }
    QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Counts the paintings of one widget while `counting` says so; pokes it to repaint every
// 20 ms meanwhile.
struct RepaintWatch : QObject {
    QWidget& widget;
    std::function<bool()> counting;
    int paints = 0;
    QTimer poke;
    RepaintWatch(QWidget& w, std::function<bool()> whileThis) : widget(w), counting(std::move(whileThis))
    {
        widget.installEventFilter(this);
        connect(&poke, &QTimer::timeout, &widget, [this] { widget.update(); });
        poke.start(20);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &widget && event->type() == QEvent::Paint && counting())
            ++paints;
        return false;
    }
};

// One track of a note every four columns (division 120: six ticks a column) up to `columns`.
QByteArray longMidiFile(int columns)
{
    QByteArray track;
    for (int c = 0; c + 4 <= columns; c += 4)
        track += QByteArray::fromHex(c == 0 ? "00903C40" : "0C903C40") + QByteArray::fromHex("0C803C00");
    track += QByteArray::fromHex("00FF2F00");
    QByteArray length(4, '\0');
    qToBigEndian(quint32(track.size()), length.data());
    return QByteArray("MThd") + QByteArray::fromHex("00000006 0000 0001 0078") + "MTrk" + length + track;
}

} // namespace

void MidiSaveWindowTest::savingWritesTheFileAndTheWorkCountsAsSaved()
{
    Started s;
    QAction* save = support::child<QAction>(s.app->mainWindow(), QStringLiteral("saveMidiAction"));
    QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    QCOMPARE(support::child<QAction>(s.app->mainWindow(), QStringLiteral("saveMidiAsAction"))->shortcut(),
             QKeySequence(Qt::SHIFT | Qt::Key_F2));
    const QString path = s.dir.filePath(QStringLiteral("obra.mid"));
    QVERIFY(s.app->midiFiles().saveMidiTo(path));
    const QByteArray file = s.read(path);
    QVERIFY(file.startsWith(QByteArray::fromHex("4D546864000000060000000100 78")));
    QVERIFY2(file.contains(QByteArray::fromHex("129143")), "channel 2, note 67 at column 3");
    QVERIFY(!s.app->score().modified());
    QCOMPARE(s.app->midiFileName(), path);
}

void MidiSaveWindowTest::aFailedSaveSaysSoKeepsTheWorkUnsavedAndWritesNothing()
{
    support::ScriptedMessages boxes;
    Started s;
    QVERIFY(QDir(s.dir.path()).mkdir(QStringLiteral("carpeta.mid")));
    QVERIFY(!s.app->midiFiles().saveMidiTo(s.dir.filePath(QStringLiteral("carpeta.mid"))));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.shown().front().text.startsWith(QStringLiteral("No se pudo grabar el archivo")));
    QVERIFY(!!s.app->score().modified());
    QVERIFY(s.app->midiFileName().isEmpty());
    QCOMPARE(QDir(s.dir.path()).entryList(QDir::Files), QStringList{});
}

void MidiSaveWindowTest::theClipboardGetsTheSameBytes()
{
    Started s;
    const QString path = s.dir.filePath(QStringLiteral("obra.mid"));
    QVERIFY(s.app->midiFiles().saveMidiTo(path));
    s.app->midiFiles().copyMidiToClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->data(QStringLiteral("audio/midi")), s.read(path));
    QCOMPARE(data->data(QStringLiteral("Standard MIDI File")), s.read(path));
}

void MidiSaveWindowTest::openingAFileReplacesTheScoreAndShowsItsTexts()
{
    Started s;
    s.app->mainWindow().transport().setTempoPosition(4000);
    const QString path = s.dir.filePath(QStringLiteral("obra.mid"));
    QVERIFY(s.app->midiFiles().saveMidiTo(path));
    // A text event added by hand after the tempo: it shows in the information window.
    QByteArray file = s.read(path);
    const QByteArray text = QByteArray::fromHex("00FF0104") + "hola";
    file.insert(22, text);
    const quint32 length = qFromBigEndian<quint32>(file.constData() + 18) + quint32(text.size());
    qToBigEndian(length, file.data() + 18);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    s.app->canvas().SetPixel(100, 10, colour::HlsToColour(120, 5, 240)); // not in the file
    s.app->mainWindow().transport().setTempoPosition(9000);
    QVERIFY(s.app->midiFiles().openMidiFile(path));
    QCOMPARE(s.app->canvas().width(), canvas::ScoreCanvas::DefaultWidth);
    QCOMPARE(s.app->canvas().GetPixel(100, 10), 0u);
    QVERIFY(s.app->canvas().GetPixel(3, 60) != 0);
    QCOMPARE(s.app->score().timing().tempo, 4000u);
    QCOMPARE(s.app->mainWindow().playColumn(), 1);
    QCOMPARE(s.app->mainWindow().windowTitle(), QStringLiteral("Lumisona   ") + path);
    QVERIFY(s.app->midiFileName().isEmpty());
    QVERIFY(s.app->midiInfo().isVisible());
    auto* notes = support::child<QListWidget>(s.app->midiInfo(), QStringLiteral("notesList"));
    QCOMPARE(notes->count(), 1);
    QCOMPARE(notes->item(0)->text(), QStringLiteral("hola"));
}

void MidiSaveWindowTest::aFileThatCannotBeOpenedIsToldAndChangesNothing()
{
    support::ScriptedMessages boxes;
    Started s;
    QVERIFY(!s.app->midiFiles().openMidiFile(s.dir.filePath(QStringLiteral("no-existe.mid"))));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().front().title, QStringLiteral("Error con el archivo"));
    QVERIFY(s.app->canvas().GetPixel(3, 60) != 0);
}

// A real, modal box: the damaged first track is told while the reading waits; the progress
// window must not come up over the box (its own timer shows it after four seconds) and
// leave the box impossible to answer.
void MidiSaveWindowTest::aBoxMetWhileReadingStaysAnswerable()
{
    Started s;
    s.app->mainWindow().show();
    QByteArray file = QByteArray("MThd") + QByteArray::fromHex("00000006 0001 0002 0078");
    for (const char* events : {"00903C40 0C903CF0 00FF2F00", "00903E40 0C803E00 00FF2F00"}) {
        const QByteArray track = QByteArray::fromHex(events);
        QByteArray length(4, '\0');
        qToBigEndian(quint32(track.size()), length.data());
        file += QByteArray("MTrk") + length + track;
    }
    const QString path = s.dir.filePath(QStringLiteral("dañado.mid"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    // The work is saved first: the box met here is the reading's own.
    QVERIFY(s.app->midiFiles().saveMidiTo(s.dir.filePath(QStringLiteral("antes.mid"))));
    QString onTop;
    bool opened = false;
    {
        // Open past the progress window's own delay; then, which window is on top.
        support::RealMessageBoxes boxes(4500, QMessageBox::Ok, [&onTop](QMessageBox&) {
            QWidget* modal = QApplication::activeModalWidget();
            onTop = modal ? QString::fromLatin1(modal->metaObject()->className()) : QString();
        });
        opened = s.app->midiFiles().openMidiFile(path);
        QCOMPARE(boxes.count(), 1);
    }
    QCOMPARE(onTop, QStringLiteral("QMessageBox"));
    QVERIFY(opened);
    QVERIFY2(s.app->canvas().GetPixel(1, 127 - 62) != 0, "the second track was read after the answer");
}

// "obra" typed in a save dialog becomes obra.mid after it: the dialog did not ask about
// replacing obra.mid, so the program does, with No as the default answer.
void MidiSaveWindowTest::anExtensionAddedAfterTheDialogAsksBeforeReplacing()
{
    support::ScriptedMessages boxes;
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("obra.mid"));
    QFile f(existing);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("antes");
    f.close();

    QVERIFY(app::mayReplaceWithExtension(dir.filePath(QStringLiteral("nueva.mid"))));
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!app::mayReplaceWithExtension(existing)); // the default answer
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.shown().front().text.startsWith(QStringLiteral("Ya existe ") + existing));
    QCOMPARE(boxes.shown().front().defaultButton, 1);
    boxes.answer(core::MsgAnswer::Yes);
    QVERIFY(app::mayReplaceWithExtension(existing));
}

// A file of 240 000 columns is read on a thread of its own: the window repaints meanwhile,
// "Cancelar" answers at once, and the work stays exactly as it was (the question past the
// size limit is answered first, so that the cancel comes half way through the reading).
// Read to its end, the file is the work.
void MidiSaveWindowTest::aLongFileReadsWhileTheWindowRepaintsAndCancelKeepsTheWork()
{
    Started s;
    app::MainWindow& main = s.app->mainWindow();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QString path = s.dir.filePath(QStringLiteral("larga.mid"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(longMidiFile(240000));
    out.close();
    // Work saved first: the only box met is the reading's own question.
    s.app->canvas().SetPixel(7, 20, colour::HlsToColour(40, 3, 240));
    s.app->score().edited();
    QVERIFY(s.app->midiFiles().saveMidiTo(s.dir.filePath(QStringLiteral("antes.mid"))));
    const QImage before = s.app->canvas().image().copy();
    const QString title = main.windowTitle();
    const auto recent = s.app->recentFiles();

    QDialog* progress = nullptr;
    // While the job runs (its window is there, shown or stepped aside for the question).
    RepaintWatch watch(*support::child<QWidget>(main, QStringLiteral("canvasView")),
                       [&main] { return main.findChild<QDialog*>(QStringLiteral("midiReadProgress")) != nullptr; });
    bool goneAtOnce = false;
    bool visibleAfterTheAnswer = false;
    {
        support::RealMessageBoxes boxes(200, QMessageBox::Ok, [&](QMessageBox&) {
            progress = main.findChild<QDialog*>(QStringLiteral("midiReadProgress"));
            if (!progress)
                return;
            QTimer::singleShot(0, progress, [&] {
                visibleAfterTheAnswer = progress->isVisible();
                support::child<QPushButton>(*progress, QStringLiteral("cancelButton"))->click();
                goneAtOnce = !progress->isVisible();
            });
        });
        QVERIFY(!s.app->midiFiles().openMidiFile(path));
        QCOMPARE(boxes.count(), 1);
    }
    QVERIFY(progress);
    QVERIFY2(visibleAfterTheAnswer, "the progress window comes back after the question");
    QVERIFY2(goneAtOnce, "the progress window goes as Cancel is pressed");
    QVERIFY2(watch.paints > 0, "the canvas repainted while the file was being read");
    QCOMPARE(s.app->canvas().width(), canvas::ScoreCanvas::DefaultWidth);
    QCOMPARE(s.app->canvas().image(), before);
    QVERIFY(!s.app->score().modified());
    QCOMPARE(main.windowTitle(), title);
    QCOMPARE(s.app->recentFiles(), recent);
    QVERIFY(!s.app->midiInfo().isVisible());

    // Read to its end.
    {
        support::ScriptedMessages answers;
        answers.answer(core::MsgAnswer::Ok);
        QVERIFY(s.app->midiFiles().openMidiFile(path));
        QCOMPARE(answers.count(), 1);
    }
    QVERIFY(s.app->canvas().width() >= 240000);
    QVERIFY(s.app->canvas().GetPixel(239996, 127 - 60) != 0);
    QCOMPARE(s.app->canvas().GetPixel(7, 20), 0u);
    QVERIFY(!s.app->score().modified());
    QCOMPARE(s.app->recentFiles().front(), path);
}

// A WAV export of a long score runs on a thread of its own with the real synthesizer: the
// window repaints meanwhile and "Cancelar" stops it, leaving the file that was there.
void MidiSaveWindowTest::aLongWavExportRunsWhileTheWindowRepaintsAndCancelKeepsTheEarlierFile()
{
    Started s;
    s.midi.setOfflineRenderers(midi::createOfflineRenderer);
    app::MainWindow& main = s.app->mainWindow();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(s.app->canvas().setWidth(20000));
    s.app->canvas().SetPixel(19000, 60, colour::HlsToColour(120, 2, 240));
    s.app->score().edited();
    const QImage before = s.app->canvas().image().copy();
    const QString path = s.dir.filePath(QStringLiteral("obra.wav"));
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("antes");
    earlier.close();

    QDialog* progress = nullptr;
    RepaintWatch watch(*support::child<QWidget>(main, QStringLiteral("canvasView")),
                       [&progress] { return progress && progress->isVisible(); });
    int shownValue = 0;
    bool goneAtOnce = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        progress = main.findChild<QDialog*>(QStringLiteral("wavExportProgress"));
        auto* bar = progress ? progress->findChild<QProgressBar*>() : nullptr;
        // Once the window has shown some progress and the canvas repainted meanwhile.
        if (!bar || !progress->isVisible() || bar->value() <= 0 || watch.paints == 0)
            return;
        shownValue = bar->value();
        support::child<QPushButton>(*progress, QStringLiteral("cancelButton"))->click();
        goneAtOnce = !progress->isVisible();
        cancel.stop();
    });
    cancel.start(10);
    QVERIFY(!s.app->wavExport().exportWavTo(path));
    QVERIFY2(shownValue > 0 && shownValue < 1000, "cancelled half way, with its progress shown");
    QVERIFY(goneAtOnce);
    QVERIFY(watch.paints > 0);
    QCOMPARE(s.read(path), QByteArray("antes"));
    QCOMPARE(s.app->canvas().image(), before);
    QVERIFY(s.app->score().modified());
}

// The program quitting while a job runs (the main window closed from elsewhere, the session
// ending): the job is told to stop and waited for, and its question is still answered,
// instead of the window thread spinning on an event loop that runs no more.
void MidiSaveWindowTest::aJobThatRunsWhenTheProgramQuitsIsStoppedAndWaitedFor()
{
    support::ScriptedMessages boxes;
    ui::JobProgressWindow window(nullptr, QStringLiteral("Lumisona"), QStringLiteral("Trabajando..."), 100);
    bool sawCancel = false;
    QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
    const bool finished =
        ui::runJob({&window, [&window](int value) { window.setValue(value); }, 0}, [&sawCancel](ui::JobLink& link) {
            for (int i = 0; i < 500 && !link.cancelled(); ++i) {
                link.progress(i / 5);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            sawCancel = link.cancelled();
            // A question after the quit is still answered.
            link.onWindowThread([] { core::showMessage(QStringLiteral("Lumisona"), QStringLiteral("¿Y ahora?")); });
        });
    QVERIFY(!finished);
    QVERIFY(sawCancel);
    QCOMPARE(boxes.count(), 1);
}

} // namespace lumisona::smf

QTEST_MAIN(lumisona::smf::MidiSaveWindowTest)
#include "MidiSaveWindowTest.moc"
