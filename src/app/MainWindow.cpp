/*
 * Builds the main window around a score canvas, undo ring, port bank and channel setup that it is
 * given by reference and does not own. A fixed-size scroll box shows the canvas with a marker
 * strip under it, followed by a row holding the colour panel, channel boxes and tempo controls,
 * below the File, Edit, View and preferences menus. initialise() must run after construction: it
 * clears the canvas, restarts the undo history from that picture, sets tempo and time division on
 * the open output ports and silences them. Undo and redo load pictures from the ring and then
 * update the menu items and canvas size; closing goes through canClose() before emitting closed().
 */
#include "app/MainWindow.h"

#include "canvas/CanvasView.h"
#include "canvas/ColourPanel.h"
#include "canvas/ScoreCanvas.h"
#include "canvas/UndoRing.h"
#include "core/Layout.h"
#include "core/Messages.h"
#include "core/SettingsValues.h"
#include "events/MarkerStripView.h"
#include "events/SpecialEventList.h"
#include "midi/ChannelBoxes.h"
#include "midi/MidiPortBank.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Each item gets an object name so it can be found by name; a shortcut is set only when one is
// given, so the empty default leaves the item without one.
QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {})
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

// Used both as the tempo slider's starting value and as the tempo sent to open ports in
// initialise(); it lies inside the slider's 2000 to 50000 range.
constexpr std::uint32_t DefaultTempo = 5000;       // microseconds per quarter note
constexpr std::uint32_t DefaultTimeDivision = 120; // ticks per quarter note

} // namespace

