#include "app/FileQuestions.h"
#include "app/MidiFileCommands.h"
#include "app/PictureFileCommands.h"
#include "app/WavExportCommand.h"
#include "app/WorkCommands.h"
#include "app/view/MainWindow.h"
#include "app/view/PreferencesDialog.h"
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "draw/view/StampCommands.h"
#include "midi/ChannelSetup.h"
#include "pictures/PictureFiles.h"
#include "playback/view/TransportPanel.h"
#include "score/view/BackgroundMenu.h"
#include "support/Children.h"
#include "support/ScriptedMessages.h"
#include "support/StartedProgram.h"
#include "support/ToolRun.h"

#include "events/SpecialEventList.h"
#include "events/view/MarkerStripView.h"
#include "pictures/ScorePrinting.h"
#include "pictures/view/PrintCommands.h"
#include "pictures/view/TemplateBrowser.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <functional>

namespace lumisona::pictures {

// QtTest runs each private slot as a separate test case, in declaration order. QTEST_MAIN at the
// end provides main().
class PictureWindowTest : public QObject {
    Q_OBJECT
private slots:
    void aSavedPictureOpensWithItsNotesTempoAndChannels();
    void whatCannotBeSavedIsToldAndTheWorkStaysUnsaved();
    void pictureHeightsDecideStampScaleOrReplace();
    void recentFilesAreKeptAndOpenByTheirExtension();
    void aDroppedFileOpensAsARecentFileDoes();
    void newAsksBothQuestionsInEveryOrder();
    void clearAllAsksAndEmptiesTheScore();
    void theBackgroundChangeRecoloursOnlyTheOldBackground();
    void aMissingTemplatesPathSaysSorryAndTheBrowserStillOpens();
    void theShippedTemplatesPreviewAndOpenAsCanvasOrStamp();
    void anUnreadablePlaceIsToldAndTheListStays();
    void printingToPdfGivesTheChosenPagesWithBlackLeftBlank();
    void guardarBitmapSavesOnlyToAPictureTheScoreIs();
    void aFileThatIsNotMidiChangesNothingOfThePaintedScore();
};

namespace {

// Fixture that starts the program with two named MIDI outputs. It gives short access to the main
// window and channel setup, a way to paint a note, and file paths inside the fixture's dir.
struct Started : support::StartedProgram {
    Started() : support::StartedProgram({QStringLiteral("Salida A"), QStringLiteral("Salida B")}, {}) {}
    app::MainWindow& main() { return app->mainWindow(); }
    midi::ChannelSetup& channels() { return app->channels(); }
    // Puts one note run in row 50, columns 5 to 39, so column 20 row 50 is the pixel tests check
    // after reopening, clearing or undoing. The edited() call leaves the score modified, which the
    // failed-save test relies on.
    void paint()
    {
        for (int x = 5; x < 40; ++x)
            app->canvas().SetPixel(x, 50, colour::HlsToColour(100, 3, 240));
        app->score().edited();
    }
    // Paths point into the fixture's dir, so every file a test writes stays there.
    QString path(const char* name) { return dir.filePath(QLatin1String(name)); }
    // Plain green picture: qRgb(0, 200, 0) reads back as 0x00C800 once alpha is masked off, the
    // value the height and recent-file checks compare against.
    static QImage picture(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(0, 200, 0));
        return image;
    }
};

} // namespace

// Settings of several kinds are changed before saving, reset afterwards, and must all come back
// from the picture. This shows that the saved picture carries them and that reopening restores
// them.
void PictureWindowTest::aSavedPictureOpensWithItsNotesTempoAndChannels()
{
    Started s;
    s.paint();
    s.channels().setPan(2, 10);
    s.channels().setVolume(5, 70);
    s.channels().setDevice(7, 1);
    s.channels().setProgramChannel(4, 9);
    s.channels().setEnabled(3, false);
    s.main().transport().setTempoPosition(6500);
    s.app->preferences().set(&core::SettingsValues::antiColourChannel, 7);
    // A successful save clears the modified flag, so the reopen below does not ask about unsaved
    // work.
    QVERIFY(s.app->pictureFiles().savePictureTo(s.path("obra.bmp")));
    QVERIFY(!s.app->score().modified());

    // Everything changes, then the picture comes back from the recent list.
    s.app->canvas().fill(0);
    s.channels().setPan(2, 64);
    s.channels().setVolume(5, 100);
    s.channels().setDevice(7, 0);
    s.channels().setProgramChannel(4, 4);
    s.channels().setEnabled(3, true);
    s.main().transport().setTempoPosition(5000);
    s.app->preferences().set(&core::SettingsValues::antiColourChannel, 16);
    // Opened through the recent list, so the full-height picture replaces the canvas without the
    // height question.
    s.app->work().openRecentFile(s.path("obra.bmp"));
    QCOMPARE(s.app->canvas().GetPixel(20, 50), colour::HlsToColour(100, 3, 240));
    QCOMPARE(s.channels().channel(2).pan, 10);
    QCOMPARE(s.channels().channel(5).volume, 70);
    QCOMPARE(s.channels().channel(7).device, 1);
    QCOMPARE(s.channels().channel(4).programChannel, 9);
    QVERIFY(!s.channels().channel(3).enabled);
    QCOMPARE(s.app->score().timing().tempo, 6500u);
    QCOMPARE(s.app->preferences().values().antiColourChannel, 7);
    // After opening a picture, the play position is column 1, not 0.
    QCOMPARE(s.main().playColumn(), 1);
    QCOMPARE(s.main().windowTitle(), QStringLiteral("Lumisona  ") + s.path("obra.bmp"));
}

