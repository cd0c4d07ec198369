/*
 * Carries out the File menu of the main window: opening MIDI files and pictures, saving them,
 * exporting WAV, copying MIDI to the clipboard, starting a new score, templates and the recent
 * files. Long work such as reading, writing or rendering runs through ui::runJob on a snapshot of
 * the score or on a fresh MidiWork, with a progress window, and the score is changed on the window
 * thread only after the job ends. An open that replaces the work first reads and checks the file,
 * then asks mayReplaceWork, so a bad file or a Cancel leaves the score as it was. A successful
 * save or open records the path as the work file, which save() later uses to choose MIDI or
 * picture.
 */
#include "app/FileCommands.h"

#include "app/CommandLine.h"

#include "app/view/MainWindow.h"
#include "canvas/CanvasSize.h"
#include "core/Messages.h"
#include "core/MidiVocabulary.h"
#include "core/Preferences.h"
#include "draw/view/StampCommands.h"
#include "midi/ChannelSetup.h"
#include "midi/InstrumentNames.h"
#include "midi/MidiPortBank.h"
#include "midi/system/MidiSystem.h"
#include "pictures/PictureFiles.h"
#include "pictures/RecentFiles.h"
#include "pictures/TemplateFolder.h"
#include "pictures/view/PrintCommands.h"
#include "pictures/view/TemplateBrowser.h"
#include "playback/Player.h"
#include "playback/WavExport.h"
#include "playback/view/TransportPanel.h"
#include "score/Score.h"
#include "smf/view/MidiInfoWindow.h"
#include "smf/view/MidiSaveProgress.h"
#include "ui/BackgroundJob.h"
#include "ui/MenuItems.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumisona::app {

namespace {

// savePicture picks the extension from the start of the chosen filter ("PNG", "Icons", "Enhanced",
// "Metafiles", or else .bmp), so these labels must keep those beginnings.
const QString PictureFilter =
    QStringLiteral("Bitmaps (*.bmp);;PNG (*.png);;Icons (*.ico);;Enhanced Metafiles (*.emf);;Metafiles (*.wmf)");

} // namespace

FileCommands::FileCommands(score::Score& score, core::Preferences& preferences, MainWindow& window,
                           midi::ChannelSetup& channels, playback::Player& player, midi::MidiSystem& midi,
                           smf::MidiInfoWindow& midiInfo, pictures::TemplateBrowser& templates, QObject* parent)
    : QObject(parent), m_score(score), m_preferences(preferences), m_window(window), m_channels(channels),
      m_player(player), m_midi(midi), m_midiInfo(midiInfo), m_templates(templates)
{
    // The recent-file items are redrawn on every preferences change. Until fillMenu has made them,
    // the items are null and showRecentFiles skips them.
    connect(&m_preferences, &core::Preferences::changed, this, &FileCommands::showRecentFiles);
}

