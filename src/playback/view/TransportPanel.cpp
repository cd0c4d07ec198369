/*
 * Builds the transport controls and actions and connects them to Player, MediaPlayback,
 * PresentationWindow and an optional MidiRecorder. User commands (play, stop, rewind, record,
 * echo, tempo, pointer) go to Player. Player's signals come back to update the button states, the
 * position bar and field, the presentation picture, sounds and video, and the recording steps.
 * bindPreferences() writes each bound toggle to the preferences, and showStored() reads them back
 * into the controls, so bindPreferences() must come first. The flags m_userPointerChange and
 * m_showingTempo tell updates made by the program apart from changes made by the user.
 */
#include "playback/view/TransportPanel.h"

#include "core/Preferences.h"

#include "canvas/ScoreCanvas.h"
#include "core/Messages.h"
#include "events/MidiRecorder.h"
#include "midi/ChannelSetup.h"
#include "midi/MidiPortBank.h"
#include "playback/Player.h"
#include "playback/view/MediaPlayback.h"
#include "playback/view/PresentationWindow.h"
#include "ui/Accessible.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lumisona::playback {

namespace {

// The action is owned by `owner`; an empty key sequence leaves it without a shortcut.
QAction* newAction(QObject* owner, const char* name, const QString& caption, const QKeySequence& shortcut = {})
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

// The action is added to the group, so checking it unchecks the group's other members when the
// group is exclusive, which is the QActionGroup default.
QAction* newChoice(QActionGroup* group, const char* name, const QString& caption)
{
    QAction* a = newAction(group, name, caption);
    a->setCheckable(true);
    group->addAction(a);
    return a;
}

// The wait cursor for as long as a command runs.
struct WaitCursor {
    // The cursor is overridden on construction and restored on destruction, so every return path
    // out of the command's scope restores it.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TransportPanel::TransportPanel(Player& player, const canvas::ScoreCanvas& canvas, midi::ChannelSetup& channels,
                               QWidget* parent)
    : QWidget(parent), m_player(player), m_canvas(canvas), m_channels(channels)
{
    setObjectName(QStringLiteral("transportPanel"));
    // The window flags make the presentation a top-level window of its own, even though this panel
    // is its parent; it reads the same canvas the player plays.
    m_presentation = new PresentationWindow(canvas, this);
    m_media = new MediaPlayback(this);
    buildControls();
    buildActions();

    connect(&m_player, &Player::playingChanged, this, &TransportPanel::showPlaying);
    connect(&m_player, &Player::displayedColumnChanged, this, &TransportPanel::showDisplayedColumn);
    // The presentation draws these steps only after prepare() has given it a picture.
    connect(&m_player, &Player::columnsPlayed, m_presentation, &PresentationWindow::columnsPlayed);
    connect(&m_player, &Player::wrapped, m_presentation, &PresentationWindow::restartPage);
    // A stop ends all sounds and the video without a videoFinished, hides the presentation, and
    // shows the player's current column again.
    connect(&m_player, &Player::stopped, this, [this] {
        m_media->stopAll();
        m_presentation->hide();
        showDisplayedColumn(m_player.currentColumn());
    });
    // A sound announced ahead is loaded early, so the later soundRequested for the same path
    // starts at once.
    connect(&m_player, &Player::soundAhead, m_media, &MediaPlayback::prepareSound);
    connect(&m_player, &Player::soundRequested, m_media, &MediaPlayback::playSound);
    connect(&m_player, &Player::videoRequested, this, &TransportPanel::playVideo);
    // Whether the video ended or failed, the player resumes.
    connect(m_media, &MediaPlayback::videoFinished, &m_player, &Player::resumeAfterMedia);
    connect(m_media, &MediaPlayback::videoFailed, this,
            [](const QString& title, const QString& text) { core::showMessage(title, text); });
    connect(m_presentation, &PresentationWindow::stopRequested, this, &TransportPanel::stopCommand);
}

TransportPanel::~TransportPanel() = default;

void TransportPanel::buildControls()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* positionRow = new QHBoxLayout;
    m_positionBar = new QScrollBar(Qt::Horizontal, this);
    m_positionBar->setObjectName(QStringLiteral("positionBar"));
    m_positionBar->setToolTip(QStringLiteral("Posición del Puntero en el dibujo"));
    ui::accessible::describe(m_positionBar, QStringLiteral("Posición de reproducción"));
    m_positionBar->setPageStep(10);
    // The field is read-only; only the pointer handlers write it.
    m_positionField = new QLineEdit(QStringLiteral("0"), this);
    m_positionField->setObjectName(QStringLiteral("positionField"));
    m_positionField->setReadOnly(true);
    m_positionField->setMaximumWidth(70);
    ui::accessible::describe(m_positionField, QStringLiteral("Columna del puntero"),
                             QStringLiteral("Columna del dibujo donde está el puntero de posición"));
    positionRow->addWidget(m_positionBar, 1);
    positionRow->addWidget(m_positionField);
    column->addLayout(positionRow);