// Two refusals: an empty canvas is not written and shows no box, and an unsupported extension
// shows one box listing the allowed formats. In both cases the work stays modified and no file is
// created.
void PictureWindowTest::whatCannotBeSavedIsToldAndTheWorkStaysUnsaved()
{
    support::ScriptedMessages boxes;
    Started s;
    QVERIFY(!s.app->pictureFiles().savePictureTo(s.path("vacia.bmp"))); // an empty canvas is not saved
    QCOMPARE(boxes.count(), 0);
    s.paint();
    QVERIFY(!s.app->pictureFiles().savePictureTo(s.path("obra.gif")));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(boxes.shown().front().text.contains(QStringLiteral(".bmp, .png, .ico, .emf o .wmf")));
    QVERIFY(s.app->score().modified());
    // The name patterns cover both attempted files and anything written under their stems.
    QVERIFY(QDir(s.dir.path()).entryList({QStringLiteral("obra*"), QStringLiteral("vacia*")}, QDir::Files).isEmpty());
}

// The picture's height against the canvas height decides what Open does. A shorter picture becomes
// the stamp, a taller one raises a question, and opening from the recent list replaces the canvas
// whatever the height.
void PictureWindowTest::pictureHeightsDecideStampScaleOrReplace()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().show();
    QString error;
    // 64 rows is shorter than the canvas and 200 is taller. The comments below give the canvas as
    // 129 rows.
    QVERIFY(Started::picture(300, 64).save(s.path("baja.bmp")));
    QVERIFY(Started::picture(1000, 200).save(s.path("alta.bmp")));

    // Shorter: offered as the stamp at once, the canvas untouched.
    QVERIFY(s.app->pictureFiles().openPictureFile(s.path("baja.bmp"), app::PictureFileCommands::PictureOpen::Open));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(s.main().stampCommands().selectedArea().size(), QSize(300, 64));
    QCOMPARE(s.app->canvas().GetPixel(10, 10), 0u);

    // Taller: asked; Cancel changes nothing, No scales it into the 129 rows.
    boxes.answer(core::MsgAnswer::Cancel);
    // With Cancel the open reports failure and the canvas keeps its default width.
    QVERIFY(!s.app->pictureFiles().openPictureFile(s.path("alta.bmp"), app::PictureFileCommands::PictureOpen::Open));
    QCOMPARE(boxes.shown().back().title, QStringLiteral("I have a little Problem..."));
    QCOMPARE(s.app->canvas().width(), canvas::ScoreCanvas::DefaultWidth);
    boxes.answer(core::MsgAnswer::No);
    QVERIFY(s.app->pictureFiles().openPictureFile(s.path("alta.bmp"), app::PictureFileCommands::PictureOpen::Open));
    QCOMPARE(s.app->canvas().width(), 1000);
    // After scaling into the rows, row 128, the last one, holds the picture's green. This shows
    // the full height was used rather than cropped.
    QCOMPARE(s.app->canvas().image().pixel(500, 128) & 0xFFFFFF, 0x00C800u);

    // From the recent list any height replaces the canvas, without a question.
    const int asked = boxes.count();
    QVERIFY(s.app->pictureFiles().openPictureFile(s.path("baja.bmp"), app::PictureFileCommands::PictureOpen::Recent));
    QCOMPARE(boxes.count(), asked);
    // The 300-column picture is narrower than a new canvas, so the canvas keeps DefaultWidth.
    // Column 100 is inside the picture and shows green; column 500 is past it and stays black.
    QCOMPARE(s.app->canvas().width(), canvas::ScoreCanvas::DefaultWidth); // its width, at least 725
    QCOMPARE(s.app->canvas().image().pixel(100, 10) & 0xFFFFFF, 0x00C800u);
    QCOMPARE(s.app->canvas().GetPixel(500, 10), 0u);
    QCOMPARE(s.channels().channel(0).volume, 100); // no settings row: the settings stay

    // A file that is no picture says so and changes nothing.
    QFile text(s.path("texto.bmp"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    // The file starts with the two signature bytes but is not an image, so the loader itself must
    // reject it and the error box shows.
    text.write("BMno es una imagen");
    text.close();
    QVERIFY(!s.app->pictureFiles().openPictureFile(s.path("texto.bmp"), app::PictureFileCommands::PictureOpen::Open));
    QVERIFY(boxes.shown().back().text.startsWith(QStringLiteral("No se pudo leer la imagen")));
}

// Recent files are kept newest first and are opened by extension, case-insensitively. The list is
// written into the settings and read back on restart, and a missing file is reported without being
// dropped from the list.
void PictureWindowTest::recentFilesAreKeptAndOpenByTheirExtension()
{
    Started s;
    s.paint();
    QVERIFY(s.app->pictureFiles().savePictureTo(s.path("a.bmp")));
    QVERIFY(s.app->midiFiles().saveMidiTo(s.path("b.MID")));
    // The MIDI file was saved after the picture, so it is first.
    QCOMPARE(s.app->recentFiles()[0], s.path("b.MID"));
    QCOMPARE(s.app->recentFiles()[1], s.path("a.bmp"));
    QAction* first = support::child<QAction>(s.main(), QStringLiteral("recentFile1Action"));
    QVERIFY(first->isVisible());
    QCOMPARE(first->data().toString(), s.path("b.MID"));
    // With two entries, the third recent action is hidden.
    QVERIFY(!support::child<QAction>(s.main(), QStringLiteral("recentFile3Action"))->isVisible());

    s.app->canvas().fill(0);
    // The canvas was emptied first, so a note at (20,50) afterwards can only have come from
    // reading b.MID as MIDI.
    first->trigger(); // .MID: read as MIDI
    QVERIFY(s.app->canvas().GetPixel(20, 50) != 0);
    QVERIFY(s.main().windowTitle().startsWith(QStringLiteral("Lumisona   ")));

    QVERIFY(s.app->saveSettings());
    QVERIFY(s.savedFile().contains("\"file1\"="));
    // start() restarts the program, which reads back the saved settings; the list surviving this
    // shows it was stored under the "file1" key.
    s.start();
    QCOMPARE(s.app->recentFiles()[0], s.path("b.MID"));

    // A file moved or deleted since is said to be gone; nothing else changes.
    support::ScriptedMessages boxes;
    QVERIFY(QFile::remove(s.path("a.bmp")));
    const QImage before = s.app->canvas().image();
    support::child<QAction>(s.main(), QStringLiteral("recentFile2Action"))->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown()[0].text,
             QStringLiteral("No se encuentra el archivo %1.\nQuizás fue movido o borrado.").arg(s.path("a.bmp")));
    // The canvas is compared with a copy taken before the trigger, so any change from the failed
    // open would show.
    QCOMPARE(s.app->canvas().image(), before);
    // The missing file keeps its place in the list.
    QCOMPARE(s.app->recentFiles()[1], s.path("a.bmp"));
}