void FileCommands::fillMenu(QMenu* file, pictures::PrintCommands& printing)
{
    QAction* saveMidiItem =
        ui::addMenuItem(file, "saveMidiAction", QStringLiteral("Guardar MIDI"), QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction* saveMidiAsItem = ui::addMenuItem(file, "saveMidiAsAction", QStringLiteral("Guardar Como MIDI"),
                                              QKeySequence(Qt::SHIFT | Qt::Key_F2));
    QAction* midiClipboardItem =
        ui::addMenuItem(file, "midiClipboardAction", QStringLiteral("Exportar MIDI al Portapapeles"));
    // The same two methods serve both items: `true` always asks for a name, while `false` asks
    // only when the score has no MIDI file name yet.
    connect(saveMidiItem, &QAction::triggered, this, [this] { saveMidi(false); });
    connect(saveMidiAsItem, &QAction::triggered, this, [this] { saveMidi(true); });
    connect(midiClipboardItem, &QAction::triggered, this, &FileCommands::copyMidiToClipboard);
    QAction* openMidiItem = ui::addMenuItem(file, "openMidiAction", QStringLiteral("Abrir Archivo MIDI"),
                                            QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(openMidiItem, &QAction::triggered, this, &FileCommands::openMidi);
    // The final order comes from insertAction before openMidiItem: Open..., Save, separator, Open
    // Bitmap, Save As Bitmap, Open MIDI, Save MIDI, Save As MIDI, Export MIDI to Clipboard,
    // separator, New, and then the items appended later.
    file->insertAction(saveMidiItem, openMidiItem);
    file->addSeparator();
    QAction* newScoreItem =
        ui::addMenuItem(file, "newScoreAction", QStringLiteral("Nuevo"), QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newScoreItem, &QAction::triggered, this, &FileCommands::newScore);
    // The shortcuts every desktop program has, ahead of the rest.
    QAction* openAnyItem =
        ui::addMenuItem(file, "openAnyAction", QStringLiteral("Abrir..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* saveItem =
        ui::addMenuItem(file, "saveAction", QStringLiteral("Guardar"), QKeySequence(Qt::CTRL | Qt::Key_S));
    file->insertAction(openMidiItem, openAnyItem);
    file->insertAction(openMidiItem, saveItem);
    file->insertSeparator(openMidiItem);
    connect(openAnyItem, &QAction::triggered, this, &FileCommands::openAny);
    connect(saveItem, &QAction::triggered, this, &FileCommands::save);
    QAction* openPictureItem =
        ui::addMenuItem(file, "openPictureAction", QStringLiteral("Abrir Archivo Bitmap"), QKeySequence(Qt::Key_F3));
    QAction* savePictureAsItem =
        ui::addMenuItem(file, "savePictureAsAction", QStringLiteral("Guardar Como Bitmap"), QKeySequence(Qt::Key_F2));
    // "Guardar Bitmap" is not in the menu; its shortcut works in the window.
    auto* savePictureItem = new QAction(QStringLiteral("Guardar Bitmap"), &m_window);
    savePictureItem->setObjectName(QStringLiteral("savePictureAction"));
    savePictureItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // Added to the window rather than the menu, so its shortcut fires anywhere in the window while
    // no menu entry shows.
    m_window.addAction(savePictureItem);
    connect(openPictureItem, &QAction::triggered, this, [this] { openPicture(PictureOpen::Open); });
    connect(savePictureAsItem, &QAction::triggered, this, [this] { savePicture(true); });
    connect(savePictureItem, &QAction::triggered, this, [this] { savePicture(false); });
    file->insertAction(openMidiItem, openPictureItem);
    file->insertAction(openMidiItem, savePictureAsItem);
    file->addSeparator();
    QAction* exportWavItem = ui::addMenuItem(file, "exportWavAction", QStringLiteral("Exportar WAV..."));
    connect(exportWavItem, &QAction::triggered, this, &FileCommands::exportWav);
    file->addSeparator();
    QAction* printItem =
        ui::addMenuItem(file, "printAction", QStringLiteral("Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction* printPreviewItem = ui::addMenuItem(file, "printPreviewAction", QStringLiteral("Vista previa de impresión"),
                                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    connect(printItem, &QAction::triggered, &printing, &pictures::PrintCommands::print);
    connect(printPreviewItem, &QAction::triggered, &printing, &pictures::PrintCommands::preview);
    file->addSeparator();
    // One hidden item is made for each slot of m_recentFileActions. The path is read from the
    // item's data when it is triggered, so showRecentFiles can change the target without
    // connecting again.
    for (int i = 0; i < int(m_recentFileActions.size()); ++i) {
        QAction* recent = file->addAction(QString());
        recent->setObjectName(QStringLiteral("recentFile%1Action").arg(i + 1));
        recent->setVisible(false);
        connect(recent, &QAction::triggered, this, [this, recent] { openRecentFile(recent->data().toString()); });
        m_recentFileActions[std::size_t(i)] = recent;
    }
    file->addSeparator();
    QAction* exitItem =
        ui::addMenuItem(file, "exitAction", QStringLiteral("Salir"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Exit goes through the window's close, so leaving takes the same path as closing the window.
    connect(exitItem, &QAction::triggered, &m_window, &QWidget::close);

    showRecentFiles();
}

// The four recent files in the file menu; empty ones are not shown.
void FileCommands::showRecentFiles()
{
    const std::array<QString, 4>& paths = m_preferences.values().recentFiles;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        QAction* item = m_recentFileActions[i];
        if (!item)
            continue;
        // The path is the caption as it stands: no accelerator is taken from it.
        QString caption = paths[i];
        item->setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setData(paths[i]);
        // An empty slot is hidden, so a list with two paths shows two items.
        item->setVisible(!paths[i].isEmpty());
    }
}

// Shows an error box for a failed result and returns whether it was ok. That lets callers chain it
// with || and &&, stopping at the first failure and showing only that one message.
bool FileCommands::told(const core::Result& result) const
{
    if (!result)
        core::showMessage(result.problem().title, result.problem().text, core::MsgButtons::Ok, 0, core::MsgIcon::Error);
    return result.ok();
}

// Every caller here comes to this after it appended an extension to a name from a save dialog. The
// dialog judged the name as typed, so the longer name has to be asked about again. "No" is the
// default button, and a name that does not exist passes without asking.
bool mayReplaceWithExtension(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    return core::showMessage(QStringLiteral("Lumisona"),
                             QStringLiteral("Ya existe %1.\n¿Quiere reemplazarlo?").arg(QDir::toNativeSeparators(path)),
                             core::MsgButtons::YesNo, 1, core::MsgIcon::Question) == core::MsgAnswer::Yes;
}

void FileCommands::exportWav()
{
    QString path = QFileDialog::getSaveFileName(&m_window, QStringLiteral("Exportar WAV"), QString(),
                                                QStringLiteral("Sonido WAV (*.wav)"));
    if (path.isEmpty())
        return;
    // The check ignores case, so "song.WAV" is kept as it is and only "song" becomes "song.wav".
    if (!path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".wav");
        if (!mayReplaceWithExtension(path))
            return;
    }
    exportWavTo(path);
}

bool FileCommands::exportWavTo(const QString& path)
{
    // Playback stops before the settings are read from the live channels, ports and player, so the
    // export uses the setup as it stands at that moment.
    m_player.stop();
    playback::WavExportSettings settings = playback::WavExportSettings::fromProgram(
        m_channels, m_channels.ports(), m_player, m_score.canvas().backgroundColour());
    settings.colourRules = m_score.colourRules();
    settings.synth.gain = m_preferences.synthesizerGain();
    settings.synth.soundFont = m_preferences.values().soundFont; // the one playing: a refused one never stays
    // The window's range is 1000 because the export reports its progress in permille.
    ui::JobProgressWindow progress(&m_window, QStringLiteral("Lumisona"), QStringLiteral("Exportando WAV..."), 1000);
    progress.setObjectName(QStringLiteral("wavExportProgress"));
    // The renderer is made on the job's thread: it belongs to the job alone.
    const midi::OfflineRendererFactory renderers = [this](const QString& file, const midi::SynthesizerOptions& options,
                                                          core::Result& failure) {
        return m_midi.createOfflineRenderer(file, options, failure);
    };
    // The job works on a snapshot and on its own event list restored from it, so the score can
    // change while the export runs without touching what is rendered.
    const score::Score::Snapshot snapshot = m_score.snapshot();
    playback::WavExportResult result;
    ui::runJob({&progress, [&progress](int permille) { progress.setValue(permille); }, 300}, [&](ui::JobLink& link) {
        events::SpecialEventList events;
        events.restore(snapshot.events);
        // The callback returns false once the user cancels, which stops the export and sets
        // result.cancelled.
        result = playback::exportWav(path, snapshot.canvas, events, settings, renderers, [&link](int permille) {
            link.progress(permille);
            return !link.cancelled();
        });
    });
    // A cancelled export returns false without a message, and a failed one shows its problem.
    // Sounds that were skipped only add a warning, so that export still returns true.
    if (result.cancelled || !told(result.outcome))
        return false;
    if (!result.skippedSounds.isEmpty())
        core::showMessage(QStringLiteral("Lumisona"),
                          QStringLiteral("El archivo WAV se grabó sin estos sonidos:\n%1")
                              .arg(result.skippedSounds.join(QLatin1Char('\n'))),
                          core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
    return true;
}

bool FileCommands::saveMidi(bool askName)
{
    QString path = m_score.midiFileName();
    // The stored MIDI name is reused unless a new name is asked for. A name typed without a suffix
    // gets ".mid", while one with any suffix, such as "song.txt", is kept.
    if (askName || path.isEmpty()) {
        path = QFileDialog::getSaveFileName(&m_window, QStringLiteral("Guardar Como MIDI"),
                                            m_preferences.values().midiFolder,
                                            QStringLiteral("Midi Files (*.mid);;All Files (*)"));
        if (path.isEmpty())
            return false;
        if (QFileInfo(path).suffix().isEmpty()) {
            path += QStringLiteral(".mid");
            if (!mayReplaceWithExtension(path))
                return false;
        }
    }
    return saveMidiTo(path);
}

bool FileCommands::saveMidiTo(const QString& path)
{
    smf::MidiSaveProgress window(&m_window);
    const score::Score::Snapshot snapshot = m_score.snapshot();
    std::atomic<bool> loweredVelocity{false};
    core::Result saved;
    // Written from the snapshot: what is painted or recorded meanwhile stays unsaved.
    const auto showProgress = [&window](int value) {
        window.setConverted(std::min(value, 100));
        window.setSaved(value > 100 ? 100 : 0);
    };
    ui::runJob({&window, showProgress, 0}, [&](ui::JobLink& link) {
        // The velocity callback runs on the job thread, so it only sets an atomic flag, and the
        // window thread beeps once after the job.
        const QByteArray bytes = score::Score::midiFileOf(
            snapshot, [&loweredVelocity] { loweredVelocity.store(true, std::memory_order_relaxed); },
            [&link](int percent) { link.progress(percent); });
        link.progress(100);
        saved = smf::saveMidiFile(path, bytes);
        link.progress(101);
    });
    if (loweredVelocity)
        QApplication::beep();
    if (!told(saved))
        return false;
    // Only after a successful write does the score learn that the snapshot was saved, the path
    // enter the recent files and the file become the work.
    m_score.midiSaved(path, snapshot);
    addRecent(path);
    m_score.setWorkFile(path);
    return true;
}

QString FileCommands::workFile() const { return m_score.workFile(); }

// With no work file this is Save As MIDI. Otherwise the work file's kind chooses between writing
// MIDI and writing a picture to that same path.
bool FileCommands::save()
{
    if (m_score.workFile().isEmpty())
        return saveMidi(true);
    if (startupFileKind(m_score.workFile()) == StartupFileKind::Midi)
        return saveMidiTo(m_score.workFile());
    return savePictureTo(m_score.workFile());
}

bool FileCommands::mayReplaceWork()
{
    // An unmodified score may always be replaced, without asking.
    if (!m_score.modified())
        return true;
    const QString work =
        m_score.workFile().isEmpty() ? QStringLiteral("Sin título") : QFileInfo(m_score.workFile()).fileName();
    switch (core::showMessage(QStringLiteral("Lumisona"), QStringLiteral("¿Guardar los cambios de %1?").arg(work),
                              core::MsgButtons::SaveDiscardCancel, 0, core::MsgIcon::Question)) {
    case core::MsgAnswer::Save:
        // Both must hold. The save writes a snapshot, so a score changed after that snapshot is
        // still modified, and the work is then kept.
        return save() && !m_score.modified();
    case core::MsgAnswer::Discard:
        return true;
    default:
        return false;
    }
}

void FileCommands::openAny()
{
    const QString path = QFileDialog::getOpenFileName(
        &m_window, QStringLiteral("Abrir"), m_preferences.values().midiFolder,
        QStringLiteral("Música y dibujos (*.mid *.midi *.bmp *.png *.ico *.emf *.wmf);;Midi Files (*.mid);;") +
            PictureFilter + QStringLiteral(";;All Files (*)"));
    if (path.isEmpty())
        return;
    // Anything startupFileKind does not call MIDI goes the picture way, as a plain Open.
    if (startupFileKind(path) == StartupFileKind::Midi)
        openMidiFile(path);
    else
        openPictureFile(path, PictureOpen::Open);
}

void FileCommands::copyMidiToClipboard()
{
    const score::Score::Snapshot snapshot = m_score.snapshot();
    QByteArray bytes;
    std::atomic<bool> loweredVelocity{false};
    // With no window, the bytes are built off the window thread, and the beep for lowered
    // velocities comes afterwards, as in saveMidiTo.
    ui::runJob({}, [&](ui::JobLink&) {
        bytes = score::Score::midiFileOf(snapshot, [&loweredVelocity] { loweredVelocity = true; });
    });
    if (loweredVelocity)
        QApplication::beep();
    auto* data = new QMimeData;
    // The same bytes go under two MIME types. The clipboard takes ownership of the QMimeData, so
    // it is not deleted here.
    data->setData(QStringLiteral("audio/midi"), bytes);
    data->setData(QStringLiteral("Standard MIDI File"), bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

void FileCommands::openMidi()
{
    const QString path =
        QFileDialog::getOpenFileName(&m_window, QStringLiteral("Abrir Archivo MIDI"), m_preferences.values().midiFolder,
                                     QStringLiteral("Midi Files (*.mid);;All Files (*)"));
    if (!path.isEmpty())
        openMidiFile(path);
}

bool FileCommands::openMidiFile(const QString& path)
{
    // Read and checked before anything changes: a file that is not MIDI leaves the score,
    // its caption and the recent files as they were.
    QByteArray bytes;
    // Reading, checking and only then asking about unsaved changes keeps a file that is not MIDI
    // from ever raising the question or touching the score.
    if (!told(score::Score::readFile(path, bytes)) || !told(smf::checkMidiFile(bytes)) || !mayReplaceWork())
        return false;
    // "Guardar" may just have written this very file: what opens is what is in it now.
    if (m_score.workFile() == path && (!told(score::Score::readFile(path, bytes)) || !told(smf::checkMidiFile(bytes))))
        return false;
    // The file is read into a separate work that the score adopts only at the end, so a cancel or
    // a refusal leaves the current score untouched.
    const std::unique_ptr<score::Score::MidiWork> work = m_score.freshMidiWork();
    ui::JobProgressWindow progress(&m_window, QStringLiteral("Por favor espere..."),
                                   QStringLiteral("% Archivo  convertido en imagen"), 100);
    progress.setObjectName(QStringLiteral("midiReadProgress"));
    // The programs the file chooses go to the devices once it is the work.
    std::vector<std::pair<int, int>> programs;
    std::atomic<bool> beeped{false};
    const bool finished =
        ui::runJob({&progress, [&progress](int percent) { progress.setValue(percent); }, 0}, [&](ui::JobLink& link) {
            smf::MidiReadHooks hooks;
            // Past the soft limit the user is asked once for the whole file.
            std::optional<bool> pastLimit;
            hooks.widthWithoutAsking = canvas::canvassize::SoftLimit;
            hooks.allowWidth = [&pastLimit, &link](int width) {
                if (width <= canvas::canvassize::SoftLimit)
                    return true;
                if (!pastLimit)
                    pastLimit = link.askWindowThread<bool>([] {
                        return core::showMessage(QStringLiteral("Lumisona"), canvas::canvassize::limitQuestion(),
                                                 core::MsgButtons::OkCancel, 0,
                                                 core::MsgIcon::Warning) == core::MsgAnswer::Ok;
                    });
                return *pastLimit;
            };
            // Program changes are only collected here; they are set on the channels after the work
            // is adopted, in the file's order.
            hooks.programChange = [&programs](int channel, int program) { programs.emplace_back(channel, program); };
            hooks.beep = [&beeped] { beeped.store(true, std::memory_order_relaxed); };
            // Messages are shown on the window thread, because the hooks run on the job's thread.
            hooks.message = [&link](const QString& title, const QString& text) {
                link.onWindowThread(
                    [&] { core::showMessage(title, text, core::MsgButtons::Ok, 0, core::MsgIcon::Error); });
            };
            hooks.progress = [&link](int percent) {
                link.progress(percent);
                return !link.cancelled();
            };
            score::Score::readMidiInto(*work, bytes, hooks);
        });
    if (beeped)
        QApplication::beep();
    // Cancelled: the work stays as it was.
    if (!finished || work->read.cancelled)
        return false;
    addRecent(path);
    m_window.prepareForNewScore();
    // The window is prepared before the work is adopted, and scoreRead follows once the programs
    // have been set and sent.
    m_score.adoptMidiWork(*work, path);
    // Each collected change sets the channel's instrument and sends a Program Change on its
    // device, so when a channel is changed twice the later program is the one that stays.
    for (const auto& [channel, program] : programs) {
        m_channels.setInstrument(channel, program);
        m_channels.sendOnChannelDevice(channel, midi::status(midi::ProgramChange, channel), std::uint8_t(program), 0);
    }
    m_window.scoreRead();
    m_score.setWorkFile(path);
    const smf::MidiFileTexts& texts = work->read.texts;
    // The texts are always added to the info window, but it opens only when at least one of the
    // four kinds of text is present.
    m_midiInfo.add(texts);
    if (!texts.copyright.isEmpty() || !texts.trackNames.isEmpty() || !texts.instruments.isEmpty() ||
        !texts.notes.isEmpty())
        m_midiInfo.show();
    return true;
}

void FileCommands::newScore()
{
    // Cancel to the first question keeps the score as it is: its time division (and with it
    // its speed), its names, and the canvas a base template would replace.
    if (!m_window.clearAll(true, false))
        return;
    m_score.forgetPictureFileName();
    // The time division is reset before the template question, so a Cancel there keeps the cleared
    // canvas with the default division but leaves the names as they were.
    m_window.transport().setTimeDivision(core::ScoreTiming::DefaultTimeDivision);
    const core::MsgAnswer answer =
        core::showMessage(QStringLiteral(" "), QStringLiteral("Quiere utilizar una plantilla?"),
                          core::MsgButtons::YesNoCancel, 0, core::MsgIcon::Question);
    if (answer == core::MsgAnswer::Cancel)
        return;
    // Only a Yes or a No gets this far: the caption, both file names and the work file are
    // forgotten. A Yes then opens the templates as a base.
    m_score.resetCaption();
    m_score.forgetMidiFileName();
    m_score.forgetPictureFileName();
    m_score.setWorkFile({});
    if (answer == core::MsgAnswer::Yes)
        showTemplates(true);
}

void FileCommands::showTemplates(bool base)
{
    // The installed template folder is found under the program directory and is passed both to
    // templatesPath and, with "Plantillas" appended, to the browser.
    const QString installed = pictures::templates::installedFolder(midi::instruments::programDirectory());
    m_templates.showAt(m_preferences.templatesPath(installed), installed + QStringLiteral("Plantillas"), base);
}

namespace {

// The picture, ready to be drawn on the canvas, read on a thread of its own (a long score is
// a large picture); a null one after telling why it could not be read, or when the user
// cancelled.
QImage loadPictureTold(QWidget* parent, const QString& path)
{
    ui::JobProgressWindow progress(parent, QStringLiteral("Por favor espere..."), QStringLiteral("Abriendo imagen..."),
                                   0);
    progress.setObjectName(QStringLiteral("pictureReadProgress"));
    QImage picture;
    core::Result loaded;
    // The conversion to RGB32 also runs on the job's thread, so the window thread gets the picture
    // ready to draw.
    const bool finished = ui::runJob({&progress, {}, 500}, [&](ui::JobLink&) {
        loaded = pictures::loadPicture(path, picture);
        if (loaded)
            picture = picture.convertToFormat(QImage::Format_RGB32);
    });
    // A failed load is shown and gives a null picture. A load that succeeded but whose job did not
    // finish also gives a null picture, without any message.
    if (!loaded) {
        core::showMessage(loaded.problem().title, loaded.problem().text, core::MsgButtons::Ok, 0, core::MsgIcon::Error);
        return {};
    }
    return finished ? picture : QImage();
}

} // namespace

bool FileCommands::useTemplate(const QString& path, bool base)
{
    const QImage picture = loadPictureTold(&m_window, path);
    if (picture.isNull())
        return false;
    // As a base the template replaces the canvas, after the question about unsaved changes and
    // with playback stopped. Otherwise it is only offered as a stamp, which leaves the work and
    // its names as they are.
    if (base) {
        if (!mayReplaceWork())
            return false;
        m_player.stop();
        if (!told(m_score.placePicture(picture, false)))
            return false;
    } else {
        m_window.stampCommands().offerTemplate(picture);
    }
    // The browser closes only when the template was used. Any failure or refusal leaves it open.
    m_templates.close();
    return true;
}

// Only a picture that became the work names it in the caption and enters the recent files;
// one taken as a stamp, or left with Cancel, changes neither.
void FileCommands::becameTheWork(const QString& path)
{
    addRecent(path);
    m_score.showPictureInCaption(path);
    m_score.setPictureFileName(path);
    m_score.setWorkFile(path);
}

void FileCommands::addRecent(const QString& path)
{
    // The whole array is copied, changed by addRecentFile and then written back through set.
    std::array<QString, 4> recent = m_preferences.values().recentFiles;
    pictures::addRecentFile(recent, path);
    m_preferences.set(&core::SettingsValues::recentFiles, recent);
}

void FileCommands::openRecentFile(const QString& path)
{
    // An empty path does nothing; hidden items hold empty data.
    if (path.isEmpty())
        return;
    // Moved or deleted since: said, and the item stays (the file may be on a drive that is
    // not there now).
    if (!QFileInfo(path).isFile()) {
        core::showMessage(QStringLiteral("Lumisona"),
                          QStringLiteral("No se encuentra el archivo %1.\nQuizás fue movido o borrado.")
                              .arg(QDir::toNativeSeparators(path)),
                          core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
        return;
    }
    // Here the MIDI test is opensAsMidi, and any other existing file is opened as a picture in the
    // Recent way.
    if (pictures::opensAsMidi(path)) {
        openMidiFile(path);
        return;
    }
    openPictureFile(path, PictureOpen::Recent);
}

void FileCommands::openPicture(PictureOpen how)
{
    const QString path =
        QFileDialog::getOpenFileName(&m_window, QStringLiteral("Open Bitmap"), m_preferences.values().pictureFolder,
                                     QStringLiteral("All (*.bmp *.png *.ico *.emf *.wmf);;") + PictureFilter);
    if (!path.isEmpty())
        openPictureFile(path, how);
}

bool FileCommands::openPictureFile(const QString& path, PictureOpen how)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    MainWindow& main = m_window;
    QImage picture = loadPictureTold(&m_window, path);
    if (picture.isNull())
        return false;
    playback::TransportPanel& transport = main.transport();

    // Insert always stamps. An Open shorter than Height stamps with growing. An Open taller than
    // Height asks: Yes stamps with growing and No scales. An Open exactly Height tall, and every
    // Recent open, replaces the canvas.
    enum class Action { Stamp, StampGrowing, Scale, Replace } action = Action::Replace;
    if (how == PictureOpen::Insert) {
        action = Action::Stamp;
    } else if (how == PictureOpen::Open && picture.height() < canvas::ScoreCanvas::Height) {
        action = Action::StampGrowing;
    } else if (how == PictureOpen::Open && picture.height() > canvas::ScoreCanvas::Height) {
        const core::MsgAnswer answer = core::showMessage(
            QStringLiteral("I have a little Problem..."),
            QStringLiteral("La imagen es mas de 128 pixeles de alto. Apriete \"Si\" para cargar la imagen en el "
                           "portapapeles. Apriete \"No\" para escalar la imagen a 128 Pixel de altura."),
            core::MsgButtons::YesNoCancel, 0, core::MsgIcon::Question);
        if (answer == core::MsgAnswer::Cancel)
            return false;
        action = answer == core::MsgAnswer::Yes ? Action::StampGrowing : Action::Scale;
    }
    // Only scaling and replacing change the work, so only they ask about unsaved changes. The
    // picture is read again if it is the work file, because a Save just made from the question may
    // have rewritten it.
    if (action == Action::Scale || action == Action::Replace) {
        if (!mayReplaceWork())
            return false;
        // "Guardar" may just have written this very picture: what opens is what is in it now.
        if (m_score.workFile() == path && (picture = loadPictureTold(&m_window, path)).isNull())
            return false;
    }
    // The pointer moves back when the picture would run past the canvas. With the pointer at 900,
    // a width of 200 and a canvas 1000 wide, the pointer goes to 700; a pointer of 150 goes to 0.
    if (transport.pointer() + picture.width() > m_score.canvas().width())
        transport.setPointer(std::max(0, transport.pointer() - picture.width()));
    m_player.stop();
    switch (action) {
    case Action::Stamp:
    case Action::StampGrowing:
        main.stampCommands().offerStamp(picture, action == Action::StampGrowing);
        return true;
    case Action::Scale:
        if (!told(m_score.placePicture(picture, true)))
            return false;
        becameTheWork(path);
        return true;
    case Action::Replace: {
        if (!told(m_score.placePicture(picture, false)))
            return false;
        becameTheWork(path);
        // A picture without the settings row leaves the settings as they are.
        if (picture.height() > canvas::ScoreCanvas::SettingsRow) {
            // The settings row is applied and its channels sent only when the picture is tall
            // enough to hold that row.
            const pictures::SettingsRowRead row = m_score.applySettingsRow(picture.width());
            sendLoadedChannels(row);
        }
        // After a replace the pointer goes back to column 1.
        transport.setPointer(1);
        break;
    }
    }
    return true;
}

// A settings row was applied to the score: the channels' views follow, and the programs
// it gave and every pan go to the devices.
void FileCommands::sendLoadedChannels(const pictures::SettingsRowRead& row)
{
    // Only channels whose program the row gave are set on the devices, while every pan is sent.
    for (int c = 0; c < midi::ChannelSetup::Channels; ++c)
        if (row.program[std::size_t(c)])
            m_channels.changeInstrument(c, m_score.channels()[std::size_t(c)].instrument);
    m_channels.sendPans();
}

void FileCommands::savePicture(bool askName)
{
    // An empty canvas is not saved at all, not even after asking for a name.
    if (m_score.lastUsedColumn() == 0)
        return; // an empty canvas is not saved
    QString path = m_score.pictureFileName();
    if (askName || path.isEmpty()) {
        QString filter;
        // The dialog starts at the current picture name or, when there is none, at the picture
        // folder. A name typed without a suffix takes the chosen filter's extension: "logo" with
        // "Icons (*.ico)" becomes "logo.ico".
        path = QFileDialog::getSaveFileName(&m_window, QStringLiteral("Guardar Como Bitmap"),
                                            path.isEmpty() ? m_preferences.values().pictureFolder : path, PictureFilter,
                                            &filter);
        if (path.isEmpty())
            return;
        if (QFileInfo(path).suffix().isEmpty()) {
            path += filter.startsWith(QLatin1String("PNG"))         ? QStringLiteral(".png")
                    : filter.startsWith(QLatin1String("Icons"))     ? QStringLiteral(".ico")
                    : filter.startsWith(QLatin1String("Enhanced"))  ? QStringLiteral(".emf")
                    : filter.startsWith(QLatin1String("Metafiles")) ? QStringLiteral(".wmf")
                                                                    : QStringLiteral(".bmp");
            if (!mayReplaceWithExtension(path))
                return;
        }
    }
    savePictureTo(path);
}

bool FileCommands::savePictureTo(const QString& path)
{
    if (m_score.lastUsedColumn() == 0)
        return false;
    // The path enters the recent files before the write is tried.
    addRecent(path);
    // The settings row is written into the canvas before the snapshot is taken, so the saved
    // picture carries the current settings.
    m_score.writeSettingsRow();
    const score::Score::Snapshot snapshot = m_score.snapshot();
    // A save is not cancelled half way: the window only shows it is busy.
    ui::JobProgressWindow progress(&m_window, QStringLiteral("Por favor espere..."),
                                   QStringLiteral("Grabando imagen..."), 0, false);
    progress.setObjectName(QStringLiteral("pictureSaveProgress"));
    core::Result saved;
    ui::runJob({&progress, {}, 500}, [&](ui::JobLink&) { saved = pictures::savePictureFile(path, snapshot.canvas); });
    if (!told(saved))
        return false;
    // On success the score records the snapshot as saved and the picture becomes the work file,
    // which save() then writes as a picture.
    m_score.pictureSaved(path, snapshot);
    m_score.setWorkFile(path);
    return true;
}

} // namespace lumisona::app