    auto* row = new QHBoxLayout;
    // Each button is appended to the row in creation order, so rewind comes first and play second.
    auto button = [this, row](const char* name, QStyle::StandardPixmap icon, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        ui::accessible::describe(b, hint, hint);
        b->setAutoRaise(false);
        row->addWidget(b);
        return b;
    };
    m_rewindButton = button("rewindButton", QStyle::SP_MediaSkipBackward, QStringLiteral("Retroceder"));
    m_playButton = button("playButton", QStyle::SP_MediaPlay, QStringLiteral("Reproducir"));
    m_playButton->setCheckable(true);
    auto* reset = new QToolButton(this);
    reset->setObjectName(QStringLiteral("resetButton"));
    reset->setText(QStringLiteral("Reset"));
    ui::accessible::describe(reset, QStringLiteral("Reset"), QStringLiteral("Reiniciar dispositivo MIDI"));
    row->addWidget(reset);
    auto box = [this, row](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QCheckBox(caption, this);
        b->setObjectName(QLatin1String(name));
        ui::accessible::describe(b, caption, hint);
        row->addWidget(b);
        return b;
    };
    m_loopBox = box("loopBox", QStringLiteral("Repetir"), QStringLiteral("Repetir infinitas veces."));
    m_autoStopBox =
        box("autoStopBox", QStringLiteral("Parada automática"), QStringLiteral("Detener, si ya no hay mas notas"));
    m_fullScreenBox =
        box("fullScreenBox", QStringLiteral("Pantalla completa"), QStringLiteral("Reproducir a pantalla completa"));
    m_recordButton = new QToolButton(this);
    m_recordButton->setObjectName(QStringLiteral("recordButton"));
    QPixmap dot(16, 16);
    dot.fill(Qt::transparent);
    {
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(220, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 12, 12);
    }
    m_recordButton->setIcon(QIcon(dot));
    m_recordButton->setCheckable(true);
    ui::accessible::describe(m_recordButton, QStringLiteral("Grabar MIDI"), QStringLiteral("Grabar MIDI"));
    // Index 2 puts the record button after rewind and play, just before Reset.
    row->insertWidget(2, m_recordButton);
    m_echoBox = box("echoBox", QStringLiteral("MIDI Echo"),
                    QStringLiteral("Enviar lo que llega de las entradas MIDI a las salidas de sus canales"));
    row->addStretch();

    auto* tempoColumn = new QVBoxLayout;
    m_tempoLabel = new QLabel(QStringLiteral("Velocidad : 100"), this);
    m_tempoLabel->setObjectName(QStringLiteral("tempoLabel"));
    m_tempoSlider = new QSlider(Qt::Horizontal, this);
    m_tempoSlider->setObjectName(QStringLiteral("tempoSlider"));
    // The slider value is passed to Player::setTempo; setTempoPosition() takes microseconds per
    // quarter note and clamps them to this range.
    m_tempoSlider->setRange(2000, 50000);
    m_tempoSlider->setValue(int(Player::DefaultTempo));
    ui::accessible::describe(m_tempoSlider, QStringLiteral("Velocidad"), QStringLiteral("Velocidad de reproducción"));
    m_tempoSlider->setMinimumWidth(160);
    tempoColumn->addWidget(m_tempoLabel);
    tempoColumn->addWidget(m_tempoSlider);
    row->addLayout(tempoColumn);
    // The device volume, kept out of sight.
    m_volumeSlider = new QSlider(Qt::Horizontal, this);
    m_volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    m_volumeSlider->setRange(0, 255);
    m_volumeSlider->setVisible(false);
    ui::accessible::describe(m_volumeSlider, QStringLiteral("Volumen del dispositivo"),
                             QStringLiteral("Volumen izquierdo y derecho del dispositivo MIDI de referencia"));
    column->addLayout(row);

