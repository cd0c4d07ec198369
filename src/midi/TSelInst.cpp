/*
 * Builds the instruments dialog as a grid of 16 channel rows and turns each user action on a row
 * into MIDI messages sent through the shared MidiPorts. Each row's widgets are stored in
 * per-channel arrays indexed by row, so each handler finds its widgets by that index. Combo boxes
 * only send on user picks, and code-driven changes block signals, so filling or resetting lists
 * sends nothing. FormCreate must run after construction: it loads settings, opens the saved
 * devices, fills every device list with the reference device and sends each channel's default
 * program.
 */
#include "midi/TSelInst.h"

#include "app/Messages.h"
#include "canvas/ScoreCanvas.h"
#include "colour/ColourModel.h"
#include "midi/InstrumentNames.h"
#include "midi/KeyPicture.h"
#include "midi/MidiPorts.h"
#include "midi/TMididevices.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Zero-based row indexes of MIDI channels 10 and 16, the two rows that have a "Percusion" box in
// grid rows 1 + 9 and 1 + 15.
constexpr int DrumChannel10 = 9;
constexpr int DrumChannel16 = 15;
// Background of a device list whose device is not among the selected outputs; deviceListColour
// reads it back from the Button role.
const QColor UnusedDeviceColour(255, 0, 0);

// Only the second argument depends on the channel, so each of the 16 rows gets its own colour.
QColor channelColour(int channel)
{
    return QColor(ScoreCanvas::toRgb(colour::HlsToColour(168, std::uint8_t(channel + 1), 64)));
}

// Button, Base and Window are all set so that both the closed face and the popup of a combo box
// take the colour; auto-fill is needed for the Window role to be painted at all.
void setBackground(QWidget* w, const QColor& colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Button, colour);
    pal.setColor(QPalette::Base, colour);
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// The range 0..127 is the MIDI data byte range, so a bar's value can be sent as a controller value
// unchanged.
QSlider* channelBar(const QString& name, int position, const QString& hint, QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(0, 127);
    s->setValue(position);
    s->setToolTip(hint);
    s->setFixedWidth(90);
    return s;
}

} // namespace