MainWindow::MainWindow(ScoreCanvas& canvas, UndoRing& undo, MidiPortBank& ports, ChannelSetup& channels,
                       QWidget* parent)
    : QMainWindow(parent), m_canvas(canvas), m_undo(undo), m_ports(ports), m_channels(channels)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Lumisona"));
    buildCentralArea();
    buildMenus();

    // Created after buildCentralArea() because its timeout hides m_noteLabel, which that call
    // creates; setPositionLabelTimer() later replaces the one-second interval.
    m_positionLabelTimer = new QTimer(this);
    m_positionLabelTimer->setObjectName(QStringLiteral("positionLabelTimer"));
    m_positionLabelTimer->setInterval(1000);
    connect(m_positionLabelTimer, &QTimer::timeout, m_noteLabel, &QWidget::hide);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("Archivo   "));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addSeparator();
    QAction* exit = addItem(file, "exitAction", QStringLiteral("Salir"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Exit closes the window, so it passes through closeEvent() and can be refused there.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Editar"));
    edit->setObjectName(QStringLiteral("editMenu"));
    m_undoAction = addItem(edit, "undoAction", QStringLiteral("Deshacer"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redoAction = addItem(edit, "redoAction", QStringLiteral("Rehacer"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Both stay disabled until showUndoState() reads the ring, which initialise() does.
    m_undoAction->setEnabled(false);
    m_redoAction->setEnabled(false);
    edit->addSeparator();
    QAction* instruments = addItem(edit, "instrumentsAction", QStringLiteral("Instrumentos"), QKeySequence(Qt::Key_I));
    connect(instruments, &QAction::triggered, this, &MainWindow::instrumentsRequested);
    connect(m_undoAction, &QAction::triggered, this, &MainWindow::undo);
    connect(m_redoAction, &QAction::triggered, this, &MainWindow::redo);

    QMenu* view = menuBar()->addMenu(QStringLiteral("Ver"));
    view->setObjectName(QStringLiteral("viewMenu"));
    QAction* redrawAction = addItem(view, "redrawAction", QStringLiteral("Redibujar"));
    connect(redrawAction, &QAction::triggered, this, &MainWindow::redraw);
    QMenu* background = view->addMenu(QStringLiteral("Color de Fondo"));
    // The group makes the three background items exclusive, so checking one unchecks the others.
    auto* group = new QActionGroup(background);
    m_blackBackgroundAction = addItem(background, "blackBackgroundAction", QStringLiteral("Negro"));
    m_whiteBackgroundAction = addItem(background, "whiteBackgroundAction", QStringLiteral("Blanco"));
    m_otherBackgroundAction = addItem(background, "otherBackgroundAction", QStringLiteral("Otro..."));
    for (QAction* a : {m_blackBackgroundAction, m_whiteBackgroundAction, m_otherBackgroundAction}) {
        a->setCheckable(true);
        // They show the stored background; changing it comes with the canvas commands.
        a->setEnabled(false);
        group->addAction(a);
    }
    // Black is only the starting mark; showBackgroundItem() moves the check to match the canvas
    // colour.
    m_blackBackgroundAction->setChecked(true);

    QAction* preferences = menuBar()->addAction(QStringLiteral("Configurar    "));
    preferences->setObjectName(QStringLiteral("preferencesAction"));
    connect(preferences, &QAction::triggered, this, &MainWindow::preferencesRequested);
}

void MainWindow::buildCentralArea()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    m_canvasScrollBox = new QScrollArea(central);
    m_canvasScrollBox->setObjectName(QStringLiteral("canvasScrollBox"));
    m_canvasScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_canvasScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_canvasScrollBox->setFrameShape(QFrame::NoFrame);
    m_canvasView = new CanvasView(m_canvas, m_canvasScrollBox);
    m_canvasView->setObjectName(QStringLiteral("canvasView"));
    m_canvasScrollBox->setWidget(m_canvasView);
    // The box shows one column less than a new canvas has, and exactly the canvas height.
    m_canvasScrollBox->setFixedSize(layout::VisibleColumns,
                                    m_canvas.height() + m_canvasScrollBox->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(m_canvasScrollBox);
    m_markerStrip = new MarkerStripView(specialEvents(), central);
    m_markerStrip->setObjectName(QStringLiteral("markerStrip"));
    // The strip takes the box's width so that its markers line up with the visible columns.
    m_markerStrip->setFixedWidth(m_canvasScrollBox->width());
    layout->addWidget(m_markerStrip);
    // Markers are redrawn whenever the canvas scrolls or is pressed, using the scroll offset in
    // showMarkers().
    connect(m_canvasScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, this, &MainWindow::showMarkers);
    connect(m_canvasView, &CanvasView::pressed, this, &MainWindow::showMarkers);

    // As a child of the canvas view the label is drawn over the canvas; it starts hidden and the
    // position timer hides it again.
    m_noteLabel = new QLabel(m_canvasView);
    m_noteLabel->setObjectName(QStringLiteral("noteLabel"));
    m_noteLabel->hide();

    layout->addWidget(buildControls(central));
    layout->addStretch();
    setCentralWidget(central);
}

QWidget* MainWindow::buildControls(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("controlPanel"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    m_colourPanel = new ColourPanel(panel);
    m_colourPanel->setObjectName(QStringLiteral("colourPanel"));
    row->addWidget(m_colourPanel);
    m_channelBoxes = new ChannelBoxes(m_channels, panel);
    m_channelBoxes->setObjectName(QStringLiteral("channelBoxes"));
    row->addWidget(m_channelBoxes);
    row->addStretch();

    auto* tempoColumn = new QVBoxLayout;
    m_tempoSlider = new QSlider(Qt::Horizontal, panel);
    m_tempoSlider->setObjectName(QStringLiteral("tempoSlider"));
    m_tempoSlider->setRange(2000, 50000);
    m_tempoSlider->setValue(int(DefaultTempo));
    m_tempoSlider->setToolTip(QStringLiteral("Velocidad de reproducción"));
    m_tempoSlider->setMinimumWidth(160);
    m_tempoLabel = new QLabel(QStringLiteral("Velocidad : 100"), panel);
    m_tempoLabel->setObjectName(QStringLiteral("tempoLabel"));
    tempoColumn->addWidget(m_tempoLabel);
    tempoColumn->addWidget(m_tempoSlider);
    tempoColumn->addStretch();
    auto* instruments = new QPushButton(QStringLiteral("Instrumentos"), panel);
    instruments->setObjectName(QStringLiteral("instrumentsButton"));
    connect(instruments, &QPushButton::clicked, this, &MainWindow::instrumentsRequested);
    tempoColumn->addWidget(instruments);
    row->addLayout(tempoColumn);

    // When the colour panel's slider gives up focus, the keyboard focus returns to the tempo
    // slider.
    connect(m_colourPanel, &ColourPanel::sliderReleasedFocus, m_tempoSlider, [this] { m_tempoSlider->setFocus(); });
    connect(m_tempoSlider, &QSlider::valueChanged, this, &MainWindow::applyTempo);
    return panel;
}

// The interval is always updated; a label that does not expire has its timer stopped, so it stays
// until something else hides it.
void MainWindow::setPositionLabelTimer(int intervalMs, bool expires)
{
    m_positionLabelTimer->setInterval(intervalMs);
    if (expires)
        m_positionLabelTimer->start();
    else
        m_positionLabelTimer->stop();
}

void MainWindow::setSaturationMinimum(int minimum) { m_colourPanel->setSaturationMinimum(minimum); }

// The undo history is reset only after the fill, so its first picture is the cleared canvas, and
// the work counts as saved, so closing straight away asks nothing. Tempo and time division go only
// to ports whose output is open; allNotesOff() then applies to the whole bank.
void MainWindow::initialise()
{
    m_colourPanel->startUp();
    m_tempoSlider->setFocus();
    m_canvas.fill(m_canvas.backgroundColour());
    m_undo.reset(m_canvas.image());
    showUndoState();
    m_workSaved = true;
    for (int d = 0; d < MidiPortBank::Count; ++d) {
        if (m_ports.port(d).outputOpen()) {
            m_ports.port(d).setTempo(DefaultTempo);
            m_ports.port(d).setTimeDivision(DefaultTimeDivision);
        }
    }
    m_ports.allNotesOff();
    m_timeDivision = DefaultTimeDivision;
    applyTempo();
    canvasChanged();
    showMarkers();
}

void MainWindow::applyTempo()
{
    // A zero division would divide by zero in the bpm formula below, so it falls back to the
    // default.
    if (m_timeDivision == 0)
        m_timeDivision = DefaultTimeDivision;
    const int position = m_tempoSlider->value();
    // The label shows beats per minute as 60,000,000 / (position × division); at the defaults,
    // 5000 × 120 = 600,000 gives 100, which matches the label's starting text.
    m_tempoLabel->setText(QStringLiteral("Velocidad :%1 bpm").arg(60000000 / (qint64(position) * m_timeDivision)));
    // The playing flag goes to sendTempo() along with the value; m_tempo records the slider
    // position only after it has been sent.
    m_ports.sendTempo(std::uint32_t(position), m_timeDivision, m_playing);
    m_tempo = std::uint32_t(position);
}

void MainWindow::showMarkers()
{
    m_markerStrip->showMarkers(m_canvasScrollBox->horizontalScrollBar()->value(), m_canvas.width());
}

void MainWindow::applySettings(const SettingsValues& values) { m_canvas.setBackgroundColour(values.background); }

void MainWindow::collectSettings(SettingsValues& values) const { values.background = m_canvas.backgroundColour(); }

void MainWindow::showBackgroundItem()
{
    // Pure black (0) and pure white (0xFFFFFF) check their own items; every other colour checks
    // "Otro...".
    const std::uint32_t bg = m_canvas.backgroundColour();
    (bg == 0          ? m_blackBackgroundAction
     : bg == 0xFFFFFF ? m_whiteBackgroundAction
                      : m_otherBackgroundAction)
        ->setChecked(true);
}

bool MainWindow::canClose()
{
    // While printing, the window refuses to close without asking anything.
    if (m_printing)
        return false;
    bool canClose = true;
    // The question asks whether the user is sure they do not want to save; only Yes lets the close
    // go ahead.
    if (!m_workSaved)
        canClose = showMessage(QStringLiteral(" "), QStringLiteral("Esta seguro de que NO quiere grabar su obra ?"),
                               MsgButtons::YesNo, 1, MsgIcon::Question) == MsgAnswer::Yes;
    // Notes are silenced whether or not the close is allowed.
    m_ports.allNotesOff();
    return canClose;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A refused close leaves the inputs running and emits nothing.
    if (!canClose()) {
        event->ignore();
        return;
    }
    // MIDI input stops on every input device in use.
    m_ports.stopSelectedInputs();
    event->accept();
    emit closed();
}

void MainWindow::showUndoState()
{
    m_undoAction->setEnabled(m_undo.undoEnabled());
    m_redoAction->setEnabled(m_undo.redoEnabled());
}

// Stores the current picture in the ring, then updates the enabled state of the undo and redo
// items to match.
void MainWindow::takeSnapshot()
{
    m_undo.takeSnapshot(m_canvas.image());
    showUndoState();
}

// step is UndoRing::undo or UndoRing::redo; the canvas is replaced only when the step yields a
// picture, but the menu state and canvas size are refreshed either way.
void MainWindow::loadSnapshot(bool (UndoRing::*step)(QImage&))
{
    QImage picture;
    if ((m_undo.*step)(picture))
        m_canvas.assign(picture);
    showUndoState();
    canvasChanged();
}

void MainWindow::undo() { loadSnapshot(&UndoRing::undo); }

void MainWindow::redo() { loadSnapshot(&UndoRing::redo); }

// Repaints both the window and the canvas view without changing the picture.
void MainWindow::redraw()
{
    update();
    m_canvasView->update();
}

// Resizes the view to the canvas, which a restored picture of another width needs.
void MainWindow::canvasChanged() { m_canvasView->syncSize(); }
