/*
 * Builds the application's main window and routes the user's commands and the other parts' signals
 * to one another. The constructor first builds the central column and then the menus, because the
 * menus fill themselves from the stamp commands, the transport and the canvas scroll box that the
 * column creates; the connect methods run after both. The score, ports, channel setup, paint
 * session and player are held by reference and are not owned here. Two flags steer later calls:
 * m_pasteAtWindow picks the column a paste goes to, and m_printing makes canClose refuse.
 */
#include "app/view/MainWindow.h"

#include "app/view/ControlPanel.h"
#include "app/view/HelpMenu.h"
#include "canvas/ScoreCanvas.h"
#include "canvas/view/BarRuler.h"
#include "canvas/view/CanvasScrollBox.h"
#include "canvas/view/CanvasView.h"
#include "canvas/view/ColourPanel.h"
#include "canvas/view/KeyColumn.h"
#include "core/BeatGrid.h"
#include "core/Messages.h"
#include "core/SettingsValues.h"
#include "draw/PaintSession.h"
#include "draw/view/CanvasPainting.h"
#include "draw/view/StampCommands.h"
#include "draw/view/StampView.h"
#include "events/view/MarkerStripView.h"
#include "midi/ChannelSetup.h"
#include "midi/InstrumentNames.h"
#include "midi/MidiPortBank.h"
#include "midi/view/ChannelBoxes.h"
#include "playback/Player.h"
#include "playback/view/MediaPlayback.h"
#include "playback/view/TransportPanel.h"
#include "score/Score.h"
#include "score/view/BackgroundMenu.h"
#include "score/view/SizeControls.h"
#include "ui/Accessible.h"
#include "ui/FileDrop.h"
#include "ui/MenuItems.h"
#include "ui/WindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lumisona::app {

