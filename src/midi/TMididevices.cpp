/*
 * A dialog with two check lists, outputs above and inputs below. Their checks open and close the
 * two sides of the eight MidiPorts streams and keep the selection arrays in step with what
 * actually opened. openSavedDevices fills both lists from the system and reopens the saved choice;
 * later check changes go through applyChecks. After an output change the reference device is
 * recomputed and the optional sendTempo and checkOutdevs callbacks run. setPlaying locks both
 * lists.
 */
#include "midi/TMididevices.h"

#include "midi/MidiPorts.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString NoPortHint = QStringLiteral("Sólo los dispositivos 0 a 7 se pueden usar: el programa tiene ocho puertos MIDI.");
const QString PlayingHint = QStringLiteral("Detenga la reproducción para cambiar los dispositivos MIDI.");

bool checked(const QListWidget* list, int row) { return list->item(row)->checkState() == Qt::Checked; }

} // namespace

// What differs between the output and the input side of a port.
struct TMididevices::DeviceKind {
    bool (*isOpen)(const TMidiStream&);
    void (*open)(TMidiStream&, int device);
    void (*close)(TMidiStream&);
};

// Outputs and Inputs bind the two sides of a TMidiStream through captureless lambdas, so the same
// list code serves both.
const TMididevices::DeviceKind TMididevices::Outputs{
    [](const TMidiStream& p) { return p.outputOpen(); }, [](TMidiStream& p, int d) { p.Open(std::uint8_t(d)); },
    [](TMidiStream& p) { p.Close(); }};

const TMididevices::DeviceKind TMididevices::Inputs{
    [](const TMidiStream& p) { return p.inputOpen(); }, [](TMidiStream& p, int d) { p.Openin(std::uint8_t(d)); },
    [](TMidiStream& p) { p.Closein(); }};

TMididevices::TMididevices(MidiPorts& ports, QWidget* parent) : QDialog(parent), m_ports(ports)
{
    setObjectName(QStringLiteral("Mididevices"));
    setWindowTitle(QStringLiteral("Dispositivos MIDI a usar"));
    CheckListBox2 = new QListWidget(this);
    CheckListBox2->setObjectName(QStringLiteral("CheckListBox2"));
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Salidas MIDI"), this));
    layout->addWidget(CheckListBox2);
    layout->addWidget(new QLabel(QStringLiteral("Entradas MIDI"), this));
    layout->addWidget(CheckListBox1);
    resize(360, 320);

    // itemChanged fires on every check toggle. The dialog's own updates block signals so they do
    // not re-enter these handlers.
    connect(CheckListBox2, &QListWidget::itemChanged, this, [this] { CheckListBox2ClickCheck(); });
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] { CheckListBox1ClickCheck(); });
}

void TMididevices::fillList(QListWidget* list, unsigned count, const std::function<QString(unsigned)>& name)
{
    // Blocking signals while rebuilding keeps the new items from triggering applyChecks.
    const QSignalBlocker block(list);
    list->clear();
    for (unsigned i = 0; i < count; ++i) {
        auto* item = new QListWidgetItem(name(i), list);
        item->setCheckState(Qt::Unchecked);
        // Rows 8 and up stay visible but cannot be checked, as there are only eight ports: with 10
        // devices, rows 8 and 9 are greyed out.
        if (i >= unsigned(MidiPorts::Count)) {
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
            item->setToolTip(NoPortHint);
        }
    }
}

void TMididevices::openSavedDevices()
{
    MidiSystem& system = m_ports.system();
    fillList(CheckListBox2, OutDeviceCount(system), [&](unsigned i) { return OutDeviceName(system, i); });
    fillList(CheckListBox1, InDeviceCount(system), [&](unsigned i) { return InDeviceName(system, i); });
    openSaved(CheckListBox2, m_ports.selectedOutputs, Outputs);
    openSaved(CheckListBox1, m_ports.selectedInputs, Inputs);
}

void TMididevices::openSaved(QListWidget* list, const std::array<bool, 8>& selected, const DeviceKind& kind)
{
    // Only rows that exist and have a port are considered: with 3 devices listed, a saved device 5
    // is not opened.
    const int n = std::min(list->count(), MidiPorts::Count);
    for (int i = 0; i < n; ++i) {
        if (!selected[std::size_t(i)])
            continue;
        kind.open(m_ports.port(i), i);
        // Lets queued notifications, such as the posted OnMidiOutOpen, run before the open state
        // is read.
        QApplication::processEvents();
        const QSignalBlocker block(list);
        // The check shows whether the port opened; the selection array itself keeps the saved
        // value.
        list->item(i)->setCheckState(kind.isOpen(m_ports.port(i)) ? Qt::Checked : Qt::Unchecked);
    }
}

void TMididevices::showChecks(QListWidget* list, const std::array<bool, 8>& selected)
{
    const QSignalBlocker block(list);
    const int n = std::min(list->count(), MidiPorts::Count);
    for (int i = 0; i < n; ++i)
        list->item(i)->setCheckState(selected[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
}

// The first pass records each wish and opens or closes as needed. The second pass replaces the
// wish with the actual open state, so row 2 checked with a failing open ends up false and
// unchecked.
void TMididevices::applyChecks(QListWidget* list, std::array<bool, 8>& selected, const DeviceKind& kind)
{
    const int n = std::min(list->count(), MidiPorts::Count);
    for (int i = 0; i < n; ++i) {
        TMidiStream& port = m_ports.port(i);
        const bool want = checked(list, i);
        selected[std::size_t(i)] = want;
        if (want && !kind.isOpen(port))
            kind.open(port, i);
        else if (!want && kind.isOpen(port))
            kind.close(port);
    }
    // A device that could not be opened ends up unchecked and unused.
    for (int i = 0; i < n; ++i)
        selected[std::size_t(i)] = kind.isOpen(m_ports.port(i));
    // Redrawn with signals blocked, so resetting a check does not call this again.
    showChecks(list, selected);
}

void TMididevices::CheckListBox2ClickCheck()
{
    applyChecks(CheckListBox2, m_ports.selectedOutputs, Outputs);
    // Recomputed after the ports change because it depends on which outputs are open. The tempo is
    // then sent so newly opened outputs receive it.
    m_ports.updateReferenceDevice();
    if (sendTempo)
        sendTempo();
    if (checkOutdevs)
        checkOutdevs();
}

void TMididevices::CheckListBox1ClickCheck()
{
    applyChecks(CheckListBox1, m_ports.selectedInputs, Inputs);
    if (sendTempo)
        sendTempo();
}

void TMididevices::setPlaying(bool playing)
{
    // Device changes are refused during playback with a hint, which is cleared when playback
    // stops.
    for (QListWidget* list : {CheckListBox1, CheckListBox2}) {
        list->setEnabled(!playing);
        list->setToolTip(playing ? PlayingHint : QString());
    }
}