    // Clicking a checkable button flips its check state, so it is first reset to the real playing
    // state; showPlaying() then updates it from Player::playingChanged.
    connect(m_playButton, &QToolButton::clicked, this, [this] {
        // The button stays down while playing; a click while down stops.
        m_playButton->setChecked(m_player.playing());
        playCommand();
    });
    connect(m_rewindButton, &QToolButton::clicked, this, &TransportPanel::rewindCommand);
    connect(reset, &QToolButton::clicked, this, [this] { m_player.resetDevices(); });
    connect(m_loopBox, &QCheckBox::toggled, this, [this](bool on) {
        m_player.setLoop(on);
        focusTempo();
    });
    // Only a user click is handled here (clicked, not toggled), and turning auto stop on or off
    // also clears looping.
    connect(m_autoStopBox, &QCheckBox::clicked, this, [this](bool on) {
        m_player.setAutoStop(on);
        m_loopBox->setChecked(false);
        focusTempo();
    });
    // The button is reset to the recorder's real state; recordCommand() sets it again once it
    // knows the outcome.
    connect(m_recordButton, &QToolButton::clicked, this, [this] {
        // Down while recording; the command decides.
        m_recordButton->setChecked(m_recorder && m_recorder->recording());
        recordCommand();
    });
    connect(m_echoBox, &QCheckBox::clicked, this, &TransportPanel::setEcho);
    // tempoChosen is left out while setTempoPosition() moves the slider, so only a user move
    // reports a chosen tempo.
    connect(m_tempoSlider, &QSlider::valueChanged, this, [this] {
        applyTempo();
        if (!m_showingTempo)
            emit tempoChosen();
    });
    connect(m_volumeSlider, &QSlider::valueChanged, &m_player, &Player::setVolume);
    connect(m_positionBar, &QScrollBar::valueChanged, this, &TransportPanel::pointerScrolled);
}