// The drag must be accepted on enter before the drop is delivered. A full-height 800-column
// picture then replaces the canvas as the recent list would, and it goes to the top of that list.
void PictureWindowTest::aDroppedFileOpensAsARecentFileDoes()
{
    Started s;
    s.main().show();
    QVERIFY(Started::picture(800, 129).save(s.path("soltada.bmp")));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(s.path("soltada.bmp"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&s.main(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&s.main(), &drop);
    QCOMPARE(s.app->canvas().width(), 800);
    QCOMPARE(s.app->recentFiles()[0], s.path("soltada.bmp"));
}

// Each case gets a fresh program with a saved MIDI name, a 480 time division and a non-default
// title, and queues two answers: the clear question first, then the template question. Cancel on
// the first question means the second is never asked, so the queued second answer is left unused.
void PictureWindowTest::newAsksBothQuestionsInEveryOrder()
{
    struct Case {
        core::MsgAnswer clear, useTemplate;
        // For the Ok-then-Cancel case, the canvas is emptied but the MIDI name is kept.
        bool cleared, forgotten; // the canvas emptied; caption reset and MIDI name forgotten
    } cases[] = {
        {core::MsgAnswer::Ok, core::MsgAnswer::No, true, true},
        {core::MsgAnswer::Ok, core::MsgAnswer::Yes, true, true},
        {core::MsgAnswer::Ok, core::MsgAnswer::Cancel, true, false},
        // Cancel to the first question ends "Nuevo": the score stays exactly as it was (a
        // base template chosen next would have replaced the canvas kept by that Cancel).
        {core::MsgAnswer::Cancel, core::MsgAnswer::No, false, false},
        {core::MsgAnswer::Cancel, core::MsgAnswer::Yes, false, false},
    };
    // Yes opens the template browser with "Plantilla Base" checked.
    for (const Case& c : cases) {
        support::ScriptedMessages boxes;
        Started s;
        s.paint();
        QVERIFY(s.app->midiFiles().saveMidiTo(s.path("obra.mid")));
        s.main().transport().setTimeDivision(480);
        s.main().setWindowTitle(QStringLiteral("Lumisona   obra"));
        boxes.answer(c.clear);
        boxes.answer(c.useTemplate);
        support::child<QAction>(s.main(), QStringLiteral("newScoreAction"))->trigger();
        const bool cancelled = c.clear == core::MsgAnswer::Cancel;
        QCOMPARE(boxes.count(), cancelled ? 1 : 2);
        QCOMPARE(boxes.shown()[0].title, QStringLiteral("KaBoom!"));
        if (!cancelled)
            QCOMPARE(boxes.shown()[1].text, QStringLiteral("Quiere utilizar una plantilla?"));
        // Unless the first question is cancelled, the time division goes back to 120.
        QCOMPARE(s.app->score().timing().timeDivision, cancelled ? 480u : 120u);
        QCOMPARE(s.app->canvas().GetPixel(20, 50) == 0, c.cleared);
        QCOMPARE(s.app->midiFileName().isEmpty(), c.forgotten);
        // The title returns to the bare program name whenever the canvas was cleared or the name
        // forgotten.
        QCOMPARE(s.main().windowTitle() == QStringLiteral("Lumisona"), c.cleared || c.forgotten);
        TemplateBrowser& browser = s.app->templateBrowser();
        QCOMPARE(browser.isVisible(), !cancelled && c.useTemplate == core::MsgAnswer::Yes);
        // Opened from "Nuevo", the browser is in base mode.
        if (browser.isVisible())
            QVERIFY(browser.base());
        browser.close();
    }
}

void PictureWindowTest::clearAllAsksAndEmptiesTheScore()
{
    support::ScriptedMessages boxes;
    Started s;
    s.paint();
    QVERIFY(s.app->canvas().setWidth(2000));
    // The inserted event gives the clear something in the event list to empty; the count is
    // checked afterwards.
    s.events().insert(1, 0xB0 | (7u << 8), 30, QString(), false);
    boxes.answer(core::MsgAnswer::Cancel);
    support::child<QPushButton>(s.main(), QStringLiteral("clearAllButton"))->click();
    QCOMPARE(s.app->canvas().width(), 2000);
    QVERIFY(s.app->canvas().GetPixel(20, 50) != 0);
    boxes.answer(core::MsgAnswer::Ok);
    support::child<QPushButton>(s.main(), QStringLiteral("clearAllButton"))->click();
    QCOMPARE(s.app->canvas().width(), canvas::ScoreCanvas::DefaultWidth);
    QCOMPARE(s.app->canvas().GetPixel(20, 50), 0u);
    QCOMPARE(s.events().count(), 0);
    QCOMPARE(s.main().playColumn(), 0);
    QCOMPARE(s.app->score().timing().timeDivision, 120u);
    s.main().undo(); // the clear keeps an undo step
    QVERIFY(s.app->canvas().GetPixel(20, 50) != 0);
}

// A new background recolours every pixel of the old background colour, including black pixels
// boxed in by notes. Notes and the settings row keep their values. The marker pointer colour is
// chosen to stand out from the background.
void PictureWindowTest::theBackgroundChangeRecoloursOnlyTheOldBackground()
{
    support::ScriptedMessages boxes;
    Started s;
    canvas::ScoreCanvas& canvas = s.app->canvas();
    const std::uint32_t note = colour::HlsToColour(100, 3, 240);
    // Black pixels enclosed by notes in row 0 and in column 0.
    canvas.SetPixel(0, 0, 0);
    canvas.SetPixel(1, 0, note);
    canvas.SetPixel(0, 1, note);
    canvas.SetPixel(5, 0, note);
    canvas.SetPixel(7, 0, note);
    canvas.SetPixel(6, 1, note);
    // A black pixel in the settings row, which must stay black after the change.
    canvas.SetPixel(3, canvas::ScoreCanvas::SettingsRow, 0);
    QCOMPARE(s.main().markerStrip().pointerColour(), QColor(Qt::white)); // white on black
    support::child<QAction>(s.main(), QStringLiteral("whiteBackgroundAction"))->trigger();
    QCOMPARE(s.main().markerStrip().pointerColour(), QColor(Qt::black));
    // One question is shown; with no answer queued, the change still goes ahead.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(canvas.GetPixel(0, 0), 0xFFFFFFu);
    QCOMPARE(canvas.GetPixel(6, 0), 0xFFFFFFu);
    QCOMPARE(canvas.GetPixel(300, 100), 0xFFFFFFu);
    QCOMPARE(canvas.GetPixel(5, 0), note);
    QCOMPARE(canvas.GetPixel(3, canvas::ScoreCanvas::SettingsRow), 0u); // the settings row is left alone
    QCOMPARE(canvas.backgroundColour(), 0xFFFFFFu);
    QVERIFY(support::child<QAction>(s.main(), QStringLiteral("whiteBackgroundAction"))->isChecked());

    // "Otro..." choosing the same colour: the item changes, nothing is repainted.
    canvas.SetPixel(9, 9, 0); // would turn if black were the background
    // The chooser hook replaces the colour dialog. Returning the current colour means the
    // background stays white, so the black pixel at (9,9) is not the old background and is not
    // repainted.
    s.main().backgroundMenu().setColourChooser([](std::uint32_t current) { return current; });
    support::child<QAction>(s.main(), QStringLiteral("otherBackgroundAction"))->trigger();
    QVERIFY(support::child<QAction>(s.main(), QStringLiteral("otherBackgroundAction"))->isChecked());
    QCOMPARE(canvas.GetPixel(9, 9), 0u);
    QCOMPARE(canvas.backgroundColour(), 0xFFFFFFu);

    // Cancel to the question: nothing changes, the checked item stays.
    boxes.answer(core::MsgAnswer::Cancel);
    // The Cancel queued just before goes to this question, so the black item does not become
    // checked.
    support::child<QAction>(s.main(), QStringLiteral("blackBackgroundAction"))->trigger();
    QCOMPARE(canvas.backgroundColour(), 0xFFFFFFu);
    QVERIFY(!support::child<QAction>(s.main(), QStringLiteral("blackBackgroundAction"))->isChecked());

    // Another colour: the pointer turns red on it.
    s.main().backgroundMenu().setColourChooser([](std::uint32_t) { return 0x404040u; });
    support::child<QAction>(s.main(), QStringLiteral("otherBackgroundAction"))->trigger();
    QCOMPARE(canvas.GetPixel(300, 100), 0x404040u);
    QCOMPARE(canvas.GetPixel(5, 0), note);
    QCOMPARE(s.main().markerStrip().pointerColour(), QColor(Qt::red));
}

namespace {

// Item texts in list order, so a comparison checks both content and order.
QStringList listed(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

} // namespace

// A templates path that does not exist shows one "Sorry." box, but the browser still opens.
// Triggered from the insert action, it is not in base mode.
void PictureWindowTest::aMissingTemplatesPathSaysSorryAndTheBrowserStillOpens()
{
    support::ScriptedMessages boxes;
    Started s;
    support::child<QLineEdit>(s.app->preferencesDialog(), QStringLiteral("templateFolderEdit"))
        ->setText(s.path("no-existe/"));
    support::child<QAction>(s.main(), QStringLiteral("useTemplateAction"))->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown()[0].title, QStringLiteral("Sorry."));
    QVERIFY(boxes.shown()[0].text.startsWith(QStringLiteral("No se pudo encontrar las Plantillas.")));
    TemplateBrowser& browser = s.app->templateBrowser();
    QVERIFY(browser.isVisible());
    QVERIFY(!browser.base()); // from the insert menu
    QCOMPARE(browser.windowTitle(), QStringLiteral("Plantillas"));

    // A path holding pictures but no "Plantillas": its own pictures are listed, and "Abrir"
    // with none picked reports the loader's message and changes nothing.
    const core::Result saved = savePictureFile(s.path("uno.bmp"), s.app->canvas());
    QVERIFY2(saved, qPrintable(saved.text()));
    // The temporary QFile creates the empty text file and closes it at the end of the statement.
    QFile(s.path("notas.txt")).open(QIODevice::WriteOnly);
    boxes.clear();
    support::child<QLineEdit>(s.app->preferencesDialog(), QStringLiteral("templateFolderEdit"))
        ->setText(s.dir.path() + "/");
    support::child<QAction>(s.main(), QStringLiteral("useTemplateAction"))->trigger();
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(browser.folder(), QDir(s.dir.path()).absolutePath());
    QCOMPARE(listed(*support::child<QListWidget>(browser, QStringLiteral("fileList"))),
             QStringList{QStringLiteral("uno.bmp")});
    // Nothing is picked, so "Abrir" gets the loader's failure as one box and the browser stays
    // open.
    support::child<QPushButton>(browser, QStringLiteral("openTemplateButton"))->click();
    QCOMPARE(boxes.count(), 1);
    QVERIFY(browser.isVisible());
    browser.close();
}

// The built program's folder holds the shipped "Plantillas". The browser descends into that
// subfolder, and every file must preview and open either as a stamp or as the canvas.
void PictureWindowTest::theShippedTemplatesPreviewAndOpenAsCanvasOrStamp()
{
    support::ScriptedMessages boxes;
    Started s;
    s.main().show();
    support::child<QLineEdit>(s.app->preferencesDialog(), QStringLiteral("templateFolderEdit"))
        ->setText(QStringLiteral(LUMISONA_BUILT_PROGRAM_DIR "/"));
    TemplateBrowser& browser = s.app->templateBrowser();
    s.app->pictureFiles().showTemplates(false);
    QCOMPARE(boxes.count(), 0);
    // The folder shown is the "Plantillas" subfolder of the configured path, not the path itself.
    QCOMPARE(browser.folder(), QDir(QStringLiteral(LUMISONA_BUILT_PROGRAM_DIR "/Plantillas")).absolutePath());
    auto* files = support::child<QListWidget>(browser, QStringLiteral("fileList"));
    QVERIFY2(files->count() >= 12, qPrintable(listed(*files).join(QLatin1Char(' '))));

    // Picking one shows it in the preview, captioned with its path, beside the browser.
    files->setCurrentRow(0);
    const QString chosen = browser.selectedFile();
    QImage picture;
    const core::Result loaded = loadPicture(chosen, picture);
    QVERIFY2(loaded, qPrintable(loaded.text()));
    // Converted to RGB32 so it can be compared directly with the canvas image below.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    TemplatePreview& preview = browser.preview();
    QVERIFY(preview.isVisible());
    QCOMPARE(preview.windowTitle(), QDir::toNativeSeparators(chosen));
    // The preview is kept within the screen's available width.
    QVERIFY(preview.width() <= preview.screen()->availableGeometry().width());

    // Not as base: the stamp offers it, the canvas and the clipboard stay as they were.
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    // A deep copy, so the comparison below is not against the canvas's own shared image.
    const QImage before = s.app->canvas().image().copy();
    support::child<QPushButton>(browser, QStringLiteral("openTemplateButton"))->click();
    QVERIFY(!browser.isVisible());
    QVERIFY(!preview.isVisible());
    // Not as base, the stamp selection takes the picture's size at the origin. Both the browser
    // and the preview close.
    QCOMPARE(s.main().stampCommands().selectedArea(), QRect(QPoint(0, 0), picture.size())); // "Posicion de la ventana"
    // The canvas grows to hold it, and nothing is drawn until the stamp is.
    QCOMPARE(s.app->canvas().width(), std::max(picture.width(), int(canvas::ScoreCanvas::DefaultWidth)));
    QCOMPARE(s.app->canvas().image().copy(0, 0, before.width(), before.height()), before);
    // The clipboard text set before is unchanged, so offering the stamp does not pass through the
    // clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("antes"));

    // As base: the picture becomes the canvas, pixel for pixel.
    s.app->pictureFiles().showTemplates(true);
    QVERIFY(browser.base());
    // Base mode is reopened, so the same file is selected again by name before "Abrir".
    browser.selectFile(QFileInfo(chosen).fileName());
    support::child<QPushButton>(browser, QStringLiteral("openTemplateButton"))->click();
    QCOMPARE(s.app->canvas().width(), std::max(picture.width(), int(canvas::ScoreCanvas::DefaultWidth)));
    QCOMPARE(s.app->canvas().image().copy(0, 0, picture.width(), picture.height()), picture);
    QCOMPARE(boxes.count(), 0);
}

// The browser's first place is the home folder. HOME is pointed at a temporary folder that is
// removed after the browser lists it, so choosing it fails with one box and the browser keeps the
// folder it had.
void PictureWindowTest::anUnreadablePlaceIsToldAndTheListStays()
{
    support::ScriptedMessages boxes;
    Started s;
    // The home folder is the first place; it goes away after the list was made.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    QVERIFY(QDir().mkpath(s.path("Plantillas")));
    support::child<QLineEdit>(s.app->preferencesDialog(), QStringLiteral("templateFolderEdit"))
        ->setText(s.dir.path() + "/");
    s.app->pictureFiles().showTemplates(false);
    TemplateBrowser& browser = s.app->templateBrowser();
    QVERIFY(home.remove());
    browser.choosePlace(0);
    // HOME is restored before the checks, so a failing comparison does not leave the process with
    // the removed folder.
    qputenv("HOME", oldHome);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown()[0].text, QStringLiteral("No se pudo acceder a la unidad de disco especificada."));
    QCOMPARE(browser.folder(), QDir(s.path("Plantillas")).absolutePath());
    browser.close();
}

// Printing paints a 3000-column canvas, replaces the print dialog with a hook that sends pages 2
// to 3 to a PDF, and checks the result with poppler's tools. The test fails, rather than skipping,
// when pdfinfo or pdftoppm is missing.
void PictureWindowTest::printingToPdfGivesTheChosenPagesWithBlackLeftBlank()
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftoppm.isEmpty() || pdfinfo.isEmpty())
        QFAIL("pdftoppm and pdfinfo (poppler-utils) are needed to look at the printed pages");
    support::ScriptedMessages boxes;
    Started s;
    canvas::ScoreCanvas& canvas = s.app->canvas();
    QVERIFY(canvas.setWidth(3000));
    // Notes of several channels across the canvas, the rest black.
    for (int x = 0; x < canvas.width(); ++x)
        for (int row = 0; row < canvas::ScoreCanvas::NoteRows; ++row)
            if ((x / 7 + row / 5) % 9 == 0)
                canvas.SetPixel(x, row, colour::HlsToColour(120, std::uint8_t(1 + (x / 50) % 16), 240));
    const QString pdf = s.path("obra.pdf");
    int offered = 0;
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // The hook records what the program set up (page count offered, document name, orientation),
    // then forces PDF output with no margins and pages 2 to 3. Returning true stands for the
    // dialog's OK.
    s.app->printCommands().setDialogRunner([&](QPrinter& printer, int pages) {
        offered = pages;
        title = printer.docName();
        orientation = printer.pageLayout().orientation();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    });
    QAction* print = support::child<QAction>(s.main(), QStringLiteral("printAction"));
    QCOMPARE(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QVERIFY(print->isVisible());
    print->trigger();
    QCOMPARE(boxes.count(), 0);
    QVERIFY(!s.main().printing());
    QCOMPARE(title, QStringLiteral("Musica pintada"));
    QCOMPARE(orientation, QPageLayout::Landscape);

    // The pages offered are those the canvas takes at the page's height.
    QPrinter reference(QPrinter::HighResolution);
    // A reference printer prepared the same way with zero margins gives the paint rectangle that
    // the page layout is computed from.
    PrintCommands::prepare(reference);
    reference.setPageMargins(QMarginsF(0, 0, 0, 0));
    const QRect paint = reference.pageLayout().paintRectPixels(reference.resolution());
    const printing::PageLayout layout = printing::pageLayout(canvas.width(), paint.size());
    QVERIFY(offered >= 3);
    // The page count is the ceiling of width over columns per page. For example, 1000 columns per
    // page gives 3 pages for 3000 columns, which is why at least 3 must be offered.
    QCOMPARE(layout.pages, (canvas.width() + layout.columnsPerPage - 1) / layout.columnsPerPage);

    const support::ToolResult info = support::runTool(pdfinfo, {pdf});
    QVERIFY(info.finished);
    QVERIFY2(info.standardOutput.contains("\nPages:           2\n"), "two pages, 2 and 3");

    // The first page printed is page 2: its columns drawn over the paper's height, black blank.
    const support::ToolResult render = support::runTool(
        pdftoppm, {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), QStringLiteral("1"),
                   QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf, s.path("hoja")});
    QVERIFY(render.finished);
    // pdftoppm pads the page number in the output name according to the page count, so both forms
    // are tried.
    QImage page(s.path("hoja-1.png"));
    if (page.isNull())
        page.load(s.path("hoja-01.png"));
    QVERIFY(!page.isNull());
    page = page.convertToFormat(QImage::Format_RGB32);
    // The canvas rows fill the page height, so one cell is the page height divided by the note
    // rows. It must exceed 3 pixels for the centre samples to land inside a cell.
    const double perColumn = double(page.height()) / canvas::ScoreCanvas::NoteRows;
    QVERIFY(perColumn > 3);
    const int left = layout.columnsPerPage; // page 2 begins here
    int notes = 0, blanks = 0;
    for (int column = 0; column < layout.columnsPerPage; column += 3) {
        for (int row = 0; row < canvas::ScoreCanvas::NoteRows; row += 2) {
            // Every third column and every second row is sampled at the cell centre, away from the
            // edges, where antialiasing blurs the colours. Samples past the rendered width are
            // skipped.
            const QPoint at(int((column + 0.5) * perColumn), int((row + 0.5) * perColumn));
            if (at.x() >= page.width())
                continue;
            const QRgb printed = page.pixel(at);
            // Black prints as blank paper (white); a note prints as its RGB value.
            const QRgb expected = canvas.GetPixel(left + column, row) == 0
                                      ? qRgb(255, 255, 255)
                                      : core::colourvalue::toRgb(canvas.GetPixel(left + column, row));
            (canvas.GetPixel(left + column, row) == 0 ? blanks : notes)++;
            // The summed per-channel difference must stay within 24, which allows for PDF
            // rendering and colour rounding.
            const int off = std::abs(qRed(printed) - qRed(expected)) + std::abs(qGreen(printed) - qGreen(expected)) +
                            std::abs(qBlue(printed) - qBlue(expected));
            QVERIFY2(off <= 24, qPrintable(QStringLiteral("column %1 row %2: %3 instead of %4")
                                               .arg(left + column)
                                               .arg(row)
                                               .arg(printed, 0, 16)
                                               .arg(expected, 0, 16)));
        }
    }
    // Requiring many samples of each kind makes sure both the note and the blank paths were
    // actually compared.
    QVERIFY(notes > 100 && blanks > 100);
}

