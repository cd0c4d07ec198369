#include "app/MainWindow.h"
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "support/Children.h"
#include "support/ScriptedMessages.h"
#include "support/StartedProgram.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

class MidiSaveWindowTest : public QObject {
    Q_OBJECT
private slots:
    void savingWritesTheFileAndTheWorkCountsAsSaved();
    void aFailedSaveSaysSoKeepsTheWorkUnsavedAndWritesNothing();
    void theClipboardGetsTheSameBytes();
};

namespace {

struct Started : StartedProgram {
    Started() : StartedProgram({QStringLiteral("Salida A")}, {})
    {
        app->canvas().SetPixel(3, 60, colour::HlsToColour(120, 2, 240));
        app->mainWindow().setWorkSaved(false);
    }
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

void MidiSaveWindowTest::savingWritesTheFileAndTheWorkCountsAsSaved()
{
    Started s;
    QAction* save = child<QAction>(s.app->mainWindow(), QStringLiteral("saveMidiAction"));
    QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    QCOMPARE(child<QAction>(s.app->mainWindow(), QStringLiteral("saveMidiAsAction"))->shortcut(),
             QKeySequence(Qt::SHIFT | Qt::Key_F2));
    const QString path = s.dir.filePath(QStringLiteral("obra.mid"));
    QVERIFY(s.app->saveMidiTo(path));
    const QByteArray file = s.read(path);
    QVERIFY(file.startsWith(QByteArray::fromHex("4D546864000000060000000100 78")));
    QVERIFY2(file.contains(QByteArray::fromHex("129143")), "channel 2, note 67 at column 3");
    QVERIFY(s.app->mainWindow().workSaved());
    QCOMPARE(s.app->midiFileName(), path);
}

void MidiSaveWindowTest::aFailedSaveSaysSoKeepsTheWorkUnsavedAndWritesNothing()
{
    ScriptedMessages boxes;
    Started s;
    QVERIFY(QDir(s.dir.path()).mkdir(QStringLiteral("carpeta.mid")));
    QVERIFY(!s.app->saveMidiTo(s.dir.filePath(QStringLiteral("carpeta.mid"))));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.shown().front().text.startsWith(QStringLiteral("No se pudo grabar el archivo")));
    QVERIFY(!s.app->mainWindow().workSaved());
    QVERIFY(s.app->midiFileName().isEmpty());
    QCOMPARE(QDir(s.dir.path()).entryList(QDir::Files), QStringList{});
}

void MidiSaveWindowTest::theClipboardGetsTheSameBytes()
{
    Started s;
    const QString path = s.dir.filePath(QStringLiteral("obra.mid"));
    QVERIFY(s.app->saveMidiTo(path));
    s.app->copyMidiToClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->data(QStringLiteral("audio/midi")), s.read(path));
    QCOMPARE(data->data(QStringLiteral("Standard MIDI File")), s.read(path));
}

QTEST_MAIN(MidiSaveWindowTest)
#include "MidiSaveWindowTest.moc"
