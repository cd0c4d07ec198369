/*
 * Builds and wires the windowed program around one score. The constructor makes the MIDI port
 * bank, the channel setup, the paint session, the player and the recorder on the given MIDI
 * system. createWindows then makes every window and dialog, the file commands and the file menu,
 * and connects signals so that the player, magnifier, recorder and event list follow the score and
 * the channels. Preferences flow both ways. loadSettings reads them into the windows and ports,
 * applyPreferences pushes each changed value onward, and saveSettings gathers the windows' state
 * back and writes it when the main window closes. createWindows must run before
 * initialiseMainWindow, which uses the main window it makes.
 */
#include "app/LumisonaApp.h"

#include "app/PalettePlacement.h"

#include "app/FileQuestions.h"
#include "app/MidiFileCommands.h"
#include "app/PictureFileCommands.h"
#include "app/RecentFilesMenu.h"
#include "app/WavExportCommand.h"
#include "app/WorkCommands.h"
#include "ui/MenuItems.h"

#include "app/view/MainWindow.h"
#include "app/view/PreferencesDialog.h"
#include "canvas/CanvasSize.h"
#include "canvas/ColourSelection.h"
#include "core/Messages.h"
#include "core/MidiVocabulary.h"
#include "draw/PaintSession.h"
#include "draw/view/CanvasPainting.h"
#include "draw/view/ColourChangeDialog.h"
#include "draw/view/MagnifierWindow.h"
#include "draw/view/StampCommands.h"
#include "draw/view/ToolsPalette.h"
#include "events/MidiRecorder.h"
#include "events/SpecialEventList.h"
#include "events/view/EventListWindow.h"
#include "events/view/InsertEventDialog.h"
#include "midi/ChannelSetup.h"
#include "midi/InstrumentNames.h"
#include "midi/MidiPortBank.h"
#include "midi/system/DeviceListing.h"
#include "midi/system/MidiSystem.h"
#include "midi/view/InstrumentsDialog.h"
#include "midi/view/MidiDevicesDialog.h"
#include "pictures/PictureFiles.h"
#include "pictures/RecentFiles.h"
#include "pictures/TemplateFolder.h"
#include "pictures/view/PrintCommands.h"
#include "pictures/view/TemplateBrowser.h"
#include "playback/ColumnRenderer.h"
#include "playback/Player.h"
#include "playback/WavExport.h"
#include "playback/view/TransportPanel.h"
#include "smf/MidiFileReader.h"
#include "smf/MidiFileWriter.h"
#include "smf/view/MidiInfoWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace lumisona::app {

// Delegating first, the other constructor binds m_midi to *midi and builds everything on it;
// ownership is taken only afterwards, and moving the unique_ptr leaves the object where m_midi
// points.
LumisonaApp::LumisonaApp(std::unique_ptr<midi::MidiSystem> midi, QString settingsPath)
    : LumisonaApp(*midi, std::move(settingsPath))
{
    // Declared first, the system is destroyed after everything that uses it.
    m_ownedMidi = std::move(midi);
}

// C++ builds members in declaration order, not in this list's order, so each member here must be
// declared after those it is built from: the port bank on the MIDI system, the channels on the
// ports and the score's channels, then the paint session, player and recorder on those.
LumisonaApp::LumisonaApp(midi::MidiSystem& midi, QString settingsPath)
    : m_midi(midi), m_settingsPath(std::move(settingsPath)), m_ports(std::make_unique<midi::MidiPortBank>(m_midi)),
      m_channels(std::make_unique<midi::ChannelSetup>(*m_ports, m_score.channels())),
      m_paint(std::make_unique<draw::PaintSession>(m_score.canvas(), *m_channels, *m_ports)),
      m_player(std::make_unique<playback::Player>(m_score.canvas(), *m_ports, *m_channels, m_score.events(),
                                                  m_score.timing())),
      m_recorder(std::make_unique<events::MidiRecorder>(m_score.canvas(), *m_ports, m_score.events()))
{
    // The canvas is read with the score's own colour rules wherever it sounds.
    m_paint->readColoursWith(&m_score.colourRules());
    m_player->readColoursWith(&m_score.colourRules());
    // What the inputs receive goes to the recorder, on their own threads.
    for (int d = 0; d < midi::MidiPortBank::Count; ++d)
        m_ports->port(d).setInputCallback(
            [recorder = m_recorder.get(), d](midi::MidiPort&, midi::MidiInputNotification kind, std::int32_t time,
                                             std::int32_t m, midi::MidiInputBytes bytes) {
                // The captured index d tells the recorder which input spoke; short data passes
                // time and message as unsigned values, long data passes its bytes, and any other
                // notification kind is ignored.
                if (kind == midi::MidiInputNotification::Data)
                    recorder->receive(d, std::uint32_t(time), std::uint32_t(m));
                else if (kind == midi::MidiInputNotification::LongData)
                    recorder->receiveLong(d, bytes);
                else if (kind == midi::MidiInputNotification::Closed)
                    recorder->inputClosed(d);
            });
    // Problems the MIDI system meets on its own threads are shown here, on this one.
    m_midi.setProblemHandler([this](const QString& title, const QString& text) {
        // Queued on this object, the message box runs later on the thread this object lives in,
        // not on the system's calling thread; title and text are captured by value since the call
        // outlives the handler's arguments.
        QMetaObject::invokeMethod(
            this, [title, text] { core::showMessage(title, text); }, Qt::QueuedConnection);
    });
}

