/*
 * Builds and wires the main window: a fixed-width scroll box around the canvas view, the marker
 * strip below it, a panel with the colour controls, channel boxes and tempo slider, and the menu
 * bar. The window owns the canvas, the MIDI ports wrapper and the undo ring. It reaches other
 * windows only through std::function hooks such as silenceAllNotes, showInstruments and the
 * preferences callbacks. The constructor builds the widgets, setPreferences links the preferences
 * dialog, and InitMainWindow runs afterwards to clear the canvas, reset undo, set the device tempo
 * and refresh the labels. Closing goes through FormCloseQuery, which can refuse, and then
 * FormClose, which stops MIDI input.
 */
#include "app/TForm1.h"

#include "app/Messages.h"
#include "app/TForm6.h"
#include "canvas/CanvasView.h"
#include "canvas/ColourPanel.h"
#include "events/MarkerStripView.h"
#include "events/SpecialEventList.h"
#include "midi/ChannelBoxes.h"
#include "midi/MidiPorts.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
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

// Adds a menu item with an object name so other windows and tests can find it by name; an empty
// key sequence leaves the item without a shortcut.
QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {})
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

} // namespace

TForm1::TForm1(MidiSystem& midi, QWidget* parent)
    : QMainWindow(parent), m_ports(std::make_unique<MidiPorts>(midi))
{
    // The default silencing hook sends all-notes-off through the ports wrapper; the member is
    // public so other code may replace it, and callers below still test it for emptiness.
    silenceAllNotes = [this] { m_ports->AllNotesOff(); };
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Lumisona"));
    // The central area is built before the menus; both only create and connect widgets, and the
    // canvas already exists as a member by then.
    buildCentralArea();
    buildMenus();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // Timer1 is created stopped and starts only through setPositionLabelTimer; each timeout hides
    // the note label shown over the canvas.
    connect(Timer1, &QTimer::timeout, this, [this] { NoteLabel->hide(); });
}

TForm1::~TForm1() = default;