void TransportPanel::buildActions()
{
    // Play and stop share Space; keeping only one of them enabled avoids an ambiguous shortcut,
    // and showPlaying() swaps which one that is.
    m_playAction = newAction(this, "playAction", QStringLiteral("Reproducir"), QKeySequence(Qt::Key_Space));
    m_stopAction = newAction(this, "stopAction", QStringLiteral("Detener"), QKeySequence(Qt::Key_Space));
    m_stopAction->setEnabled(false); // Space plays or stops, whichever applies
    m_rewindAction = newAction(this, "rewindAction", QStringLiteral("Retroceder"), QKeySequence(Qt::Key_W));
    m_resetAction = newAction(this, "resetAction", QStringLiteral("Reset"), QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(m_playAction, &QAction::triggered, this, &TransportPanel::playCommand);
    connect(m_stopAction, &QAction::triggered, this, &TransportPanel::stopCommand);
    connect(m_rewindAction, &QAction::triggered, this, &TransportPanel::rewindCommand);
    connect(m_resetAction, &QAction::triggered, this, [this] { m_player.resetDevices(); });
    m_recordAction = newAction(this, "recordAction", QStringLiteral("Grabar"), QKeySequence(Qt::Key_R));
    connect(m_recordAction, &QAction::triggered, this, &TransportPanel::recordCommand);

    auto* modes = new QActionGroup(this);
    m_normalAction = newChoice(modes, "normalModeAction", QStringLiteral("Normal"));
    m_chordsAction = newChoice(modes, "chordsModeAction", QStringLiteral("Acordes (una columna estirada)"));
    m_normalAction->setChecked(true);
    auto* follow = new QActionGroup(this);
    m_pageFollowAction = newChoice(follow, "pageFollowAction", QStringLiteral("Seguimiento por pagina"));
    m_uniformFollowAction = newChoice(follow, "uniformFollowAction", QStringLiteral("Seguimiento uniforme"));
    m_pageFollowAction->setChecked(true);
    m_zoomGroup = new QActionGroup(this);
    // One choice per zoom level, x2 to x5, each carrying its level as data, with x3 checked at
    // first.
    for (int z = 2; z <= 5; ++z) {
        QAction* a = newChoice(m_zoomGroup, "", QStringLiteral("x%1").arg(z));
        a->setObjectName(QStringLiteral("zoom%1Action").arg(z));
        a->setData(z);
        a->setChecked(z == 3);
    }
    // preparePresentation() reads m_storedZoom rather than the checked action.
    connect(m_zoomGroup, &QActionGroup::triggered, this,
            [this](QAction* a) { m_storedZoom = std::uint8_t(a->data().toInt()); });
    m_clearPreviousAction = newAction(this, "clearPreviousAction", QStringLiteral("Borrar pantalla anterior"));
    m_clearPreviousAction->setCheckable(true);
    m_centreLineAction = newAction(this, "centreLineAction", QStringLiteral("Linea vertical al centro"));
    m_centreLineAction->setCheckable(true);
    // The shortcuts work wherever the focus is in the main window.
    addActions({m_playAction, m_stopAction, m_rewindAction, m_resetAction, m_recordAction});
    for (QAction* a : {m_playAction, m_stopAction, m_rewindAction, m_resetAction, m_recordAction})
        a->setShortcutContext(Qt::WindowShortcut);
}

void TransportPanel::fillMenu(QMenu* menu)
{
    menu->addAction(m_playAction);
    menu->addAction(m_stopAction);
    menu->addAction(m_rewindAction);
    menu->addAction(m_resetAction);
    menu->addAction(m_recordAction);
    menu->addSeparator();
    QMenu* presentation = menu->addMenu(QStringLiteral("Pantalla completa"));
    presentation->setObjectName(QStringLiteral("presentationMenu"));
    QMenu* normal = presentation->addMenu(QStringLiteral("Normal"));
    normal->setObjectName(QStringLiteral("normalMenu"));
    normal->addAction(m_normalAction);
    normal->addSeparator();
    normal->addAction(m_pageFollowAction);
    normal->addAction(m_uniformFollowAction);
    presentation->addAction(m_chordsAction);
    presentation->addSeparator();
    // The zoom choices appear in the menu in the group's order, x2 first.
    presentation->addActions(m_zoomGroup->actions());
    presentation->addSeparator();
    presentation->addAction(m_clearPreviousAction);
    presentation->addAction(m_centreLineAction);
}

void TransportPanel::focusTempo() { m_tempoSlider->setFocus(); }

void TransportPanel::applyTempo()
{
    const int position = m_tempoSlider->value();
    m_player.setTempo(position);
    m_tempoLabel->setText(Player::tempoText(position, m_player.timeDivision()));
}

void TransportPanel::setTempoPosition(int microsPerQuarter)
{
    // m_showingTempo is true until the function returns, which silences tempoChosen.
    const QScopedValueRollback showing(m_showingTempo, true);
    // The value is clamped to the slider range: 60000 becomes 50000 and 1000 becomes 2000.
    m_tempoSlider->setValue(std::clamp(microsPerQuarter, m_tempoSlider->minimum(), m_tempoSlider->maximum()));
    // setValue() emits nothing when the value is unchanged, so the tempo is applied explicitly as
    // well.
    applyTempo();
}

void TransportPanel::setTimeDivision(std::uint32_t ticksPerQuarter)
{
    m_player.setTimeDivision(ticksPerQuarter);
    // The tempo label depends on the time division, so it is redrawn.
    applyTempo();
}

void TransportPanel::preparePresentation()
{
    PresentationWindow::Options options;
    options.chords = m_chordsAction->isChecked();
    options.uniform = m_uniformFollowAction->isChecked();
    // The stored zoom can come from preferences outside 2..5, so it is clamped here.
    options.zoom = std::clamp(int(m_storedZoom), 2, 5);
    options.clearPrevious = m_clearPreviousAction->isChecked();
    options.centreLine = m_centreLineAction->isChecked();
    // The screen that shows the main window.
    const QScreen* screen = window()->screen();
    // Without a screen, a 1024 by 768 area at the origin is used.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    m_presentation->prepare(options, area);
    // The player is told the presentation is on screen only after prepare() has shown it.
    m_player.setPresenting(true);
}

// The command toggles: while playing it stops instead.
void TransportPanel::playCommand()
{
    if (m_player.playing()) {
        stopCommand();
        return;
    }
    {
        // The wait cursor lives only in this block, so it is restored before the message box below
        // opens.
        WaitCursor wait;
        if (m_fullScreenBox->isChecked())
            preparePresentation();
        // Any result other than Started undoes the presentation and the button and leads to the
        // missing-output message.
        if (m_player.play(m_channels.sendInstruments()) == Player::StartResult::Started) {
            focusTempo();
            return;
        }
        m_presentation->hide();
        m_player.setPresenting(false);
        m_playButton->setChecked(false);
    }
    core::showMessage(
        QStringLiteral("Lumisona"),
        QStringLiteral("Se requiere al menos un dispositivo MIDI de salida seleccionado para que Lumisona "
                       "funcione."),
        core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
}

void TransportPanel::stopCommand()
{
    WaitCursor wait;
    // The stop itself runs the Player::stopped handlers connected in the constructor and in
    // setRecorder().
    m_player.stop();
}

void TransportPanel::rewindCommand()
{
    // Rewind resets the player, tells listeners, then moves the bar and the field to column 0.
    m_player.rewind();
    emit rewound();
    m_positionBar->setValue(0);
    showDisplayedColumn(0);
}

void TransportPanel::showPlaying(bool playing)
{
    m_playButton->setChecked(playing);
    // Enabling only one of play and stop at a time decides which action Space triggers.
    m_playAction->setEnabled(!playing);
    m_stopAction->setEnabled(playing);
}

// The position step moved the pointer: not a change of the user's.
void TransportPanel::showDisplayedColumn(int column)
{
    // With the flag off, pointerScrolled ignores the bar's own valueChanged, so the column the
    // player reported is not sent back to it.
    m_userPointerChange = false;
    m_positionBar->setValue(column);
    m_userPointerChange = true;
    m_positionField->setText(QString::number(column));
    emit pointerChanged(column);
}

void TransportPanel::pointerScrolled(int column)
{
    // Only a user move of the bar repositions the player's pointer.
    if (m_userPointerChange) {
        m_player.movePointer(column);
        m_positionField->setText(QString::number(column));
        emit pointerChanged(column);
    }
}

void TransportPanel::setPointer(int column)
{
    // m_followEnabled stays false while the pointer is set here and is turned back on at the end.
    m_followEnabled = false;
    m_positionBar->setValue(column);
    m_player.movePointer(column);
    m_positionField->setText(QString::number(column));
    emit pointerChanged(column);
    m_followEnabled = true;
}

// The bar's value is the pointer position.
int TransportPanel::pointer() const { return m_positionBar->value(); }

bool TransportPanel::uniformFollow() const { return m_uniformFollowAction->isChecked(); }

// The last column is width - 1; an empty canvas gives a maximum of 0.
void TransportPanel::setCanvasWidth(int width) { m_positionBar->setMaximum(std::max(0, width - 1)); }

void TransportPanel::playVideo(const QString& path)
{
    // A video fills the presentation when that is showing; otherwise it gets a window of its own.
    m_media->playVideo(path, m_presentation->isVisible() ? m_presentation : nullptr);
}

void TransportPanel::bindPreferences(core::Preferences& preferences)
{
    m_preferences = &preferences;
    // Each box or action is tied to one bool field of SettingsValues and writes it on every
    // toggle, including toggles made by showStored().
    const auto bindBox = [this](QCheckBox* box, bool core::SettingsValues::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) { m_preferences->set(field, on); });
    };
    const auto bindItem = [this](QAction* item, bool core::SettingsValues::*field) {
        connect(item, &QAction::toggled, this, [this, field](bool on) { m_preferences->set(field, on); });
    };
    bindBox(m_autoStopBox, &core::SettingsValues::autoStop);
    bindBox(m_echoBox, &core::SettingsValues::midiEcho);
    bindItem(m_chordsAction, &core::SettingsValues::presentationMode);
    bindItem(m_uniformFollowAction, &core::SettingsValues::presentationScroll);
    bindItem(m_clearPreviousAction, &core::SettingsValues::clearPreviousScreen);
    bindItem(m_centreLineAction, &core::SettingsValues::centreLine);
    // This runs after the m_storedZoom handler in buildActions(), because Qt calls slots in
    // connection order, so it stores the new zoom.
    connect(m_zoomGroup, &QActionGroup::triggered, this,
            [this] { m_preferences->set(&core::SettingsValues::presentationZoom, m_storedZoom); });
}