LumisonaApp::~LumisonaApp()
{
    // Cleared first, so the MIDI system's threads queue no more messages to an object that is
    // going away.
    m_midi.setProblemHandler({});
    // No input may reach the recorder once it is gone.
    for (int d = 0; d < midi::MidiPortBank::Count; ++d)
        m_ports->port(d).closeInput();
}

void LumisonaApp::createWindows()
{
    // The order below matters: the file commands exist before the menu is filled, connections are
    // made before the settings load, saved devices are opened only after loadSettings has selected
    // them and remembered their ids, and the channels are initialised on those devices before the
    // recorder copies them.
    m_mainWindow = std::make_unique<MainWindow>(m_score, *m_ports, *m_channels, *m_paint, *m_player);
    // Without a parent, so that disabling the main window while it shows leaves it usable.
    m_preferencesDialog = std::make_unique<PreferencesDialog>(m_preferences);
    m_midiDevices = std::make_unique<midi::MidiDevicesDialog>(*m_ports, m_mainWindow.get());
    m_instruments = std::make_unique<midi::InstrumentsDialog>(*m_channels, m_mainWindow.get());
    m_toolsPalette = std::make_unique<draw::ToolsPalette>(*m_paint, m_mainWindow.get());
    m_colourChange = std::make_unique<draw::ColourChangeDialog>(m_score.canvas(), *m_ports, m_mainWindow.get());
    m_colourChange->readColoursWith(&m_score.colourRules());
    m_magnifier = std::make_unique<draw::MagnifierWindow>(m_score.canvas(), *m_paint, m_mainWindow.get());
    m_midiInfo = std::make_unique<smf::MidiInfoWindow>(m_mainWindow.get());
    m_templateBrowser = std::make_unique<pictures::TemplateBrowser>(m_mainWindow.get());
    m_mainWindow->transport().setRecorder(m_recorder.get(), m_ports.get());
    m_mainWindow->transport().bindPreferences(m_preferences);
    m_insertEvent = std::make_unique<events::InsertEventDialog>(m_score.events(), m_mainWindow.get());
    m_eventList = std::make_unique<events::EventListWindow>(m_score.events(), m_mainWindow.get());
    // Made with new and the main window as QObject parent, so the main window deletes it.
    m_print = new pictures::PrintCommands(m_score.canvas(), m_mainWindow.get());
    createFileCommands();
    fillFileMenu();
    connectWindows();
    loadSettings();
    m_midiDevices->openSavedDevices();
    m_channels->initialise();
    followChannelDevices();
    // From here on, what changes a channel is the user's (or a file's, inside its own step).
    connect(m_channels.get(), &midi::ChannelSetup::channelChanged, &m_score,
            [this] { m_score.musicEdited(score::Score::MusicEdit::Channels); });
    // The inputs opened just now start when echo is on.
    m_mainWindow->transport().setEcho(m_preferences.values().midiEcho);
}

// Each file command is given what its job uses; the MIDI and picture commands ask the
// work's question before they replace it.
void LumisonaApp::createFileCommands()
{
    MainWindow& main = *m_mainWindow;
    m_recentFiles = std::make_unique<RecentFilesMenu>(m_preferences);
    // The lambda reads m_work only when called, so it may be handed over before m_work is made at
    // the end of this method; it must not be called before then.
    const auto mayReplaceWork = [this] { return m_work->mayReplaceWork(); };
    m_midiFiles = std::make_unique<MidiFileCommands>(m_score, m_preferences, main, *m_channels, *m_midiInfo,
                                                     *m_recentFiles, mayReplaceWork);
    m_pictureFiles = std::make_unique<PictureFileCommands>(m_score, m_preferences, main, *m_channels, *m_player,
                                                           *m_templateBrowser, *m_recentFiles, mayReplaceWork);
    m_wavExport = std::make_unique<WavExportCommand>(m_score, m_preferences, main, *m_channels, *m_player, m_midi);
    // Made last, since it works through the MIDI and picture commands made above.
    m_work = std::make_unique<WorkCommands>(m_score, m_preferences, main, *m_midiFiles, *m_pictureFiles);
}