void TForm1::buildMenus()
{
    Archivo1 = menuBar()->addMenu(QStringLiteral("Archivo   "));
    Archivo1->setObjectName(QStringLiteral("Archivo1"));
    Archivo1->addSeparator();
    Exit1 = addItem(Archivo1, "Exit1", QStringLiteral("Salir"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Editar"));
    edit->setObjectName(QStringLiteral("Edit1"));
    Undo1 = addItem(edit, "Undo1", QStringLiteral("Deshacer"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = addItem(edit, "Redo1", QStringLiteral("Rehacer"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Both stay disabled until showUndoState reads the undo ring, which InitMainWindow does after
    // resetting it.
    Undo1->setEnabled(false);
    Redo1->setEnabled(false);
    edit->addSeparator();
    Instrumentos1 = addItem(edit, "Instrumentos1", QStringLiteral("Instrumentos"), QKeySequence(Qt::Key_I));
    connect(Instrumentos1, &QAction::triggered, this, &TForm1::Instrumentos1Click);
    connect(Undo1, &QAction::triggered, this, &TForm1::Undo1Click);
    connect(Redo1, &QAction::triggered, this, &TForm1::Redo1Click);

    QMenu* view = menuBar()->addMenu(QStringLiteral("Ver"));
    view->setObjectName(QStringLiteral("Ver1"));
    Redraw1 = addItem(view, "Redraw1", QStringLiteral("Redibujar"));
    connect(Redraw1, &QAction::triggered, this, &TForm1::Redraw1Click);
    QMenu* background = view->addMenu(QStringLiteral("Color de Fondo"));
    auto* group = new QActionGroup(background);
    Black1 = addItem(background, "Black1", QStringLiteral("Negro"));
    White1 = addItem(background, "White1", QStringLiteral("Blanco"));
    Other1 = addItem(background, "Other1", QStringLiteral("Otro..."));
    for (QAction* a : {Black1, White1, Other1}) {
        a->setCheckable(true);
        // They show the stored background; changing it comes with the canvas commands.
        a->setEnabled(false);
        group->addAction(a);
    }
    // Black is checked at build time; checkBackgroundItem later checks the item matching the
    // loaded background, and the exclusive group unchecks the rest.
    Black1->setChecked(true);

    // Configurar1 is an action placed straight on the menu bar, so a click runs it without opening
    // a drop-down.
    Configurar1 = menuBar()->addAction(QStringLiteral("Configurar    "));
    Configurar1->setObjectName(QStringLiteral("Configurar1"));
    connect(Configurar1, &QAction::triggered, this, &TForm1::Configurar1Click);
}

void TForm1::buildCentralArea()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    ScrollBox1 = new QScrollArea(central);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The horizontal bar is always shown, and its hinted height is added to the box height below
    // so the bar never covers canvas rows.
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    Image1 = new CanvasView(m_canvas, ScrollBox1);
    ScrollBox1->setWidget(Image1);
    // The box shows 724 columns and exactly the canvas height.
    ScrollBox1->setFixedSize(724, m_canvas.height() + ScrollBox1->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(ScrollBox1);
    Image3 = new MarkerStripView(specialEvents(), central);
    // The marker strip takes the scroll box's width so its markers line up with the visible canvas
    // columns.
    Image3->setFixedWidth(ScrollBox1->width());
    layout->addWidget(Image3);
    // Markers are redrawn on every horizontal scroll and on each press on the canvas, using the
    // scroll offset as the left edge.
    connect(ScrollBox1->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TForm1::ShowMarkers);
    connect(Image1, &CanvasView::pressed, this, &TForm1::ShowMarkers);

    // As a child of the canvas view, the note label is drawn over the canvas and scrolls with it;
    // it starts hidden.
    NoteLabel = new QLabel(Image1);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->hide();

    auto* panel = new QWidget(central);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    m_colourPanel = new ColourPanel(panel);
    row->addWidget(m_colourPanel);
    m_channelBoxes = new ChannelBoxes(panel);
    row->addWidget(m_channelBoxes);
    row->addStretch();

    auto* tempoColumn = new QVBoxLayout;
    TrackBar2 = new QSlider(Qt::Horizontal, panel);
    TrackBar2->setObjectName(QStringLiteral("TrackBar2"));
    TrackBar2->setRange(2000, 50000);
    // 5000 gives 100 bpm with the default time division of 120 (60000000 / (5000 × 120) = 100),
    // which matches the label's starting text.
    TrackBar2->setValue(5000);
    TrackBar2->setToolTip(QStringLiteral("Velocidad de reproducción"));
    TrackBar2->setMinimumWidth(160);
    Label1 = new QLabel(QStringLiteral("Velocidad : 100"), panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    tempoColumn->addWidget(Label1);
    tempoColumn->addWidget(TrackBar2);
    tempoColumn->addStretch();
    Button3 = new QPushButton(QStringLiteral("Instrumentos"), panel);
    Button3->setObjectName(QStringLiteral("Button3"));
    connect(Button3, &QPushButton::clicked, this, &TForm1::Instrumentos1Click);
    tempoColumn->addWidget(Button3);
    row->addLayout(tempoColumn);
    layout->addWidget(panel);
    layout->addStretch();
    setCentralWidget(central);

    // Lets the colour panel move keyboard focus to the tempo slider.
    m_colourPanel->focusTempo = [this] { TrackBar2->setFocus(); };
    // The signal is connected after setValue, so the start value sends nothing; InitMainWindow
    // calls TrackBar2Change itself once the ports are set up.
    connect(TrackBar2, &QSlider::valueChanged, this, &TForm1::TrackBar2Change);
}

void TForm1::setPreferences(TForm6* preferences)
{
    m_preferences = preferences;
    // Each hook routes a preferences control into this window: the position-label timer, the
    // colour panel's saturation floor, and disabling this window while the preferences dialog is
    // visible.
    m_preferences->positionLabelTimer = [this](int ms, bool on) { setPositionLabelTimer(ms, on); };
    m_preferences->saturationMinimum = [this](int minimum) { m_colourPanel->setSaturationMinimum(minimum); };
    m_preferences->shownChanged = [this](bool shown) { setEnabled(!shown); };
}

void TForm1::setPositionLabelTimer(int intervalMs, bool enabled)
{
    // The interval is set even when the timer is being stopped, so the next start uses the latest
    // value.
    Timer1->setInterval(intervalMs);
    if (enabled)
        Timer1->start();
    else
        Timer1->stop();
}

void TForm1::InitMainWindow()
{
    m_colourPanel->VelocityChange();
    m_colourPanel->SaturationChange();
    m_colourPanel->VelocityChange();
    m_canvas.fill(m_canvas.backgroundColour());
    m_undo.reset(m_canvas.image());
    showUndoState();
    WorkSaved = true;
    // Only ports with an open output get the starting tempo 5000 and time division 120, the same
    // pair the slider and timeDivision use.
    for (int d = 0; d < MidiPorts::Count; ++d) {
        if (m_ports->port(d).outputOpen()) {
            m_ports->port(d).SetTempo(5000);
            m_ports->port(d).SetTimeDiv(120);
        }
    }
    if (silenceAllNotes)
        silenceAllNotes();
    timeDivision = 120;
    // Refreshes the speed label and sends the slider's current tempo to the ports now that
    // timeDivision is set.
    TrackBar2Change();
    canvasChanged();
    ShowMarkers();
}

void TForm1::TrackBar2Change()
{
    // A zero time division would divide by zero in the label formula, so it falls back to 120.
    if (timeDivision == 0)
        timeDivision = 120;
    const int position = TrackBar2->value();
    // The product is widened to 64 bits before dividing; with a division of 120 the slider ends
    // give 2000 → 250 bpm and 50000 → 10 bpm.
    Label1->setText(QStringLiteral("Velocidad :%1 bpm").arg(60000000 / (qint64(position) * timeDivision)));
    m_ports->sendTempo(std::uint32_t(position), timeDivision, playing);
    // tempo records the slider value after the ports have been told, whether or not playback is
    // running.
    tempo = std::uint32_t(position);
}

void TForm1::ShowMarkers()
{
    Image3->ShowMarkers(ScrollBox1->horizontalScrollBar()->value(), m_canvas.width());
}

void TForm1::applySettings(const SettingsValues& values)
{
    m_canvas.setBackgroundColour(values.background);
    for (int d = 0; d < MidiPorts::Count; ++d) {
        // Any nonzero stored device flag selects the device; collectSettings writes the flags back
        // as 1 or 0.
        m_ports->selectedOutputs[std::size_t(d)] = values.midiDev[std::size_t(d)] != 0;
        m_ports->selectedInputs[std::size_t(d)] = values.midiInDev[std::size_t(d)] != 0;
    }
}

void TForm1::collectSettings(SettingsValues& values) const
{
    values.background = m_canvas.backgroundColour();
    for (int d = 0; d < MidiPorts::Count; ++d) {
        values.midiDev[std::size_t(d)] = m_ports->selectedOutputs[std::size_t(d)] ? 1 : 0;
        values.midiInDev[std::size_t(d)] = m_ports->selectedInputs[std::size_t(d)] ? 1 : 0;
    }
}

void TForm1::checkBackgroundItem()
{
    const std::uint32_t bg = m_canvas.backgroundColour();
    (bg == 0 ? Black1 : bg == 0xFFFFFF ? White1 : Other1)->setChecked(true);
}

bool TForm1::FormCloseQuery()
{
    // While printing, closing is refused outright and notes are not silenced.
    if (printing)
        return false;
    bool canClose = true;
    // With unsaved work the user must answer Yes to leave without saving; any other answer keeps
    // the window open.
    if (!WorkSaved)
        canClose = showMessage(QStringLiteral(" "), QStringLiteral("Esta seguro de que NO quiere grabar su obra ?"),
                               MsgButtons::YesNo, 1, MsgIcon::Question) == MsgAnswer::Yes;
    // Notes are silenced whether or not the close goes ahead.
    if (silenceAllNotes)
        silenceAllNotes();
    return canClose;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A refused query ignores the event, so the window stays open and FormClose does not run.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    // Only inputs selected in the settings are stopped; output ports are left as they are.
    for (int d = 0; d < MidiPorts::Count; ++d)
        if (m_ports->selectedInputs[std::size_t(d)])
            m_ports->port(d).InStop();
}

void TForm1::Exit1Click() { close(); }

void TForm1::showUndoState()
{
    Undo1->setEnabled(m_undo.undoEnabled());
    Redo1->setEnabled(m_undo.redoEnabled());
}

void TForm1::TakeSnapshot()
{
    m_undo.TakeSnapshot(m_canvas.image());
    showUndoState();
}

// step is Undo or Redo of the undo ring; it fills picture and the canvas is replaced only when it
// returns true, while the menu states and the view size are refreshed every time.
void TForm1::loadSnapshot(bool (UndoRing::*step)(QImage&))
{
    QImage picture;
    if ((m_undo.*step)(picture))
        m_canvas.assign(picture);
    showUndoState();
    canvasChanged();
}

void TForm1::Undo1Click() { loadSnapshot(&UndoRing::Undo); }

void TForm1::Redo1Click() { loadSnapshot(&UndoRing::Redo); }

void TForm1::Redraw1Click()
{
    update();
    Image1->update();
}

// Asks the canvas view to match its size to the canvas after the picture may have changed.
void TForm1::canvasChanged() { Image1->syncSize(); }

void TForm1::Instrumentos1Click()
{
    // Does nothing until the showInstruments hook is installed; both the menu item and the
    // Instrumentos button land here.
    if (showInstruments)
        showInstruments();
}

void TForm1::Configurar1Click()
{
    // Before setPreferences has been called there is no dialog to show.
    if (m_preferences)
        m_preferences->show();
}