void TransportPanel::showStored()
{
    // m_preferences must already be set by bindPreferences().
    const core::SettingsValues& s = m_preferences->values();
    m_autoStopBox->setChecked(s.autoStop);
    // setChecked() emits no clicked signal, so the player is given auto stop directly.
    m_player.setAutoStop(s.autoStop);
    (s.presentationMode ? m_chordsAction : m_normalAction)->setChecked(true);
    (s.presentationScroll ? m_uniformFollowAction : m_pageFollowAction)->setChecked(true);
    m_storedZoom = s.presentationZoom;
    for (QAction* a : m_zoomGroup->actions())
        a->setChecked(a->data().toInt() == std::clamp(int(s.presentationZoom), 2, 5));
    m_clearPreviousAction->setChecked(s.clearPreviousScreen);
    m_centreLineAction->setChecked(s.centreLine);
}

void TransportPanel::setRecorder(events::MidiRecorder* recorder, midi::MidiPortBank* ports)
{
    m_recorder = recorder;
    m_ports = ports;
    // A null recorder is stored but gets no connections, and recordCommand() then does nothing.
    if (!recorder)
        return;
    recorder->setEcho(m_echoBox->isChecked());
    // Each position step stores what arrived and draws the held notes up to the pointer.
    connect(&m_player, &Player::displayedColumnChanged, this, &TransportPanel::recordUpTo);
    // On a loop wrap the recorder is given the loop end and the current tempo and time division,
    // and any area it returns is reported as recorded.
    connect(&m_player, &Player::wrapped, recorder, [this](int loopEnd) {
        if (!m_recorder->recording())
            return;
        const QRect area = m_recorder->wrap(loopEnd, {m_player.tempo(), m_player.timeDivision()});
        if (!area.isEmpty())
            emit recorded(area);
    });
    // A jump of the player shifts the recorder by the same number of columns.
    connect(&m_player, &Player::jumped, recorder, [this](int columns) { m_recorder->shift(columns); });
    connect(&m_player, &Player::stopped, recorder, [this] {
        const bool recording = m_recorder->recording();
        // Notes that arrived before the stop are stepped up to the displayed column before the
        // recorder stops.
        recordUpTo(m_player.displayedColumn()); // what arrived before the stop is still kept
        m_recorder->stop();
        m_recordButton->setChecked(false);
        // recordingEnded is emitted only when a recording was actually running.
        if (recording)
            emit recordingEnded();
    });
}