MainWindow::MainWindow(score::Score& score, midi::MidiPortBank& ports, midi::ChannelSetup& channels,
                       draw::PaintSession& paint, playback::Player& player, QWidget* parent)
    : QMainWindow(parent), m_score(score), m_canvas(score.canvas()), m_ports(ports), m_channels(channels),
      m_paint(paint), m_player(player)
{
    setObjectName(QStringLiteral("MainWindow"));
    // Only the starting caption; connectScore keeps the title in step through captionChanged
    // afterwards.
    setWindowTitle(m_score.caption());
    // The order matters: buildMenus dereferences m_stampCommands, m_transport and
    // m_canvasScrollBox, which are still null until buildCentralArea has run.
    buildCentralArea();
    buildMenus();

    // Needs m_transport, m_controls and m_colourPanel from the central area, so it cannot run
    // before buildCentralArea.
    connectPainting();
    connectPlayback();
    connectScore();
    // The drop helper is parented to the window, and its dropped signal is passed straight on as
    // this window's fileDropped signal.
    connect(new ui::FileDrop(this), &ui::FileDrop::dropped, this, &MainWindow::fileDropped);
    // The designed size first; then the window may be made narrower than the canvas view.
    resize(sizeHint());
    // Set after the resize, so the 200-pixel minimum does not shrink the designed size the window
    // starts with.
    m_canvasScrollBox->setMinimumWidth(200);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("Archivo   "));
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Editar"));
    edit->setObjectName(QStringLiteral("editMenu"));
    m_undoAction = ui::addMenuItem(edit, "undoAction", QStringLiteral("Deshacer"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redoAction = ui::addMenuItem(edit, "redoAction", QStringLiteral("Rehacer"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Both actions start disabled; showUndoState turns them on once the score reports
    // undoStateChanged.
    m_undoAction->setEnabled(false);
    m_redoAction->setEnabled(false);
    QAction* clearEverything = ui::addMenuItem(edit, "clearAllAction", QStringLiteral("Borrar Todo !"));
    // Clears with the confirmation question and the blast sound; the bool that clearAll returns is
    // dropped here.
    connect(clearEverything, &QAction::triggered, this, [this] { clearAll(true, true); });
    edit->addSeparator();
    QAction* instruments =
        ui::addMenuItem(edit, "instrumentsAction", QStringLiteral("Instrumentos"), QKeySequence(Qt::Key_I));
    connect(instruments, &QAction::triggered, this, &MainWindow::instrumentsRequested);
    QAction* tools = ui::addMenuItem(edit, "toolsAction", QStringLiteral("Herramientas"), QKeySequence(Qt::Key_H));
    edit->addSeparator();
    // The stamp commands add their own items to the edit menu, after the separator.
    m_stampCommands->fillMenu(edit);
    connect(tools, &QAction::triggered, this, &MainWindow::toolsRequested);
    connect(m_undoAction, &QAction::triggered, this, &MainWindow::undo);
    connect(m_redoAction, &QAction::triggered, this, &MainWindow::redo);

    QMenu* insert = menuBar()->addMenu(QStringLiteral("Insertar    "));
    insert->setObjectName(QStringLiteral("insertMenu"));
    QAction* insertPicture = ui::addMenuItem(insert, "insertPictureAction", QStringLiteral("Insertar Archivo Bitmap"));
    connect(insertPicture, &QAction::triggered, this, &MainWindow::pictureInsertRequested);
    QAction* insertEvent = ui::addMenuItem(insert, "insertEventAction", QStringLiteral("Evento especial"));
    connect(insertEvent, &QAction::triggered, this, &MainWindow::insertEventRequested);
    QAction* useTemplate = ui::addMenuItem(insert, "useTemplateAction", QStringLiteral("Usar Plantilla"));
    // The menu item always asks with base false; the true case comes from elsewhere.
    connect(useTemplate, &QAction::triggered, this, [this] { emit templateRequested(false); });

    QMenu* play = menuBar()->addMenu(QStringLiteral("Reproducción"));
    play->setObjectName(QStringLiteral("playMenu"));
    m_transport->fillMenu(play);

    QMenu* view = menuBar()->addMenu(QStringLiteral("Ver"));
    view->setObjectName(QStringLiteral("viewMenu"));
    QAction* redrawAction = ui::addMenuItem(view, "redrawAction", QStringLiteral("Redibujar"));
    connect(redrawAction, &QAction::triggered, this, &MainWindow::redraw);
    m_canvasScrollBox->fillMenu(view);
    // The background menu adds its items to the view menu; a change recolours the player's rows,
    // the pointer mark and the stamp's transparency together.
    m_backgroundMenu = new score::BackgroundMenu(m_score, view, this);
    connect(m_backgroundMenu, &score::BackgroundMenu::changed, this, [this](std::uint32_t colour) {
        m_player.setRowColours(colour);
        showPointerColour();
        m_stampCommands->showTransparency();
    });

    // Added as a plain action on the menu bar, so it runs at once without opening a menu.
    QAction* preferences = menuBar()->addAction(QStringLiteral("Configurar    "));
    preferences->setObjectName(QStringLiteral("preferencesAction"));
    connect(preferences, &QAction::triggered, this, &MainWindow::preferencesRequested);
    m_helpMenu = new HelpMenu(menuBar()->addMenu(QStringLiteral("Ayuda")));
    connect(m_helpMenu, &HelpMenu::informationRequested, this, &MainWindow::informationRequested);
}

void MainWindow::buildCentralArea()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    m_canvasScrollBox = new canvas::CanvasScrollBox(m_canvas, central);
    // A pointer into the scroll box's own view, valid for as long as the scroll box exists.
    m_canvasView = &m_canvasScrollBox->view();
    // The stamp gets two callbacks: one to grow the canvas, and one for the paste column, which is
    // the first visible column when m_pasteAtWindow is set and the play pointer's column
    // otherwise.
    m_stampCommands = new draw::StampCommands(
        m_score, m_paint, *m_canvasView, [this](int columns) { return enlarge(columns); },
        [this] { return m_pasteAtWindow ? firstVisibleColumn() : playColumn(); }, this);
    // m_controls is assigned further down in this method, and the lambda reads it only when
    // counted is emitted.
    connect(m_stampCommands, &draw::StampCommands::counted, this,
            [this](const QStringList& texts) { m_controls->channelBoxes().setCaptions(texts); });
    // The bar numbers over the canvas columns, past the key column.
    auto* rulerRow = new QHBoxLayout;
    rulerRow->setContentsMargins(canvas::KeyColumn::Width, 0, 0, 0);
    rulerRow->addWidget(&m_canvasScrollBox->ruler());
    layout->addLayout(rulerRow);
    // Stretch factor 1: the canvas box takes the height the fixed rows leave over.
    layout->addWidget(m_canvasScrollBox, 1);
    m_markerStrip = new events::MarkerStripView(m_score.events(), central);
    m_markerStrip->setObjectName(QStringLiteral("markerStrip"));
    // Under the canvas columns, past the key column beside them.
    auto* markerRow = new QHBoxLayout;
    markerRow->setContentsMargins(canvas::KeyColumn::Width, 0, 0, 0);
    markerRow->addWidget(m_markerStrip);
    layout->addLayout(markerRow);
    // The marker strip is redrawn whenever what it mirrors moves: a resize, a horizontal scroll or
    // a press on the canvas.
    connect(m_markerStrip, &events::MarkerStripView::resized, this, &MainWindow::showMarkers);
    connect(m_markerStrip, &events::MarkerStripView::insertEventRequested, this, &MainWindow::insertEventRequested);
    connect(m_markerStrip, &events::MarkerStripView::eventListRequested, this, &MainWindow::eventListRequested);
    connect(m_canvasScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, this, &MainWindow::showMarkers);
    connect(m_canvasView, &canvas::CanvasView::pressed, this, &MainWindow::showMarkers);
    // Marker positions are scaled by the time zoom, so a zoom change both rescales the stamp and
    // redraws the markers.
    connect(m_canvasScrollBox, &canvas::CanvasScrollBox::zoomChanged, this, [this](int zoom, int timeZoom) {
        m_stampCommands->stamp().setZoom(zoom, timeZoom);
        showMarkers();
    });
    m_transport = new playback::TransportPanel(m_player, m_canvas, m_channels, central);
    layout->addWidget(m_transport);

    // The control panel reads the play pointer's column through this callback rather than holding
    // the transport.
    m_controls = new ControlPanel(
        m_score, m_paint, m_channels, m_ports, [this] { return playColumn(); }, central);
    m_colourPanel = &m_controls->colours();
    m_colourPanel->readColoursWith(&m_score.colourRules());
    layout->addWidget(m_controls);
    connect(m_controls, &ControlPanel::instrumentsRequested, this, &MainWindow::instrumentsRequested);
    connect(m_controls, &ControlPanel::toolsRequested, this, &MainWindow::toolsRequested);
    // The size controls clear with the same question and blast as the edit menu item.
    connect(&m_controls->sizeControls(), &score::SizeControls::clearRequested, this, [this] { clearAll(true, true); });
    // After a size change or a colour slider release, focus goes back to the tempo control.
    connect(&m_controls->sizeControls(), &score::SizeControls::done, m_transport,
            &playback::TransportPanel::focusTempo);
    connect(m_colourPanel, &canvas::ColourPanel::sliderReleasedFocus, m_transport,
            &playback::TransportPanel::focusTempo);
    // The last item in the column must stay this stretch: takeShareOfScreen measures it as the
    // room a larger zoom may fill.
    layout->addStretch();
    setCentralWidget(central);
}

void MainWindow::connectPainting()
{
    m_painting = new draw::CanvasPainting(m_score, m_paint, *m_canvasScrollBox, this);
    // Letting go of the stamp silences every note on every port.
    connect(&m_stampCommands->stamp(), &draw::StampView::released, this, [this] { m_ports.allNotesOff(); });
    // A snap setting of 0 parts turns snapping off (nullopt). Any other value snaps the column
    // through the scroll box. The box pointer is captured by value.
    m_stampCommands->stamp().setColumnSnap([box = m_canvasScrollBox](int column) -> std::optional<int> {
        if (box->snapParts() == 0)
            return std::nullopt;
        return box->snapColumn(column);
    });
    connect(m_stampCommands, &draw::StampCommands::stampDragged, this,
            [this](const QRect& area) { m_canvasScrollBox->keepInSight(area.left(), area.right() + 1); });
    connect(&m_paint, &draw::PaintSession::playPositionChosen, m_transport, &playback::TransportPanel::setPointer);
    connect(m_canvasScrollBox, &canvas::CanvasScrollBox::columnChosen, m_transport,
            [this](int column) { m_transport->setPointer(std::clamp(column, 0, m_canvas.width() - 1)); });
    connect(m_controls, &ControlPanel::noteColourChanged, this, [this] {
        // The painting channel follows the colour sliders' current channel before the new colour
        // is announced.
        m_painting->setChannel(m_colourPanel->selection().currentChannel);
        showChosenInstrument();
        emit noteColourChanged();
    });
    connect(&m_channels, &midi::ChannelSetup::channelChanged, this, &MainWindow::showChosenInstrument);
    connect(&m_channels, &midi::ChannelSetup::instrumentNamesChanged, this, &MainWindow::showChosenInstrument);
    // Called once here so the label is filled before any channel or name change arrives.
    showChosenInstrument();
}

// Beside the colour sliders: what the chosen colour's channel plays.
void MainWindow::showChosenInstrument()
{
    const int c = m_colourPanel->selection().currentChannel;
    const QStringList& names = m_channels.instrumentNames(c);
    const int instrument = m_channels.channel(c).instrument;
    // An instrument of -1, or one past the end of the name list, gives an empty label instead of
    // an out-of-range read; with 128 names, instrument 128 shows nothing.
    m_colourPanel->setInstrument(instrument >= 0 && instrument < names.size() ? names[instrument] : QString());
}

// Whether the canvas grew is what score::growCanvas returns.
bool MainWindow::enlarge(int columns) { return score::growCanvas(m_score, columns); }

bool MainWindow::clearAll(bool ask, bool blast)
{
    // The rewind happens before the question, so play is rewound even when the user then cancels.
    m_transport->rewindCommand();
    if (ask && showMessage(QStringLiteral("KaBoom!"), QStringLiteral(" Destruccion Total !    Esta seguro ?"),
                           core::MsgButtons::OkCancel, 0, core::MsgIcon::Warning) != core::MsgAnswer::Ok)
        return false;
    // Silences the devices and hides the stamp and zoom frame before the score is emptied.
    prepareForNewScore();
    m_score.clear();
    m_transport->setPointer(0);
    if (blast) {
        const QString sound = QDir(midi::instruments::programDirectory()).filePath(QStringLiteral("Blast.wav"));
        // The sound is played only when the file exists in the program's directory; a missing file
        // is skipped without a message.
        if (QFileInfo::exists(sound))
            m_transport->media().playSound(sound);
    }
    m_transport->focusTempo();
    return true;
}

void MainWindow::prepareForNewScore()
{
    m_transport->rewindCommand();
    m_stampCommands->hide();
    m_canvasScrollBox->hideZoomFrame();
    m_paint.leave();
    m_ports.allNotesOff();
}

void MainWindow::scoreRead()
{
    // A score that has just been read starts with the pointer on column 1 and the view scrolled to
    // it.
    m_transport->setPointer(1);
    m_canvasScrollBox->scrollToColumn(1);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // While playing, typed keys are not passed on as keyTyped. The base handler still gets every
    // key.
    if (!m_player.playing())
        emit keyTyped(event->key());
    QMainWindow::keyPressEvent(event);
}

void MainWindow::setPositionLabelTimer(int intervalMs, bool expires)
{
    m_canvasScrollBox->setReadoutLifetime(intervalMs, expires);
}

void MainWindow::setSaturationMinimum(int minimum) { m_colourPanel->setSaturationMinimum(minimum); }

void MainWindow::initialise()
{
    m_colourPanel->startUp();
    m_transport->focusTempo();
    m_score.startUp();
    // Only ports with an open output get the default tempo and division; every port is then
    // silenced.
    for (int d = 0; d < midi::MidiPortBank::Count; ++d) {
        if (m_ports.port(d).outputOpen()) {
            m_ports.port(d).setTempo(playback::Player::DefaultTempo);
            m_ports.port(d).setTimeDivision(playback::Player::DefaultTimeDivision);
        }
    }
    m_ports.allNotesOff();
    m_transport->setTimeDivision(playback::Player::DefaultTimeDivision);
}

int MainWindow::playColumn() const { return m_transport->pointer(); }

void MainWindow::showMarkers()
{
    m_markerStrip->showMarkers(firstVisibleColumn(), m_canvas.width(), false, m_canvasView->timeZoom());
    // The mark's x is the pointer's distance from the left edge in columns, times the time zoom;
    // pointer 120, first visible 100 and time zoom 3 give 60. A pointer left of the view gives a
    // negative x.
    m_markerStrip->setPointerMark((playColumn() - firstVisibleColumn()) * m_canvasView->timeZoom());
}

void MainWindow::applySettings(const core::SettingsValues& values)
{
    m_player.setRowColours(values.background);
    // A time zoom of 0 or less falls back to the canvas zoom; canvas zoom 4 and time zoom 0 set 4
    // and 4.
    m_canvasScrollBox->setZooms(values.canvasZoom, values.timeZoom > 0 ? values.timeZoom : values.canvasZoom);
    // Beats per bar are kept to 2..7: a stored 9 becomes 7 and 0 becomes 2.
    showBeatGrid(std::clamp(int(values.beatsPerBar), 2, 7));
    m_canvasScrollBox->setSnapParts(values.snapToBeat);
    m_canvasScrollBox->setBeatGridShown(values.beatGrid);
    ui::windowplacement::restore(*this, values);
    m_transport->showStored();
}

void MainWindow::collectSettings(core::SettingsValues& values) const
{
    values.canvasZoom = zoom();
    values.timeZoom = m_canvasView->timeZoom();
    values.beatGrid = m_canvasScrollBox->beatGridShown();
    // Read back from the grid actually shown, which applySettings clamped.
    values.beatsPerBar = m_canvasScrollBox->beatGrid().beatsPerBar;
    values.snapToBeat = m_canvasScrollBox->snapParts();
    ui::windowplacement::store(*this, values);
}

void MainWindow::showBackgroundItem()
{
    m_backgroundMenu->showCurrent();
    showPointerColour();
}

// The pointer mark stands out from the background: white on black, black on white, red
// on any other.
void MainWindow::showPointerColour()
{
    const std::uint32_t bg = m_canvas.backgroundColour();
    // Only the exact values 0 and 0xFFFFFF pick white or black; even 0x000001 gets red.
    m_markerStrip->setPointerColour(bg == 0 ? Qt::white : bg == 0xFFFFFF ? Qt::black : Qt::red);
}

bool MainWindow::canClose()
{
    // While printing, the close is refused outright, without any question.
    if (m_printing)
        return false;
    bool canClose = true;
    // The question is asked only for an unsaved score; an unmodified score closes without asking.
    if (m_score.modified())
        canClose =
            core::showMessage(QStringLiteral(" "), QStringLiteral("Esta seguro de que NO quiere grabar su obra ?"),
                              core::MsgButtons::YesNo, 1, core::MsgIcon::Question) == core::MsgAnswer::Yes;
    // Every device ends silent on both paths: stopping play silences them, and otherwise,
    // including a refused close, allNotesOff does.
    if (canClose && m_player.playing())
        m_player.stop(); // which silences every device too
    else
        m_ports.allNotesOff();
    return canClose;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!canClose()) {
        // Ignoring the event keeps the window open and the program running.
        event->ignore();
        return;
    }
    // MIDI input stops on every input device in use.
    m_ports.stopSelectedInputs();
    event->accept();
    // Emitted only after the close was accepted.
    emit closed();
}

void MainWindow::showUndoState()
{
    m_undoAction->setEnabled(m_score.undoHistory().undoEnabled());
    m_redoAction->setEnabled(m_score.undoHistory().redoEnabled());
}

void MainWindow::undo() { m_score.undo(); }

void MainWindow::redo() { m_score.redo(); }

void MainWindow::redraw()
{
    update();
    m_canvasView->update();
}

const canvas::ColourSelection& MainWindow::colourSelection() const { return m_colourPanel->selection(); }

void MainWindow::canvasEdited()
{
    m_score.edited(m_canvas.image().rect());
    // A changed area comes back as the stamp, in place; the paste keeps the undo snapshot.
    if (const QRect area = m_stampCommands->selectedArea(); !area.isNull())
        m_stampCommands->copySelection(area);
    else
        m_score.takeSnapshot();
}

// The window follows the score: its caption, its canvas and markers, the undo items.
void MainWindow::connectScore()
{
    connect(&m_score, &score::Score::captionChanged, this, &QWidget::setWindowTitle);
    connect(&m_score, &score::Score::undoStateChanged, this, &MainWindow::showUndoState);
    // A score change only repaints the canvas here; a replaced score also needs the resizing done
    // in canvasChanged.
    connect(&m_score, &score::Score::changed, m_canvasView, &canvas::CanvasView::updateCanvas);
    connect(&m_score, &score::Score::replaced, this, [this] {
        canvasChanged();
        m_canvasView->update();
        showMarkers();
    });
    connect(&m_score, &score::Score::eventsChanged, this, &MainWindow::showMarkers);
    connect(&m_score, &score::Score::timingChanged, this, [this] {
        // The transport gives the tempo it shows back to the score, so both are read first.
        const core::ScoreTiming timing = m_score.timing();
        m_transport->setTimeDivision(timing.timeDivision);
        m_transport->setTempoPosition(int(timing.tempo));
        // The grid is rebuilt with the beats per bar already shown, because BeatGrid depends on
        // the new division.
        showBeatGrid(m_canvasScrollBox->beatGrid().beatsPerBar);
    });
}

void MainWindow::showBeatGrid(int beatsPerBar)
{
    m_canvasScrollBox->setBeatGrid(core::BeatGrid::forDivision(m_score.timing().timeDivision, beatsPerBar));
}

int MainWindow::firstVisibleColumn() const { return m_canvasScrollBox->firstVisibleColumn(); }

void MainWindow::setZoom(int zoom) { m_canvasScrollBox->setZoom(zoom); }

void MainWindow::takeShareOfScreen()
{
    const QRect room = screen()->availableGeometry();
    // Four fifths of the free screen area, at least the current size and at most that area; a
    // 1920x1040 area gives 1536x832, or 1600 wide when the window already is.
    const QSize share = QSize(room.width() * 4 / 5, room.height() * 4 / 5).expandedTo(size()).boundedTo(room.size());
    resize(share);
    move(room.center() - QPoint(share.width() / 2, share.height() / 2));
    // The canvas box is no taller than the canvas: the room below it (the stretch at the end
    // of the column) is what a larger zoom may take.
    QLayout* column = centralWidget()->layout();
    // Both layouts are activated so the viewport and the stretch have real heights before they are
    // measured.
    layout()->activate();
    column->activate();
    // The last item of the column is the stretch that buildCentralArea adds at the end.
    const QLayoutItem* below = column->itemAt(column->count() - 1);
    const int rowsRoom = m_canvasScrollBox->viewport()->height() + (below ? below->geometry().height() : 0);
    int fitting = 1;
    // The largest zoom up to MaxZoom whose rows fit. For example, were Height 100 with 450 pixels
    // of room, 4 × 100 fits and 5 × 100 does not, giving 4. Zoom 1 is kept even when nothing fits.
    while (fitting < canvas::CanvasView::MaxZoom && (fitting + 1) * canvas::ScoreCanvas::Height <= rowsRoom)
        ++fitting;
    setZoom(fitting);
}

int MainWindow::zoom() const { return m_canvasView->zoom(); }

void MainWindow::showZoomFrame(const QRect& frame, bool shown) { m_canvasScrollBox->showZoomFrame(frame, shown); }

void MainWindow::canvasChanged()
{
    // Each of the three users of the canvas width is told of the new size.
    m_canvasScrollBox->canvasResized();
    m_paint.canvasResized();
    m_transport->setCanvasWidth(m_canvas.width());
}

void MainWindow::connectPlayback()
{
    connect(m_transport, &playback::TransportPanel::pointerChanged, this, &MainWindow::followPointer);
    // The colour sliders are disabled for as long as play runs.
    connect(&m_player, &playback::Player::playingChanged, m_colourPanel,
            [this](bool on) { m_colourPanel->setSlidersEnabled(!on); });
    // Both a play wrap and a rewind bring the view back to column 0.
    auto toLeftEdge = [this] { m_canvasScrollBox->scrollToColumn(0); };
    connect(&m_player, &playback::Player::wrapped, this, toLeftEdge);
    connect(m_transport, &playback::TransportPanel::rewound, this, toLeftEdge);
    // The grown-or-not result of enlarge is dropped here.
    connect(&m_player, &playback::Player::growthRequested, this, [this](int columns) { enlarge(columns); });
    // repaint rather than update, so the view is painted at once; qOverload picks the overload
    // without arguments.
    connect(&m_player, &playback::Player::repaintRequested, m_canvasView, qOverload<>(&QWidget::repaint));
    connect(&m_player, &playback::Player::stopped, this, &MainWindow::playStopped);
    // The playhead shows where the sound is while playing.
    connect(&m_player, &playback::Player::displayedColumnChanged, m_canvasView,
            [this](int column) { m_canvasView->setPlayhead(m_player.playing() ? column : -1); });
    connect(&m_player, &playback::Player::playingChanged, m_canvasView,
            [this](bool playing) { m_canvasView->setPlayhead(playing ? m_player.displayedColumn() : -1); });
    // Each recorded area is reported to the score as edited.
    connect(m_transport, &playback::TransportPanel::recorded, &m_score, &score::Score::edited);
    // A take, with the special events it recorded, is one undo step.
    connect(m_transport, &playback::TransportPanel::recordingStarted, &m_score, &score::Score::beginWholeWorkStep);
    connect(m_transport, &playback::TransportPanel::recordingEnded, &m_score, &score::Score::endWholeWorkStep);
}

// The pointer moved, by the user or by play: its mark follows, and the canvas follows it by
// pages, or keeps it in the middle with the uniform follow.
void MainWindow::followPointer(int column)
{
    // follow returns whether the view scrolled, and only a scroll moves the markers under the
    // strip.
    const bool scrolled = m_canvasScrollBox->follow(column, m_transport->uniformFollow(), m_transport->followEnabled());
    m_markerStrip->setPointerMark((column - firstVisibleColumn()) * m_canvasView->timeZoom());
    // During a presentation the markers are not redrawn after a follow scroll.
    if (scrolled && !m_player.presenting())
        showMarkers();
}

void MainWindow::playStopped(bool wasPlaying)
{
    // Re-enables the whole window after play.
    setEnabled(true);
    if (wasPlaying)
        m_colourPanel->setSlidersEnabled(true);
    showMarkers();
}

} // namespace lumisona::app