// Grid row 0 holds the headings and rows 1..16 the channels; column 8 holds the two percussion
// boxes.
TSelInst::TSelInst(MidiPorts& ports, TMididevices& devices, QWidget* parent)
    : QDialog(parent), programDir(instruments::programDirectory()), m_ports(ports), m_devices(devices)
{
    setObjectName(QStringLiteral("SelInst"));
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

    CheckBox1 = new QCheckBox(QStringLiteral("Percusion"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox(QStringLiteral("Percusion"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    for (QCheckBox* b : {CheckBox1, CheckBox2})
        b->setToolTip(QStringLiteral("Usar nombres de percusión"));
    grid->addWidget(CheckBox1, 1 + DrumChannel10, 8);
    grid->addWidget(CheckBox2, 1 + DrumChannel16, 8);
    grid->addWidget(new QLabel(QStringLiteral("OPL-3"), this), 0, 8);

    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Opciones por defecto"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Dispositivos MIDI"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    BitBtn1 = new QPushButton(QStringLiteral("Cerrar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    outer->addLayout(buttons);

    connect(CheckBox1, &QCheckBox::clicked, this, &TSelInst::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TSelInst::CheckBox2Click);
    connect(Button1, &QPushButton::clicked, this, &TSelInst::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TSelInst::Button2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TSelInst::BitBtn1Click);
}

// Object names follow the channel, e.g. c = 0 gives ComboBox1, ComboBox17, ComboBox33, CheckBox3,
// TrackBar1 and TrackBar17. The channel list's index is the zero-based MIDI channel, and the
// device list stays empty until fillDeviceList runs.
void TSelInst::buildRow(int c, QGridLayout* grid)
{
    const int row = c + 1;
    auto* number = new QLabel(QString::number(c + 1), this);
    auto* instrument = new QComboBox(this);
    instrument->setObjectName(QStringLiteral("ComboBox%1").arg(1 + c));
    instrument->addItems(c == DrumChannel10 ? instruments::drumKitNames() : instruments::programNames());
    instrument->setCurrentIndex(instruments::Defaults[std::size_t(c)]);
    instrument->setMinimumWidth(170);
    auto* channel = new QComboBox(this);
    channel->setObjectName(QStringLiteral("ComboBox%1").arg(17 + c));
    for (int n = 1; n <= 16; ++n)
        channel->addItem(QString::number(n));
    channel->setCurrentIndex(c);
    auto* device = new QComboBox(this);
    device->setObjectName(QStringLiteral("ComboBox%1").arg(33 + c));
    auto* enable = new QCheckBox(this);
    enable->setObjectName(QStringLiteral("CheckBox%1").arg(3 + c));
    enable->setChecked(true);
    enable->setToolTip(QStringLiteral("Activar  canal"));
    auto* pan = channelBar(QStringLiteral("TrackBar%1").arg(1 + c), 64, QStringLiteral("Panorama. Posición estereofónica"), this);
    auto* volume = channelBar(QStringLiteral("TrackBar%1").arg(17 + c), 100, QStringLiteral("Volumen del canal"), this);
    auto* key = new KeyPicture(this);
    key->setObjectName(QStringLiteral("Image%1").arg(1 + c));

    instrumentLists[std::size_t(c)] = instrument;
    channelLists[std::size_t(c)] = channel;
    deviceLists[std::size_t(c)] = device;
    enableBoxes[std::size_t(c)] = enable;
    panBars[std::size_t(c)] = pan;
    volumeBars[std::size_t(c)] = volume;
    keyPictures[std::size_t(c)] = key;

    grid->addWidget(number, row, 0);
    grid->addWidget(instrument, row, 1);
    grid->addWidget(device, row, 2);
    grid->addWidget(channel, row, 3);
    grid->addWidget(enable, row, 4);
    grid->addWidget(pan, row, 5);
    grid->addWidget(volume, row, 6);
    grid->addWidget(key, row, 7);

    // Both the combo box and its popup's viewport are filtered; m_popupOwner maps the viewport
    // back to its combo box so a press inside the open popup can be traced to its list.
    for (QComboBox* list : {instrument, channel, device}) {
        list->installEventFilter(this);
        list->view()->viewport()->installEventFilter(this);
        m_popupOwner.insert(list->view()->viewport(), list);
    }
    enable->installEventFilter(this);
    // activated fires only on a user pick, so setCurrentIndex from code never sends a program
    // change.
    connect(instrument, &QComboBox::activated, this, [this, c] { ComboBox1Change(c); });
    connect(device, &QComboBox::activated, this, [this, c] { ComboBox33Change(c); });
    // toggled also fires when code checks the box, so CheckBox3MouseDown and FormCreate's changes
    // reach mirrorEnable as well.
    connect(enable, &QCheckBox::toggled, this, [this, c] { CheckBox3Click(c); });
    // Moving any one bar resends the pan or volume of all 16 channels; setPan and setVolume block
    // the signal to avoid that.
    connect(pan, &QSlider::valueChanged, this, &TSelInst::TrackBar1Change);
    connect(volume, &QSlider::valueChanged, this, &TSelInst::TrackBar17Change);
    connect(key, &KeyPicture::pressed, this, [this, c](Qt::MouseButton b) { Image1MouseDown(c, b); });
    connect(key, &KeyPicture::released, this, [this, c] { Image1MouseUp(c); });
}

// Checks every row; a list that belongs to no row calls nothing.
void TSelInst::listDoubleClicked(QObject* list)
{
    for (int c = 0; c < Channels; ++c) {
        const auto i = std::size_t(c);
        if (list == instrumentLists[i])
            ComboBox1DblClick(c);
        else if (list == channelLists[i])
            ComboBox17DblClick(c);
        else if (list == deviceLists[i])
            ComboBox33DblClick(c);
    }
}

// A first press on a closed list records it and starts the timer. A press on that list's popup
// within the system double-click interval closes the popup and is handled as a double click. A
// right or middle press on an enable box is consumed so it does not toggle the box. All other
// events go on unchanged.
bool TSelInst::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        listDoubleClicked(watched);
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A list opens on the first press, so the second press of a double click lands
        // on its open popup: a quick second press there counts as the double click.
        if (auto* list = m_popupOwner.value(watched)) {
            if (list == m_lastPressed && m_pressTimer.isValid() &&
                m_pressTimer.elapsed() <= QApplication::doubleClickInterval()) {
                m_lastPressed = nullptr;
                list->hidePopup();
                listDoubleClicked(list);
                return true;
            }
        } else if (auto* list = qobject_cast<QComboBox*>(watched)) {
            m_lastPressed = list;
            m_pressTimer.start();
        }
        for (int c = 0; c < Channels; ++c) {
            if (watched != enableBoxes[std::size_t(c)])
                continue;
            const auto button = static_cast<QMouseEvent*>(event)->button();
            if (button == Qt::RightButton || button == Qt::MiddleButton) {
                CheckBox3MouseDown(c, button);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// An empty list gives -1, and an index at or beyond MidiPorts::Count also gives -1, so callers can
// index ports with any non-negative result.
int TSelInst::deviceOf(int channel) const
{
    const int d = deviceLists[std::size_t(channel)]->currentIndex();
    return d >= 0 && d < MidiPorts::Count ? d : -1;
}

bool TSelInst::channelEnabled(int channel) const { return enableBoxes[std::size_t(channel)]->isChecked(); }

QColor TSelInst::deviceListColour(int channel) const
{
    return deviceLists[std::size_t(channel)]->palette().color(QPalette::Button);
}

// Sends only to a device that is a selected output. Example: MIDI channel index 2 and program 40
// send 0xC2, 40.
void TSelInst::sendProgram(int channel)
{
    const int d = deviceOf(channel);
    if (d < 0 || !m_ports.selectedOutputs[std::size_t(d)])
        return;
    const int midiChannel = channelLists[std::size_t(channel)]->currentIndex();
    const int program = instrumentLists[std::size_t(channel)]->currentIndex();
    // A list without a choice (a short list file) has no program to send; a byte of
    // 0xFF would be read as a system reset by a hardware port.
    if (midiChannel < 0 || program < 0 || program > 127)
        return;
    m_ports.port(d).SMSG(std::uint8_t(0xC0 + midiChannel), std::uint8_t(program), 0);
}

void TSelInst::ComboBox1Change(int channel) { sendProgram(channel); }

// The index is clamped per list because the drum kit list of row 10 can be shorter; a list with no
// items gets -1. Nothing is sent.
void TSelInst::ComboBox1DblClick(int channel)
{
    const int program = instrumentLists[std::size_t(channel)]->currentIndex();
    for (QComboBox* list : instrumentLists) {
        const QSignalBlocker block(list);
        list->setCurrentIndex(std::min(program, list->count() - 1));
    }
}

void TSelInst::ComboBox17DblClick(int channel)
{
    const int midiChannel = channelLists[std::size_t(channel)]->currentIndex();
    for (QComboBox* list : channelLists) {
        const QSignalBlocker block(list);
        list->setCurrentIndex(midiChannel);
    }
}

// The channel argument is unused: every row is recoloured and possibly reprogrammed, and the tempo
// is resent only when "Programar instrumentos" reports true.
void TSelInst::ComboBox33Change(int)
{
    CheckOutdevs();
    if (sendInstruments && sendInstruments() && sendTempo)
        sendTempo();
}

// Change handling runs once after all 16 lists are set, not once per list.
void TSelInst::ComboBox33DblClick(int channel)
{
    const int device = deviceLists[std::size_t(channel)]->currentIndex();
    for (QComboBox* list : deviceLists) {
        const QSignalBlocker block(list);
        list->setCurrentIndex(device);
    }
    ComboBox33Change(channel);
}

void TSelInst::CheckBox3Click(int channel)
{
    if (mirrorEnable)
        mirrorEnable(channel, enableBoxes[std::size_t(channel)]->isChecked());
}

// Right press leaves only this channel on; middle press turns every channel on except this one.
// Each box that changes emits toggled, which mirrors it to the main window.
void TSelInst::CheckBox3MouseDown(int channel, Qt::MouseButton button)
{
    if (button != Qt::RightButton && button != Qt::MiddleButton)
        return;
    for (int c = 0; c < Channels; ++c)
        enableBoxes[std::size_t(c)]->setChecked(button == Qt::RightButton ? c == channel : c != channel);
}

// The status byte uses the row index, not the row's chosen MIDI channel, and unlike sendProgram it
// does not check selectedOutputs. Example: row 3 with pan 64 sends 0xB3, 10, 64.
void TSelInst::sendToAllChannels(std::uint8_t controller, const std::array<QSlider*, Channels>& bars)
{
    for (int c = 0; c < Channels; ++c)
        if (const int d = deviceOf(c); d >= 0)
            m_ports.port(d).SMSG(std::uint8_t(0xB0 + c), controller, std::uint8_t(bars[std::size_t(c)]->value()));
}

// Controller 10 is the standard MIDI pan controller.
void TSelInst::TrackBar1Change() { sendToAllChannels(10, panBars); }

// Controller 7 is the standard MIDI channel volume controller.
void TSelInst::TrackBar17Change() { sendToAllChannels(7, volumeBars); }

// A note-on with velocity 80 on the row's chosen MIDI channel; the note depends on the button, and
// left or any other button gives 64.
void TSelInst::Image1MouseDown(int channel, Qt::MouseButton button)
{
    const int d = deviceOf(channel);
    if (d < 0)
        return;
    const int note = button == Qt::RightButton ? 37 : button == Qt::MiddleButton ? 56 : 64;
    const int midiChannel = channelLists[std::size_t(channel)]->currentIndex();
    if (midiChannel < 0)
        return;
    m_ports.port(d).SMSG(std::uint8_t(0x90 + midiChannel), std::uint8_t(note), 80);
}

// Release does not send a note-off for the pressed note; it calls Shut_up on the row's device
// instead.
void TSelInst::Image1MouseUp(int channel)
{
    if (const int d = deviceOf(channel); d >= 0)
        m_ports.port(d).Shut_up();
}

// Both list files must exist even though only the one matching the box is read. The old selection
// is kept when it still fits, so index 100 becomes -1 in a list of 60 entries. With signals
// blocked, no program is sent.
void TSelInst::reloadPercussionList(int channel, QCheckBox* box, bool channel10)
{
    QComboBox* list = instrumentLists[std::size_t(channel)];
    const int remembered = list->currentIndex();
    const QDir dir(programDir);
    const QString programFile = dir.filePath(QLatin1String(instruments::ProgramListFile));
    const QString drumFile = dir.filePath(QLatin1String(instruments::DrumListFile));
    if (!QFileInfo::exists(programFile) || !QFileInfo::exists(drumFile)) {
        const QString text = QStringLiteral("Falta el archivo \"Instlst.txt\" y/o \"drmlst.txt\"") +
                             (channel10 ? QStringLiteral(". Asegurese de que esté instalado en directorio del Programa.")
                                        : QStringLiteral(". Asegurese de esté instalado en directorio del Programa."));
        showMessage(QStringLiteral("Donde estará?"), text, MsgButtons::Ok, 0, MsgIcon::Warning);
        return;
    }
    QStringList entries;
    if (!instruments::readListFile(box->isChecked() ? drumFile : programFile, entries)) {
        showMessage(QStringLiteral("Donde estará?"),
                    QStringLiteral("No se pudo leer el archivo de nombres de instrumentos."), MsgButtons::Ok, 0,
                    MsgIcon::Warning);
        return;
    }
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(entries);
    list->setCurrentIndex(remembered < list->count() ? remembered : -1);
}

// Calling the click handlers after setChecked reloads the list exactly as a user click would; an
// unchanged state reloads nothing.
void TSelInst::setPercussion(bool channel10, bool channel16)
{
    // Like a click, a stored state that differs from the box's reloads its list.
    if (CheckBox1->isChecked() != channel10) {
        CheckBox1->setChecked(channel10);
        CheckBox1Click();
    }
    if (CheckBox2->isChecked() != channel16) {
        CheckBox2->setChecked(channel16);
        CheckBox2Click();
    }
}

void TSelInst::setPan(int channel, int position)
{
    const QSignalBlocker block(panBars[std::size_t(channel)]);
    panBars[std::size_t(channel)]->setValue(position);
}

void TSelInst::setVolume(int channel, int position)
{
    const QSignalBlocker block(volumeBars[std::size_t(channel)]);
    volumeBars[std::size_t(channel)]->setValue(position);
}

void TSelInst::CheckBox1Click() { reloadPercussionList(DrumChannel10, CheckBox1, true); }

void TSelInst::CheckBox2Click() { reloadPercussionList(DrumChannel16, CheckBox2, false); }

// Items are the device numbers 0..n-1, with n capped at MidiPorts::Count. A reference device
// outside the list leaves no choice, e.g. 3 outputs and reference 5 give -1, so deviceOf returns
// -1.
void TSelInst::fillDeviceList(int channel)
{
    QComboBox* list = deviceLists[std::size_t(channel)];
    const QSignalBlocker block(list);
    list->clear();
    const unsigned devices = std::min<unsigned>(OutDeviceCount(m_ports.system()), MidiPorts::Count);
    for (unsigned d = 0; d < devices; ++d)
        list->addItem(QString::number(d));
    const int reference = m_ports.referenceDevice();
    list->setCurrentIndex(reference < list->count() ? reference : -1);
}

void TSelInst::colourInstrumentList(int channel)
{
    const QColor colour = channelColour(channel);
    setBackground(instrumentLists[std::size_t(channel)], colour);
    if (colourChannelBox)
        colourChannelBox(channel, colour);
}

// Row c gets MIDI channel c and its default instrument; blocked signals keep this silent.
void TSelInst::chooseDefaults(int channel)
{
    const auto i = std::size_t(channel);
    const QSignalBlocker b1(channelLists[i]), b2(instrumentLists[i]);
    channelLists[i]->setCurrentIndex(channel);
    instrumentLists[i]->setCurrentIndex(instruments::Defaults[i]);
}

// The list is filled first so that sendProgram targets the reference device.
void TSelInst::routeToReference(int channel)
{
    fillDeviceList(channel);
    sendProgram(channel);
    colourInstrumentList(channel);
}

// The default program goes to the row's previous device before the list is refilled, then
// routeToReference sends it again to the reference device; ComboBox33Change runs once after all
// rows.
void TSelInst::Button1Click()
{
    for (int c = 0; c < Channels; ++c) {
        const auto i = std::size_t(c);
        chooseDefaults(c);
        if (const int d = deviceOf(c); d >= 0 && m_ports.selectedOutputs[std::size_t(d)])
            m_ports.port(d).SMSG(std::uint8_t(0xC0 + c), instruments::Defaults[i], 0);
        routeToReference(c);
    }
    ComboBox33Change(0);
}

void TSelInst::Button2Click() { m_devices.show(); }

void TSelInst::BitBtn1Click() { hide(); }

// A used device shows the dialog's Base colour, an unused one red. The 1 ms pause per row spaces
// out the program changes, so one pass takes at least 16 ms on the calling thread.
void TSelInst::CheckOutdevs()
{
    for (int c = 0; c < Channels; ++c) {
        const int d = deviceOf(c);
        const bool used = d >= 0 && m_ports.selectedOutputs[std::size_t(d)];
        setBackground(deviceLists[std::size_t(c)], used ? palette().color(QPalette::Base) : UnusedDeviceColour);
        if (sendInstruments && sendInstruments())
            sendProgram(c);
        QThread::msleep(1);
    }
}

// The order matters: settings before opening devices, devices before choosing the reference, and
// reference before filling the lists. With no output selected the reference becomes 0; each
// default program goes to port 0 directly and then again through routeToReference.
void TSelInst::FormCreate(const std::function<void()>& loadSettings)
{
    if (loadSettings)
        loadSettings();
    m_devices.openSavedDevices();
    m_ports.updateReferenceDevice();
    if (std::none_of(m_ports.selectedOutputs.begin(), m_ports.selectedOutputs.end(), [](bool b) { return b; }))
        m_ports.setReferenceDevice(0);
    for (int c = 0; c < Channels; ++c) {
        const auto i = std::size_t(c);
        chooseDefaults(c);
        m_ports.port(0).SMSG(std::uint8_t(0xC0 + c), instruments::Defaults[i], 0);
        routeToReference(c);
        CheckBox3Click(c);
    }
    ComboBox33Change(0);
    if (applyMidiEcho)
        applyMidiEcho();
}