// "Guardar Bitmap" (Ctrl+G) saves without asking only to the picture the score is: one
// opened as the score or saved. A picture inserted or offered as the stamp, a MIDI file
// opened afterwards and "Nuevo" leave it asking for a name.
void PictureWindowTest::guardarBitmapSavesOnlyToAPictureTheScoreIs()
{
    support::ScriptedMessages boxes;
    Started s;
    const QString logo = s.path("logo.png");
    QVERIFY(Started::picture(100, 20).save(logo));
    const QString score = s.path("obra.bmp");
    s.paint();
    QVERIFY(s.app->pictureFiles().savePictureTo(score));
    const QString midi = s.path("tema.mid");
    QVERIFY(s.app->midiFiles().saveMidiTo(midi));
    // The cases run in order on one program, so each step starts from the state the one before
    // left. The remembered field is the picture name expected after the step.
    struct Case {
        const char* step;
        std::function<void()> run;
        QString remembered;
    };
    const Case cases[] = {
        {"a picture saved", [] {}, score},
        {"a picture inserted",
         [&] { QVERIFY(s.app->pictureFiles().openPictureFile(logo, app::PictureFileCommands::PictureOpen::Insert)); },
         score},
        {"a MIDI file opened", [&] { QVERIFY(s.app->midiFiles().openMidiFile(midi)); }, QString()},
        {"a picture opened as the score",
         [&] { QVERIFY(s.app->pictureFiles().openPictureFile(score, app::PictureFileCommands::PictureOpen::Recent)); },
         score},
        {"a short picture opened (a stamp)",
         [&] { QVERIFY(s.app->pictureFiles().openPictureFile(logo, app::PictureFileCommands::PictureOpen::Open)); },
         score},
        {"Nuevo",
         [&] {
             // Ok to clear the canvas, then No to using a template, so "Nuevo" completes and
             // forgets the name.
             boxes.answer(core::MsgAnswer::Ok);
             boxes.answer(core::MsgAnswer::No);
             s.app->pictureFiles().newScore();
         },
         QString()},
    };
    for (const Case& c : cases) {
        c.run();
        QVERIFY2(s.app->score().pictureFileName() == c.remembered, c.step);
    }
    QVERIFY(Started::picture(100, 20).save(logo));
    QCOMPARE(QImage(logo).size(), QSize(100, 20)); // never written over
}