void TransportPanel::recordUpTo(int column)
{
    if (!m_recorder->recording())
        return;
    // The recorder returns the canvas area it drew; an empty area means there is nothing to
    // report.
    const QRect area = m_recorder->step(column, {m_player.tempo(), m_player.timeDivision()});
    if (!area.isEmpty())
        emit recorded(area);
}

void TransportPanel::recordCommand()
{
    if (!m_recorder)
        return;
    if (m_recorder->recording()) {
        recordUpTo(m_player.displayedColumn()); // what arrived since the last step is kept too
        m_recorder->stop();
        m_player.setRecording(false);
        m_recordButton->setChecked(false);
        emit recordingEnded();
        return;
    }
    // Recording needs playback, so playCommand() starts it, and that may show the missing-output
    // message.
    if (!m_player.playing())
        playCommand();
    if (!m_player.playing()) { // no output device: play said why
        m_recordButton->setChecked(false);
        return;
    }
    m_recordButton->setChecked(true);
    emit recordingStarted();
    m_player.setRecording(true);
    // Input time 0 is now: the column being heard.
    if (m_ports) {
        if (m_echoBox->isChecked())
            m_ports->stopSelectedInputs();
        m_ports->startSelectedInputs();
    }
    // Recording starts at the column being heard, not the one displayed.
    m_recorder->start(m_player.playedColumn());
}

void TransportPanel::setEcho(bool on)
{
    // Checking the box here emits no clicked signal, so a call from outside cannot loop back into
    // setEcho().
    m_echoBox->setChecked(on);
    m_player.setEcho(on);
    if (m_recorder)
        m_recorder->setEcho(on);
    if (!m_ports || (m_recorder && m_recorder->recording()))
        return; // recording keeps its inputs running
    // Without recording, the inputs run exactly while echo is on.
    if (on)
        m_ports->startSelectedInputs();
    else
        m_ports->stopSelectedInputs();
}

} // namespace lumisona::playback