// The file menu ("Archivo"), and "Guardar Bitmap" (Ctrl+G) in the window.
void LumisonaApp::fillFileMenu()
{
    QMenu* file = m_mainWindow->fileMenu();
    MidiFileCommands* midiFiles = m_midiFiles.get();
    PictureFileCommands* pictureFiles = m_pictureFiles.get();
    WorkCommands* work = m_work.get();
    QAction* saveMidiItem =
        ui::addMenuItem(file, "saveMidiAction", QStringLiteral("Guardar MIDI"), QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction* saveMidiAsItem = ui::addMenuItem(file, "saveMidiAsAction", QStringLiteral("Guardar Como MIDI"),
                                              QKeySequence(Qt::SHIFT | Qt::Key_F2));
    QAction* midiClipboardItem =
        ui::addMenuItem(file, "midiClipboardAction", QStringLiteral("Exportar MIDI al Portapapeles"));
    connect(saveMidiItem, &QAction::triggered, midiFiles, [midiFiles] { midiFiles->saveMidi(false); });
    connect(saveMidiAsItem, &QAction::triggered, midiFiles, [midiFiles] { midiFiles->saveMidi(true); });
    connect(midiClipboardItem, &QAction::triggered, midiFiles, &MidiFileCommands::copyMidiToClipboard);
    QAction* openMidiItem = ui::addMenuItem(file, "openMidiAction", QStringLiteral("Abrir Archivo MIDI"),
                                            QKeySequence(Qt::SHIFT | Qt::Key_F3));
    connect(openMidiItem, &QAction::triggered, midiFiles, &MidiFileCommands::openMidi);
    // insertAction on an action already in the menu moves it; with the inserts below, the items
    // added here end as: Abrir..., Guardar, separator, Abrir Archivo Bitmap, Guardar Como Bitmap,
    // Abrir Archivo MIDI, Guardar MIDI, Guardar Como MIDI, the clipboard item, separator, Nuevo,
    // separator, Exportar WAV..., separator, the two print items, separator, the recent files,
    // separator, Salir.
    file->insertAction(saveMidiItem, openMidiItem);
    file->addSeparator();
    QAction* newScoreItem =
        ui::addMenuItem(file, "newScoreAction", QStringLiteral("Nuevo"), QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newScoreItem, &QAction::triggered, pictureFiles, &PictureFileCommands::newScore);
    // The shortcuts every desktop program has, ahead of the rest.
    QAction* openAnyItem =
        ui::addMenuItem(file, "openAnyAction", QStringLiteral("Abrir..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* saveItem =
        ui::addMenuItem(file, "saveAction", QStringLiteral("Guardar"), QKeySequence(Qt::CTRL | Qt::Key_S));
    file->insertAction(openMidiItem, openAnyItem);
    file->insertAction(openMidiItem, saveItem);
    file->insertSeparator(openMidiItem);
    connect(openAnyItem, &QAction::triggered, work, &WorkCommands::openAny);
    connect(saveItem, &QAction::triggered, work, &WorkCommands::save);
    QAction* openPictureItem =
        ui::addMenuItem(file, "openPictureAction", QStringLiteral("Abrir Archivo Bitmap"), QKeySequence(Qt::Key_F3));
    QAction* savePictureAsItem =
        ui::addMenuItem(file, "savePictureAsAction", QStringLiteral("Guardar Como Bitmap"), QKeySequence(Qt::Key_F2));
    // "Guardar Bitmap" is not in the menu; its shortcut works in the window.
    auto* savePictureItem = new QAction(QStringLiteral("Guardar Bitmap"), m_mainWindow.get());
    savePictureItem->setObjectName(QStringLiteral("savePictureAction"));
    savePictureItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    // Added to the main window, the action's shortcut fires while that window is active though no
    // menu lists it.
    m_mainWindow->addAction(savePictureItem);
    connect(openPictureItem, &QAction::triggered, pictureFiles,
            [pictureFiles] { pictureFiles->openPicture(PictureFileCommands::PictureOpen::Open); });
    connect(savePictureAsItem, &QAction::triggered, pictureFiles, [pictureFiles] { pictureFiles->savePicture(true); });
    connect(savePictureItem, &QAction::triggered, pictureFiles, [pictureFiles] { pictureFiles->savePicture(false); });
    file->insertAction(openMidiItem, openPictureItem);
    file->insertAction(openMidiItem, savePictureAsItem);
    file->addSeparator();
    QAction* exportWavItem = ui::addMenuItem(file, "exportWavAction", QStringLiteral("Exportar WAV..."));
    connect(exportWavItem, &QAction::triggered, m_wavExport.get(), &WavExportCommand::exportWav);
    file->addSeparator();
    QAction* printItem =
        ui::addMenuItem(file, "printAction", QStringLiteral("Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction* printPreviewItem = ui::addMenuItem(file, "printPreviewAction", QStringLiteral("Vista previa de impresión"),
                                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    connect(printItem, &QAction::triggered, m_print, &pictures::PrintCommands::print);
    connect(printPreviewItem, &QAction::triggered, m_print, &pictures::PrintCommands::preview);
    file->addSeparator();
    m_recentFiles->addItemsTo(file);
    file->addSeparator();
    QAction* exitItem =
        ui::addMenuItem(file, "exitAction", QStringLiteral("Salir"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Closing emits MainWindow::closed, which connectWindows ties to saveSettingsAtExit.
    connect(exitItem, &QAction::triggered, m_mainWindow.get(), &QWidget::close);
}

void LumisonaApp::connectWindows()
{
    MainWindow* main = m_mainWindow.get();
    connect(main, &MainWindow::closed, this, &LumisonaApp::saveSettingsAtExit);
    connect(main, &MainWindow::instrumentsRequested, m_instruments.get(), &QWidget::show);
    connect(main, &MainWindow::preferencesRequested, m_preferencesDialog.get(), &QWidget::show);
    connect(m_instruments.get(), &midi::InstrumentsDialog::devicesRequested, m_midiDevices.get(), &QWidget::show);
    connect(main, &MainWindow::toolsRequested, this, &LumisonaApp::showToolsPalette);
    connect(m_print, &pictures::PrintCommands::printingChanged, main, &MainWindow::setPrinting);
    connect(main, &MainWindow::informationRequested, this, [this] {
        // Shown like the about window: the main window waits until it is closed.
        m_midiInfo->setWindowModality(Qt::ApplicationModal);
        m_midiInfo->show();
        // Single-shot: the connection drops itself after the first finished, so each request adds
        // one and the window goes back to non-modal each time it closes.
        connect(
            m_midiInfo.get(), &QDialog::finished, this, [this] { m_midiInfo->setWindowModality(Qt::NonModal); },
            Qt::SingleShotConnection);
    });
    // The automatic stop follows every edit: painting, clearing, undo, cuts, size edits, files.
    connect(&m_score, &score::Score::replaced, m_player.get(), &playback::Player::computeLastUsedColumn);
    connect(&m_score, &score::Score::changed, m_player.get(), &playback::Player::computeLastUsedColumn);
    connect(&m_score, &score::Score::eventsChanged, m_player.get(), &playback::Player::computeLastUsedColumn);
    connect(&m_score, &score::Score::channelsLoaded, m_channels.get(), &midi::ChannelSetup::announceValues);
    connect(&m_preferences, &core::Preferences::changed, this, &LumisonaApp::applyPreferences);
    // shownChanged(false) enables the main window again when the dialog hides.
    connect(m_preferencesDialog.get(), &PreferencesDialog::shownChanged, main,
            [main](bool shown) { main->setEnabled(!shown); });
    // The tempo and the channels' instruments the user chooses are undo steps too.
    connect(&main->transport(), &playback::TransportPanel::tempoChosen, &m_score,
            [this] { m_score.musicEdited(score::Score::MusicEdit::Tempo); });
    connectFiles();
    connectPainting();
    connectEvents();
    connectMidi();
}

// Pictures inserted, dropped and chosen as templates go to the file commands.
void LumisonaApp::connectFiles()
{
    MainWindow* main = m_mainWindow.get();
    PictureFileCommands* pictureFiles = m_pictureFiles.get();
    connect(main, &MainWindow::pictureInsertRequested, pictureFiles,
            [pictureFiles] { pictureFiles->openPicture(PictureFileCommands::PictureOpen::Insert); });
    // A dropped file and a chosen recent file take the same path through
    // WorkCommands::openRecentFile.
    connect(main, &MainWindow::fileDropped, m_work.get(), &WorkCommands::openRecentFile);
    connect(m_recentFiles.get(), &RecentFilesMenu::chosen, m_work.get(), &WorkCommands::openRecentFile);
    connect(main, &MainWindow::templateRequested, pictureFiles, &PictureFileCommands::showTemplates);
    connect(m_templateBrowser.get(), &pictures::TemplateBrowser::templateChosen, pictureFiles,
            &PictureFileCommands::useTemplate);
}

// The tools palette, the magnifier, the stamp and the colour change.
void LumisonaApp::connectPainting()
{
    MainWindow* main = m_mainWindow.get();
    // The magnifier shows the canvas as it is: every edit, and the shape being dragged.
    connect(&m_score, &score::Score::replaced, m_magnifier.get(), &draw::MagnifierWindow::refresh);
    connect(&m_score, &score::Score::changed, m_magnifier.get(), &draw::MagnifierWindow::refresh);
    connect(m_paint.get(), &draw::PaintSession::overlayChanged, m_magnifier.get(), &draw::MagnifierWindow::refresh);
    connect(main, &MainWindow::keyTyped, m_toolsPalette.get(), &draw::ToolsPalette::widthKey);
    connect(m_toolsPalette.get(), &draw::ToolsPalette::colourChangeRequested, this, &LumisonaApp::showColourChange);
    draw::StampCommands* stamp = &main->stampCommands();
    connect(m_toolsPalette.get(), &draw::ToolsPalette::copyRequested, stamp, &draw::StampCommands::copyArea);
    connect(m_toolsPalette.get(), &draw::ToolsPalette::cutRequested, stamp, &draw::StampCommands::cutArea);
    // Paste from the palette always passes true to pasteArea.
    connect(m_toolsPalette.get(), &draw::ToolsPalette::pasteRequested, stamp, [stamp] { stamp->pasteArea(true); });
    connect(m_toolsPalette.get(), &draw::ToolsPalette::mirrorRequested, stamp, &draw::StampCommands::mirrorArea);
    connect(m_toolsPalette.get(), &draw::ToolsPalette::statisticsRequested, stamp, &draw::StampCommands::countNotes);
    connect(m_paint.get(), &draw::PaintSession::magnifierAimed, m_magnifier.get(), &draw::MagnifierWindow::aim);
    connect(m_paint.get(), &draw::PaintSession::canvasChanged, m_magnifier.get(), &draw::MagnifierWindow::refresh);
    connect(m_magnifier.get(), &draw::MagnifierWindow::frameChanged, main, &MainWindow::showZoomFrame);
    connect(m_magnifier.get(), &draw::MagnifierWindow::toolsRequested, this, &LumisonaApp::showToolsPalette);
    connect(m_toolsPalette.get(), &draw::ToolsPalette::pasteOverChanged, stamp, &draw::StampCommands::showTransparency);
    connect(m_toolsPalette.get(), &draw::ToolsPalette::magnifierSwitchedOff, m_magnifier.get(),
            &draw::MagnifierWindow::switchOff);
    connect(m_colourChange.get(), &draw::ColourChangeDialog::coloursChanged, main, &MainWindow::canvasEdited);
    // The change applies to the selection as it is when the button is pressed.
    m_colourChange->setSelectedArea([main] { return main->stampCommands().selectedArea(); });
    connect(&main->stampCommands(), &draw::StampCommands::selectionShownChanged, m_colourChange.get(),
            &draw::ColourChangeDialog::showScope);
    // The canvas view carries the percussion state of channels 10 and 16 (see
    // applyPaintingPreferences), so a percussion change reapplies the painting preferences.
    connect(m_channels.get(), &midi::ChannelSetup::percussionChanged, this, &LumisonaApp::applyPaintingPreferences);
}

// Special events by hand, the event list, and what recording stores.
void LumisonaApp::connectEvents()
{
    MainWindow* main = m_mainWindow.get();
    // At the column play is at, on the channel slider's channel. At the column being heard,
    // as the pointer shows it (while playing, the player feeds columns well ahead of it).
    m_insertEvent->setPlace([this] { return m_mainWindow->playColumn(); },
                            [main] { return main->colourSelection().channelPosition; });
    m_eventList->setPointer([main] { return main->playColumn(); });
    connect(main, &MainWindow::insertEventRequested, m_insertEvent.get(), &QWidget::show);
    connect(main, &MainWindow::eventListRequested, m_eventList.get(), &QWidget::show);
    // An inserted event is both an events edit and a music edit of kind Events.
    connect(m_insertEvent.get(), &events::InsertEventDialog::inserted, &m_score, [this] {
        m_score.eventsEdited();
        m_score.musicEdited(score::Score::MusicEdit::Events);
    });
    connect(m_eventList.get(), &events::EventListWindow::listChanged, main, &MainWindow::showMarkers);
    // Edits made in the list call edited() rather than eventsEdited(), then record the same kind
    // of music edit.
    connect(m_eventList.get(), &events::EventListWindow::eventsEdited, &m_score, [this] {
        m_score.edited();
        m_score.musicEdited(score::Score::MusicEdit::Events);
    });
    connect(&m_score, &score::Score::eventsChanged, m_eventList.get(), &events::EventListWindow::followList);
    connect(m_recorder.get(), &events::MidiRecorder::eventsStored, &m_score, &score::Score::eventsEdited);
}

// Recording and echo follow the channel slider, the preferences and the channels' devices;
// the tempo goes again to outputs and inputs that change.
void LumisonaApp::connectMidi()
{
    MainWindow* main = m_mainWindow.get();
    events::MidiRecorder* recorder = m_recorder.get();
    connect(m_player.get(), &playback::Player::playingChanged, m_midiDevices.get(),
            &midi::MidiDevicesDialog::setPlaying);
    // The recorder takes the channel and saturation of the current note colour each time it
    // changes.
    connect(main, &MainWindow::noteColourChanged, recorder, [main, recorder] {
        recorder->setChannel(main->colourSelection().currentChannel);
        recorder->setSaturation(main->colourSelection().saturationPosition);
    });
    // A channel change and a device change both recopy every channel's device to the recorder.
    connect(m_channels.get(), &midi::ChannelSetup::channelChanged, this, &LumisonaApp::followChannelDevices);
    connect(m_channels.get(), &midi::ChannelSetup::devicesChanged, this, &LumisonaApp::followChannelDevices);
    connect(recorder, &events::MidiRecorder::refused, this, [](const QString& text) {
        core::showMessage(QStringLiteral("Lumisona"), text, core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
    });
    connect(m_midiDevices.get(), &midi::MidiDevicesDialog::inputsChanged, this, [this] {
        // A newly opened input starts too while echo is on.
        if (m_recorder->echo() && !m_recorder->recording())
            m_ports->startSelectedInputs();
    });
    // The tempo is applied again when the channel setup asks for it and whenever the outputs or
    // inputs in use change.
    connect(m_channels.get(), &midi::ChannelSetup::tempoResendRequested, &main->transport(),
            &playback::TransportPanel::applyTempo);
    connect(m_midiDevices.get(), &midi::MidiDevicesDialog::outputsChanged, &main->transport(),
            &playback::TransportPanel::applyTempo);
    // Changed outputs also run the channel setup's checkOutputDevices.
    connect(m_midiDevices.get(), &midi::MidiDevicesDialog::outputsChanged, m_channels.get(),
            &midi::ChannelSetup::checkOutputDevices);
    connect(m_midiDevices.get(), &midi::MidiDevicesDialog::inputsChanged, &main->transport(),
            &playback::TransportPanel::applyTempo);
    // The ports tell their failures; they are shown here, on the user-interface thread.
    connect(m_ports.get(), &midi::MidiPortBank::failed, this,
            [](const QString& title, const QString& text) { core::showMessage(title, text); });
}

// Runs once at start, after the channels are initialised, and again on each channel or device
// change.
void LumisonaApp::followChannelDevices()
{
    for (int c = 0; c < midi::ChannelSetup::Channels; ++c)
        m_recorder->setChannelDevice(c, m_channels->channel(c).device);
}

// The program follows the preferences: each value that changed goes where it acts.
void LumisonaApp::applyPreferences()
{
    // m_appliedPreferences holds what was last pushed out; when empty (the first call, or after
    // loadSettings resets it) all is true and every value is applied. Otherwise a value goes out
    // only when it differs: if only synthGain changed, setSynthesizerGain runs and the magnifier,
    // channels, SoundFont and recorder are left alone.
    const core::SettingsValues& now = m_preferences.values();
    const core::SettingsValues before = m_appliedPreferences.value_or(core::SettingsValues{});
    const bool all = !m_appliedPreferences;
    // Takes a pointer to a SettingsValues member, so one lambda compares any field of both copies.
    const auto changed = [&](auto core::SettingsValues::*field) { return all || now.*field != before.*field; };
    MainWindow& main = *m_mainWindow;
    if (changed(&core::SettingsValues::positionLabelLifetime))
        main.setPositionLabelTimer(m_preferences.positionLabelMillis(), m_preferences.positionLabelExpires());
    if (changed(&core::SettingsValues::allowSaturationZero))
        main.setSaturationMinimum(m_preferences.saturationMinimum());
    if (changed(&core::SettingsValues::magnifierGrid))
        m_magnifier->setGrid(now.magnifierGrid);
    if (changed(&core::SettingsValues::programInstruments))
        m_channels->setSendInstruments(now.programInstruments);
    // Compared with the player's own value rather than the last applied preferences, so the limit
    // is set whenever the two differ.
    if (m_player->polyphonyLimit() != m_preferences.polyphonyLimit())
        m_player->setPolyphonyLimit(m_preferences.polyphonyLimit());
    if (changed(&core::SettingsValues::synthGain))
        m_midi.setSynthesizerGain(m_preferences.synthesizerGain());
    core::Result soundFontRefused;
    // The SoundFont to fall back to: the one applied before, or empty on a first apply, which the
    // message then words as the automatic sound bank.
    const QString soundFontKept = all ? QString() : before.soundFont;
    if (changed(&core::SettingsValues::soundFont))
        soundFontRefused = m_midi.setSoundFont(now.soundFont);
    if (changed(&core::SettingsValues::useMidiChannelInfo))
        m_recorder->setUseInputChannel(now.useMidiChannelInfo);
    // Recorded before the message below, a just-refused SoundFont name included.
    m_appliedPreferences = now;
    // The painting preferences are reapplied on every call, whatever changed.
    applyPaintingPreferences();
    // Only setSoundFont above assigns soundFontRefused.
    if (!soundFontRefused) {
        // The choice goes back to the SoundFont that still plays.
        m_preferences.set(&core::SettingsValues::soundFont, soundFontKept);
        core::showMessage(soundFontRefused.problem().title,
                          soundFontRefused.problem().text +
                              QStringLiteral("\nSe sigue usando %1.")
                                  .arg(soundFontKept.isEmpty() ? QStringLiteral("el banco de sonidos automático")
                                                               : QDir::toNativeSeparators(soundFontKept)),
                          core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
    }
}

void LumisonaApp::applyPaintingPreferences()
{
    const core::SettingsValues& p = m_preferences.values();
    m_paint->setSoundRules({p.soundWhileDrawing, m_preferences.soundWithMagnifier(), p.soundWhileSelecting,
                            p.soundWhileDrawingInMagnifier});
    // Stored modes outside 0..2 are clamped before the cast: 5 becomes 2 and -1 becomes 0.
    m_paint->setRainbowMode(draw::PaintSession::RainbowMode(std::clamp(p.rainbowMode, 0, 2)));
    m_mainWindow->setPasteAtWindow(m_preferences.pasteAtWindow());
    // The view carries whether channels 10 and 16 are percussion, which is why a percussion change
    // calls this method.
    m_mainWindow->canvasPainting().setView({p.scrollWhenDrawingOutside, p.showNote, p.showColumnPosition,
                                            m_channels->percussion(midi::ChannelSetup::DrumChannel10),
                                            m_channels->percussion(midi::ChannelSetup::DrumChannel16)});
}

// The palette shows 200 pixels below the main window's top, at its left edge.
void LumisonaApp::showToolsPalette()
{
    // Placed beside the main window only on the first showing; later showings leave the palette
    // wherever it is.
    if (!m_toolsPalettePlaced)
        placeToolsPaletteBeside();
    m_toolsPalette->show();
    m_toolsPalette->raise();
}

void LumisonaApp::placeToolsPaletteBeside()
{
    // Set first, so a palette placed once is never placed again by showToolsPalette.
    m_toolsPalettePlaced = true;
    const QRect frame = m_mainWindow->frameGeometry();
    const QRect room = m_mainWindow->screen()->availableGeometry();
    // The palette's frame is about as thick as the main window's.
    const QSize decoration = frame.size() - m_mainWindow->size();
    // placePalette gets the row and column sizes with frame, the main window's minimum size hint
    // width with frame, and the menu strip height; it returns the palette's place, whether it goes
    // in a column, and a main window frame it may have changed.
    const PalettePlace place =
        placePalette(frame, room, m_toolsPalette->sizeIn(draw::ToolsPalette::Arrangement::Row) + decoration,
                     m_toolsPalette->sizeIn(draw::ToolsPalette::Arrangement::Column) + decoration,
                     m_mainWindow->minimumSizeHint().width() + decoration.width(), menuBottom());
    m_toolsPalette->arrange(place.column ? draw::ToolsPalette::Arrangement::Column
                                         : draw::ToolsPalette::Arrangement::Row);
    // The main window moves only when placePalette changed its frame; resize takes the client
    // size, so the decoration is taken off again.
    if (place.mainWindow != frame) {
        m_mainWindow->move(place.mainWindow.topLeft());
        m_mainWindow->resize(place.mainWindow.size() - decoration);
    }
    m_toolsPalette->move(place.palette);
}

// A palette kept where it covers the main window's menus (an earlier version put it there on
// small screens) is placed anew; one kept where the strip would leave the screen shows as a
// column.
bool LumisonaApp::keptToolsPlaceHolds(const QPoint& at)
{
    const QRect room = m_mainWindow->screen()->availableGeometry();
    const QSize decoration = m_mainWindow->frameGeometry().size() - m_mainWindow->size();
    // Tried as a row first; a row that would leave the available area makes the palette a column,
    // and its real size is used. The column arrangement stays even when false is returned.
    QRect palette(at, m_toolsPalette->sizeIn(draw::ToolsPalette::Arrangement::Row) + decoration);
    if (!room.contains(palette)) {
        m_toolsPalette->arrange(draw::ToolsPalette::Arrangement::Column);
        palette.setSize(m_toolsPalette->size() + decoration);
    }
    const QRect frame = m_mainWindow->frameGeometry();
    // False when the palette touches the strip from the frame's top down menuBottom() pixels: with
    // the frame at y 100 and menuBottom() 54, rows 100 to 153.
    return !palette.intersects(QRect(frame.topLeft(), QSize(frame.width(), menuBottom())));
}

// From the main window frame's top to its menus' lower edge.
int LumisonaApp::menuBottom() const
{
    const QWidget* menus = m_mainWindow->menuWidget();
    // below is the title bar's height: with the frame's top at 100 and the client top at 130 it is
    // 30, and a 24-pixel menu bar makes 54; the larger of the menu's height and size hint is
    // taken.
    const int below = m_mainWindow->geometry().top() - m_mainWindow->frameGeometry().top();
    return below + (menus ? std::max(menus->height(), menus->sizeHint().height()) : 0);
}

void LumisonaApp::showToolsPaletteAtStart()
{
    // Shown beside it, the palette leaves the keyboard to the main window.
    m_toolsPalette->setAttribute(Qt::WA_ShowWithoutActivating);
    // The guard runs on either return: it clears the attribute, so later showings activate the
    // palette, and gives the keyboard back to a visible main window.
    const auto activating = qScopeGuard([this] {
        m_toolsPalette->setAttribute(Qt::WA_ShowWithoutActivating, false);
        if (m_mainWindow->isVisible())
            m_mainWindow->activateWindow();
    });
    const core::SettingsValues& values = m_preferences.values();
    // A negative value, which saveSettings never writes (it stores 1 or 0), means no kept place:
    // the palette is placed beside and shown.
    if (values.toolsShown < 0) {
        showToolsPalette();
        return;
    }
    // Where it was, as long as the screen still shows it.
    const QRect room = m_mainWindow->screen()->availableGeometry();
    // Each coordinate is kept inside the available area with at least 100 pixels on screen: with a
    // room from x 0 to 1919, a stored left of 2500 becomes 1819. std::max keeps clamp's upper
    // bound no lower than its lower one on rooms under 100 pixels.
    const QPoint at(std::clamp(values.toolsLeft, room.left(), std::max(room.left(), room.right() - 100)),
                    std::clamp(values.toolsTop, room.top(), std::max(room.top(), room.bottom() - 100)));
    // When the kept place fails, the flag stays false and showToolsPalette places the palette
    // beside; with toolsShown 0 it stays hidden either way.
    if (keptToolsPlaceHolds(at)) {
        m_toolsPalette->move(at);
        m_toolsPalettePlaced = true;
    }
    if (values.toolsShown > 0)
        showToolsPalette();
}

// Opened from the palette with the current channel and velocity on its left side.
void LumisonaApp::showColourChange()
{
    const canvas::ColourSelection& colour = m_mainWindow->colourSelection();
    // The dialog gets the channel position plus one and half the velocity position: position 0 and
    // velocity 100 give 1 and 50.
    m_colourChange->preset(colour.channelPosition + 1, colour.velocityPosition / 2);
    m_colourChange->show();
    m_colourChange->raise();
}

void LumisonaApp::applyPercussion(int channel, bool on)
{
    // Like a click, a stored state that differs from the box's reloads its list.
    if (m_channels->percussion(channel) == on)
        return;
    // setPercussion answers with a problem text; only a non-empty one is shown.
    const QString problem = m_channels->setPercussion(channel, on);
    if (!problem.isEmpty())
        core::showMessage(midi::ChannelSetup::listFailureTitle(), problem, core::MsgButtons::Ok, 0,
                          core::MsgIcon::Warning);
}

void LumisonaApp::loadSettings()
{
    // The Result is kept to be reported after everything below is applied.
    const core::Result loaded = m_preferences.load(m_settingsPath);
    // Values read before a failure stay; the windows show them either way.
    const core::SettingsValues& values = m_preferences.values();
    m_score.takePreferredBackground();
    m_mainWindow->applySettings(values);
    // takeShareOfScreen is called only on the first run.
    if (m_preferences.firstRun())
        m_mainWindow->takeShareOfScreen();
    for (int d = 0; d < midi::MidiPortBank::Count; ++d) {
        const auto i = std::size_t(d);
        // A stored non-zero flag selects the device at that index on each side; zero deselects it.
        m_ports->setSelected(midi::MidiPortBank::Side::Output, d, values.outputDevices[i] != 0);
        m_ports->setSelected(midi::MidiPortBank::Side::Input, d, values.inputDevices[i] != 0);
    }
    // Each device keeps its number, wherever the system lists its port now.
    midi::rememberStoredDevices(m_midi, values);
    draw::DrawingOptions& drawing = m_paint->options();
    drawing.fill = values.fillShapes;
    drawing.joinPoints = values.continuousLine;
    drawing.pasteOver = values.pasteOver;
    m_toolsPalette->showOptions();
    // The tool of the last run; the first start is ready to paint.
    m_toolsPalette->chooseTool(values.tool < 0 ? draw::Tool::Point : draw::Tool(std::min(values.tool, 255)));
    // Going through applyPercussion, an unchanged state does nothing and a refused one is
    // reported.
    applyPercussion(midi::ChannelSetup::DrumChannel10, values.channel10Drum);
    applyPercussion(midi::ChannelSetup::DrumChannel16, values.channel16Drum);
    if (!loaded) {
        // The box keeps its short text; the exact lines and values go to standard error.
        std::fprintf(stderr, "%s\n", qUtf8Printable(loaded.problem().text));
        core::showMessage(loaded.problem().title, core::settingsFailureText(), core::MsgButtons::Ok, 0,
                          core::MsgIcon::Error);
    }
    // The dependent state follows the preferences even after a failed load, so that, say,
    // a grey point plays on the channel the preferences show.
    m_mainWindow->showBackgroundItem();
    // Reset so that the call below takes the all branch and pushes every value out, not just those
    // that differ.
    m_appliedPreferences.reset();
    applyPreferences();
}

void LumisonaApp::initialiseMainWindow()
{
    m_mainWindow->initialise();
    // Once the main window shows, and so has its place.
    QTimer::singleShot(0, this, &LumisonaApp::showToolsPaletteAtStart);
}

void LumisonaApp::saveSettingsAtExit()
{
    // The flag keeps a second closed signal from saving again.
    if (m_exitSaveDone)
        return;
    m_exitSaveDone = true;
    saveSettings();
}

bool LumisonaApp::saveSettings()
{
    core::SettingsValues values = m_preferences.values();
    // Starting from the current preferences keeps the values no window owns; the main window then
    // writes its own state in.
    m_mainWindow->collectSettings(values);
    const draw::DrawingOptions& drawing = m_paint->options();
    values.fillShapes = drawing.fill;
    values.continuousLine = drawing.joinPoints;
    values.pasteOver = drawing.pasteOver;
    for (int d = 0; d < midi::MidiPortBank::Count; ++d) {
        const auto i = std::size_t(d);
        values.outputDevices[i] = m_ports->outputSelected(d) ? 1 : 0;
        values.inputDevices[i] = m_ports->inputSelected(d) ? 1 : 0;
        // An id is stored only for indexes the system lists now; the others get an empty id.
        values.outputDeviceIds[i] =
            unsigned(d) < m_midi.outputDeviceCount() ? m_midi.outputDeviceId(unsigned(d)) : QString();
        values.inputDeviceIds[i] =
            unsigned(d) < m_midi.inputDeviceCount() ? m_midi.inputDeviceId(unsigned(d)) : QString();
    }
    values.tool = int(m_toolsPalette->pressedTool());
    // Only 1 or 0; showToolsPaletteAtStart reads 0 as a kept place for a hidden palette.
    values.toolsShown = m_toolsPalette->isVisible() ? 1 : 0;
    values.toolsLeft = m_toolsPalette->pos().x();
    values.toolsTop = m_toolsPalette->pos().y();
    values.channel10Drum = m_channels->percussion(midi::ChannelSetup::DrumChannel10);
    values.channel16Drum = m_channels->percussion(midi::ChannelSetup::DrumChannel16);
    // replace() makes the gathered values the preferences before save writes them, so they stand
    // even when writing fails; the failure is shown and false returned.
    m_preferences.replace(values);
    const core::Result saved = m_preferences.save(m_settingsPath);
    if (!saved)
        core::showMessage(saved.problem().title, saved.problem().text, core::MsgButtons::Ok, 0, core::MsgIcon::Error);
    return saved.ok();
}

} // namespace lumisona::app