// "Abrir Archivo MIDI" on a file that is not MIDI shows why and changes nothing: the
// drawing, the unsaved work, the caption and the recent files stay; a MIDI file behind a
// prefix still opens.
void PictureWindowTest::aFileThatIsNotMidiChangesNothingOfThePaintedScore()
{
    support::ScriptedMessages boxes;
    Started s;
    s.paint();
    const QImage painted = s.app->canvas().image();
    // QFile closes when f goes out of scope, so the bytes are on disk before the open is tried.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(s.path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251); // bytes that hold M, T, h and d in order, but no header
    write("texto.mid", "Esto es un texto, no un archivo MIDI.\n");
    write("ruido.mid", noise);
    write("sin-pistas.mid", QByteArray::fromHex("4D546864000000060000000100C0"));
    for (const char* name : {"texto.mid", "ruido.mid", "sin-pistas.mid"}) {
        // Boxes are cleared for each file, so the count of one is per attempt.
        boxes.clear();
        QVERIFY(!s.app->midiFiles().openMidiFile(s.path(name)));
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.shown().first().text.contains(QStringLiteral("no es un archivo MIDI")),
                 qPrintable(boxes.shown().first().text));
        QVERIFY2(s.app->canvas().image() == painted, name);
        QVERIFY(s.app->score().modified());
        QCOMPARE(s.main().windowTitle(), QStringLiteral("Lumisona"));
        // The first recent entry stays empty, so a failed open adds nothing to the list.
        QVERIFY(s.app->recentFiles()[0].isEmpty());
    }
    // A real file behind a prefix is found.
    write("prefijo.mid",
          QByteArray(40, 'x') + QByteArray::fromHex("4D546864000000060000000100604D54726B0000000C00903C40608"
                                                    "03C0000FF2F00"));
    // It replaces the painted work only after the question about it, answered "Descartar".
    boxes.clear();
    // The work is still modified, so opening a MIDI file asks about saving "Sin título" first.
    // Discard lets the open go ahead.
    boxes.answer(core::MsgAnswer::Discard);
    QVERIFY(s.app->midiFiles().openMidiFile(s.path("prefijo.mid")));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.shown().first().text, QStringLiteral("¿Guardar los cambios de Sin título?"));
    QCOMPARE(s.main().windowTitle(), QStringLiteral("Lumisona   ") + s.path("prefijo.mid"));
}

} // namespace lumisona::pictures

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file, not in a
// header.
QTEST_MAIN(lumisona::pictures::PictureWindowTest)
#include "PictureWindowTest.moc"
