/*
 * Builds the "Instrumentos" dialog, with one grid row per colour channel and two percussion boxes,
 * and keeps it in step with ChannelSetup in both directions. User edits reach the setup through
 * the lambdas made in connectRow. Setup signals come back through showChannel,
 * showInstrumentNames, showDevices and the percussion lambda, which write widgets with their
 * signals blocked so that a refresh is not read as an edit. An event filter on the lists, their
 * popups and the on/off boxes adds three things: double clicks that copy a row's choice to every
 * channel, solo and mute presses, and picks made by a press and release in an open list.
 */
#include "midi/view/InstrumentsDialog.h"

#include "colour/ColourModel.h"
#include "core/ColourValue.h"
#include "core/Messages.h"
#include "midi/ChannelSetup.h"
#include "ui/Accessible.h"
#include "ui/KeyPicture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <utility>

namespace lumisona::midi {

namespace {

// The background of a device list whose channel's device is unused; deviceListColour then reports
// it.
const QColor UnusedDeviceColour(255, 0, 0);

QColor channelColour(int channel) { return QColor(core::colourvalue::toRgb(colour::channelMarkColour(channel))); }

// Sets every palette role a combo box or check box may paint its face with, and turns on autofill
// so the background is filled at all.
void setBackground(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Button, colour);
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QSlider* channelSlider(const QString& name, const QString& spokenName, const QString& hint, QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    // 0 to 127 is the range of a 7-bit MIDI controller value, the range used for both pan and
    // volume here.
    s->setRange(0, 127);
    ui::accessible::describe(s, spokenName, hint);
    s->setFixedWidth(90);
    return s;
}

QComboBox* list(const QString& name, const QString& spokenName, const QString& hint, QWidget* parent)
{
    auto* l = new QComboBox(parent);
    l->setObjectName(name);
    ui::accessible::describe(l, spokenName, hint);
    return l;
}

void choose(QComboBox* list, int index)
{
    const QSignalBlocker block(list);
    // An index past the end shows no choice (-1) instead of a wrong item: for example, instrument
    // 12 in a list of 10 names. The blocker keeps this from counting as an edit.
    list->setCurrentIndex(index < list->count() ? index : -1);
}

} // namespace

InstrumentsDialog::InstrumentsDialog(ChannelSetup& channels, QWidget* parent) : QDialog(parent), m_channels(channels)
{
    setObjectName(QStringLiteral("InstrumentsDialog"));
    setWindowTitle(QStringLiteral("Instrumentos"));

    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    grid->addWidget(new QLabel(QStringLiteral("General MIDI"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Disp     Canal"), this), 0, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Pan/Vol"), this), 0, 5, 1, 2);
    for (int c = 0; c < Channels; ++c)
        buildRow(c, grid);
    outer->addLayout(grid);

    m_percussion10Box = new QCheckBox(QStringLiteral("Percusion"), this);
    m_percussion10Box->setObjectName(QStringLiteral("percussion10Box"));
    m_percussion16Box = new QCheckBox(QStringLiteral("Percusion"), this);
    m_percussion16Box->setObjectName(QStringLiteral("percussion16Box"));
    for (QCheckBox* b : {m_percussion10Box, m_percussion16Box})
        b->setToolTip(QStringLiteral("Usar nombres de percusión"));
    ui::accessible::describe(m_percussion10Box, QStringLiteral("Percusión del canal 10"));
    ui::accessible::describe(m_percussion16Box, QStringLiteral("Percusión del canal 16"));
    // Column 8 of each drum channel's own row; the 1 + is there because row 0 holds the headers.
    grid->addWidget(m_percussion10Box, 1 + ChannelSetup::DrumChannel10, 8);
    grid->addWidget(m_percussion16Box, 1 + ChannelSetup::DrumChannel16, 8);
    grid->addWidget(new QLabel(QStringLiteral("OPL-3"), this), 0, 8);

    auto* buttons = new QHBoxLayout;
    auto* defaults = new QPushButton(QStringLiteral("Opciones por defecto"), this);
    defaults->setObjectName(QStringLiteral("defaultsButton"));
    auto* devices = new QPushButton(QStringLiteral("Dispositivos MIDI"), this);
    devices->setObjectName(QStringLiteral("devicesButton"));
    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    ui::accessible::describe(defaults, QStringLiteral("Opciones por defecto"),
                             QStringLiteral("Vuelve a los instrumentos, canales y dispositivos de partida"));
    ui::accessible::describe(devices, QStringLiteral("Dispositivos MIDI"),
                             QStringLiteral("Elegir los dispositivos MIDI que usa el programa"));
    ui::accessible::describe(close, QStringLiteral("Cerrar"), QStringLiteral("Cierra la ventana de instrumentos"));
    buttons->addWidget(defaults);
    buttons->addWidget(devices);
    buttons->addStretch();
    buttons->addWidget(close);
    outer->addLayout(buttons);

    for (int c = 0; c < Channels; ++c) {
        showInstrumentNames(c);
        showChannel(c);
        connectRow(c);
    }
    showDevices();
    // Set before the toggled connections below, so showing the first state does not call
    // choosePercussion.
    m_percussion10Box->setChecked(m_channels.percussion(ChannelSetup::DrumChannel10));
    m_percussion16Box->setChecked(m_channels.percussion(ChannelSetup::DrumChannel16));

    connect(m_percussion10Box, &QCheckBox::toggled, this,
            [this](bool on) { choosePercussion(ChannelSetup::DrumChannel10, on); });
    connect(m_percussion16Box, &QCheckBox::toggled, this,
            [this](bool on) { choosePercussion(ChannelSetup::DrumChannel16, on); });
    connect(defaults, &QPushButton::clicked, &m_channels, &ChannelSetup::restoreDefaults);
    connect(devices, &QPushButton::clicked, this, &InstrumentsDialog::devicesRequested);
    // Only hides the dialog, so its widgets and connections stay in place for the next time it is
    // shown.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    connect(&m_channels, &ChannelSetup::channelChanged, this, &InstrumentsDialog::showChannel);
    connect(&m_channels, &ChannelSetup::instrumentNamesChanged, this, &InstrumentsDialog::showInstrumentNames);
    connect(&m_channels, &ChannelSetup::devicesChanged, this, &InstrumentsDialog::showDevices);
    // Any channel other than DrumChannel10 updates the channel-16 box.
    connect(&m_channels, &ChannelSetup::percussionChanged, this, [this](int c, bool on) {
        QCheckBox* box = c == ChannelSetup::DrumChannel10 ? m_percussion10Box : m_percussion16Box;
        const QSignalBlocker block(box);
        box->setChecked(on);
    });
}

void InstrumentsDialog::buildRow(int c, QGridLayout* grid)
{
    // Row 0 holds the headers, so channel c sits in grid row c + 1 and is numbered c + 1 in names:
    // channel 0 gives instrumentList1 in row 1.
    const int row = c + 1;
    const QString number = QString::number(c + 1);
    Row& r = m_rows[std::size_t(c)];
    r.instrument = list(QStringLiteral("instrumentList") + number, QStringLiteral("Instrumento del canal ") + number,
                        QStringLiteral("Instrumento del canal; doble clic: el mismo para todos los canales"), this);
    r.instrument->setMinimumWidth(170);
    setBackground(r.instrument, channelColour(c));
    r.programChannel =
        list(QStringLiteral("programChannelList") + number, QStringLiteral("Canal del programa del canal ") + number,
             QStringLiteral("Canal MIDI del programa y de las notas de prueba; doble clic: igual en todos"), this);
    // Items show MIDI channels 1 to 16 at indexes 0 to 15; the index, not the text, goes to
    // setProgramChannel.
    for (int n = 1; n <= 16; ++n)
        r.programChannel->addItem(QString::number(n));
    r.device = list(QStringLiteral("deviceList") + number, QStringLiteral("Dispositivo del canal ") + number,
                    QStringLiteral("Dispositivo MIDI de salida del canal (en rojo: sin usar); doble clic: el mismo "
                                   "para todos"),
                    this);
    r.enabled = new QCheckBox(this);
    r.enabled->setObjectName(QStringLiteral("enableBox") + number);
    r.enabled->setToolTip(QStringLiteral("Activar  canal"));
    ui::accessible::describe(r.enabled, QStringLiteral("Canal ") + number + QStringLiteral(" activado"));
    r.pan = channelSlider(QStringLiteral("panSlider") + number, QStringLiteral("Panorama del canal ") + number,
                          QStringLiteral("Panorama. Posición estereofónica"), this);
    r.volume = channelSlider(QStringLiteral("volumeSlider") + number, QStringLiteral("Volumen del canal ") + number,
                             QStringLiteral("Volumen del canal"), this);
    r.keys = new ui::KeyPicture(this);
    r.keys->setObjectName(QStringLiteral("testNoteKeys") + number);
    ui::accessible::describe(r.keys, QStringLiteral("Nota de prueba del canal ") + number,
                             QStringLiteral("Suena mientras lo mantiene pulsado (otros botones: otras notas)"));

    grid->addWidget(new QLabel(number, this), row, 0);
    grid->addWidget(r.instrument, row, 1);
    grid->addWidget(r.device, row, 2);
    grid->addWidget(r.programChannel, row, 3);
    grid->addWidget(r.enabled, row, 4);
    grid->addWidget(r.pan, row, 5);
    grid->addWidget(r.volume, row, 6);
    grid->addWidget(r.keys, row, 7);

    // Each list is watched at three points: the closed field, the popup view's viewport (where
    // items are pressed and released), and the view's parent widget. This lets listPressed tell a
    // press on the field from a press elsewhere on the open popup.
    for (QComboBox* l : {r.instrument, r.programChannel, r.device}) {
        l->installEventFilter(this);
        l->view()->viewport()->installEventFilter(this);
        l->view()->parentWidget()->installEventFilter(this);
    }
    // The on/off box is watched only for right and middle presses (solo and mute).
    r.enabled->installEventFilter(this);
}

void InstrumentsDialog::connectRow(int c)
{
    const Row& r = m_rows[std::size_t(c)];
    ChannelSetup* channels = &m_channels;
    // activated fires only for a user's pick (or popupReleased's own emit), so neither choose()
    // nor a refill of the list ever reaches the setup.
    connect(r.instrument, &QComboBox::activated, this, [channels, c](int i) { channels->changeInstrument(c, i); });
    connect(r.programChannel, &QComboBox::activated, this, [channels, c](int i) { channels->setProgramChannel(c, i); });
    connect(r.device, &QComboBox::activated, this, [channels, c](int i) { channels->changeDevice(c, i); });
    // toggled does fire on setChecked, which is why showChannel blocks this box before writing it.
    connect(r.enabled, &QCheckBox::toggled, this, [channels, c](bool on) { channels->setEnabled(c, on); });
    // Every value a drag passes through is stored and sent at once, so moving the slider sends a
    // series of updates.
    connect(r.pan, &QSlider::valueChanged, this, [channels, c](int v) {
        channels->setPan(c, v);
        channels->sendPans();
    });
    connect(r.volume, &QSlider::valueChanged, this, [channels, c](int v) {
        channels->setVolume(c, v);
        channels->sendVolumes();
    });
    // The button chooses the test note: right gives 37, middle 56, and any other button 64.
    connect(r.keys, &ui::KeyPicture::pressed, this, [channels, c](Qt::MouseButton b) {
        channels->playTestNote(c, b == Qt::RightButton ? 37 : b == Qt::MiddleButton ? 56 : 64);
    });
    connect(r.keys, &ui::KeyPicture::released, this, [channels, c] { channels->stopTestNote(c); });
}

// Writes one channel's whole state into its row. Lists go through choose and the other widgets are
// written under blockers, so none of them reports the change back.
void InstrumentsDialog::showChannel(int c)
{
    const Row& r = m_rows[std::size_t(c)];
    const ChannelState& s = m_channels.channel(c);
    choose(r.instrument, s.instrument);
    choose(r.programChannel, s.programChannel);
    choose(r.device, s.device);
    const QSignalBlocker b1(r.enabled), b2(r.pan), b3(r.volume);
    r.enabled->setChecked(s.enabled);
    r.pan->setValue(s.pan);
    r.volume->setValue(s.volume);
}

void InstrumentsDialog::showInstrumentNames(int c)
{
    QComboBox* l = m_rows[std::size_t(c)].instrument;
    // The blocker covers clear and addItems, which move the current index, before the channel's
    // instrument is chosen again.
    const QSignalBlocker block(l);
    l->clear();
    l->addItems(m_channels.instrumentNames(c));
    choose(l, m_channels.channel(c).instrument);
}

void InstrumentsDialog::showDevices()
{
    // Every device list gets the same number of entries, 0 to choices - 1.
    const int choices = m_channels.deviceChoices();
    for (int c = 0; c < Channels; ++c) {
        QComboBox* l = m_rows[std::size_t(c)].device;
        // A list is rebuilt only when its count differs, so a change in which devices are used
        // just reselects and recolours it.
        if (l->count() != choices) {
            const QSignalBlocker block(l);
            l->clear();
            for (int d = 0; d < choices; ++d)
                l->addItem(QString::number(d));
        }
        choose(l, m_channels.channel(c).device);
        // A used device restores the dialog's normal Base colour; an unused one turns the list
        // red.
        setBackground(l, m_channels.deviceUsed(c) ? palette().color(QPalette::Base) : UnusedDeviceColour);
    }
}

// An empty string from setPercussion means success; any text is shown as a warning under the
// setup's failure title.
void InstrumentsDialog::choosePercussion(int c, bool on)
{
    const QString problem = m_channels.setPercussion(c, on);
    if (!problem.isEmpty())
        core::showMessage(ChannelSetup::listFailureTitle(), problem, core::MsgButtons::Ok, 0, core::MsgIcon::Warning);
}

QColor InstrumentsDialog::deviceListColour(int channel) const
{
    // Reads the Button role, one of those setBackground sets, so it returns UnusedDeviceColour
    // when the channel's device is unused.
    return m_rows[std::size_t(channel)].device->palette().color(QPalette::Button);
}

// Finds the row that owns the list and copies that row's value to all channels; a list that
// belongs to no row changes nothing.
void InstrumentsDialog::listDoubleClicked(QComboBox* list)
{
    for (int c = 0; c < Channels; ++c) {
        const Row& r = m_rows[std::size_t(c)];
        if (list == r.instrument)
            m_channels.copyInstrumentToAll(c);
        else if (list == r.programChannel)
            m_channels.copyProgramChannelToAll(c);
        else if (list == r.device)
            m_channels.copyDeviceToAll(c);
    }
}

// A double click is two presses on a list's own field within the double-click interval.
// The first press opens the list; the second then lands on the open popup, which covers
// or borders the field: it counts only where it hits the field itself. A press anywhere
// else on the popup is an ordinary pick.
bool InstrumentsDialog::listPressed(QObject* watched, QEvent* event)
{
    // Global coordinates, because the press may arrive on the popup's viewport or container rather
    // than on the list, and the field test needs one coordinate space.
    const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    auto* list = qobject_cast<QComboBox*>(watched);
    // For a press on a popup part, walk up the parents to the owning combo box; if there is none,
    // the press is not handled here.
    if (!list) {
        for (QObject* o = watched; o && !list; o = o->parent())
            list = qobject_cast<QComboBox*>(o);
        if (!list)
            return false;
    }
    const bool onField = QRect(list->mapToGlobal(QPoint(0, 0)), list->size()).contains(at);
    // Example, with a double-click interval of 400 ms: a press on the field at 0 ms opens the
    // list, and a press at 300 ms on the popup where it covers the field makes second true.
    const bool second = list == m_lastPressed && m_pressTimer.isValid() &&
                        m_pressTimer.elapsed() <= QApplication::doubleClickInterval() && onField;
    if (second) {
        // Cleared so that a third quick press starts a new pair instead of making a second double
        // click.
        m_lastPressed = nullptr;
        list->hidePopup();
        listDoubleClicked(list);
        return true;
    }
    // Only a press on the closed field starts a pair. Any press on the popup forgets it, and a
    // press on the item area also remembers the row for popupReleased.
    if (watched == list) {
        m_lastPressed = list;
        m_pressTimer.start();
    } else {
        m_lastPressed = nullptr;
        if (watched == list->view()->viewport()) {
            m_pickList = list;
            // The position is local to the viewport, which is what indexAt expects; the row is -1
            // when no item lies under it.
            m_pickRow = list->view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
        }
    }
    return false;
}

// Qt's list ignores a release that comes soon after the list opened (it takes it for the
// end of the opening press); a press and release on the same item is a pick all the same.
bool InstrumentsDialog::popupReleased(QObject* watched, QEvent* event)
{
    // Taken and cleared on every left release, so a pick lasts only from one press to the next
    // release.
    QComboBox* list = std::exchange(m_pickList, nullptr);
    if (!list || watched != list->view()->viewport())
        return false;
    const int row = list->view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
    // A pick counts only when the button comes up on the same item it went down on; a release on
    // another item or off the items is left to Qt.
    if (row < 0 || row != m_pickRow)
        return false;
    list->hidePopup();
    list->setCurrentIndex(row);
    // Emitted by hand because Qt dropped this release; connectRow's activated handler then passes
    // the choice to the setup.
    emit list->activated(row);
    return true;
}

bool InstrumentsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        // On the closed field; or, once the first press opened the list, on the popup,
        // which the platform tells as a double click without a press.
        if (auto* list = qobject_cast<QComboBox*>(watched))
            listDoubleClicked(list);
        else if (listPressed(watched, event))
            return true;
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        for (int c = 0; c < Channels; ++c) {
            if (watched != m_rows[std::size_t(c)].enabled)
                continue;
            // A right press solos and a middle press mutes, both consumed; a left press is passed
            // on so the box toggles as usual.
            if (button == Qt::RightButton)
                m_channels.solo(c);
            else if (button == Qt::MiddleButton)
                m_channels.mute(c);
            else
                return QDialog::eventFilter(watched, event);
            return true;
        }
        // Only left presses count towards double clicks and picks on the lists.
        if (button == Qt::LeftButton && listPressed(watched, event))
            return true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && popupReleased(watched, event))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lumisona::midi
