/*
 * Lets the user choose which MIDI output and input devices the program uses, as two check lists
 * over the devices the MidiSystem reports, and passes each check on to MidiPortBank. Each time the
 * dialog is shown it refreshes the system's device lists and rebuilds both lists; only the first
 * MidiPortBank::Count entries can be checked. While the dialog is shown, a timer renames entries
 * every 500 ms. Every list write happens under a signal blocker, so only user checks reach
 * applyChecks. openSavedDevices opens the saved selection without the dialog being shown.
 */
#include "midi/view/MidiDevicesDialog.h"

#include "ui/Accessible.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace lumisona::midi {

namespace {

const QString NoPortHint =
    QStringLiteral("Sólo los dispositivos 0 a 7 se pueden usar: el programa tiene ocho puertos MIDI.");
const QString PlayingHint = QStringLiteral("Detenga la reproducción para cambiar los dispositivos MIDI.");
const QString OutputsHint = QStringLiteral("Marque los dispositivos de salida que usa el programa");
const QString InputsHint = QStringLiteral("Marque los dispositivos de entrada que usa el programa");

QListWidget* deviceList(const char* name, const QString& spokenName, const QString& hint, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    ui::accessible::describe(list, spokenName, hint);
    return list;
}

} // namespace

MidiDevicesDialog::MidiDevicesDialog(MidiPortBank& ports, QWidget* parent) : QDialog(parent), m_ports(ports)
{
    setObjectName(QStringLiteral("MidiDevicesDialog"));
    setWindowTitle(QStringLiteral("Dispositivos MIDI a usar"));
    m_outputList = deviceList("outputList", QStringLiteral("Salidas MIDI"), OutputsHint, this);
    m_inputList = deviceList("inputList", QStringLiteral("Entradas MIDI"), InputsHint, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Salidas MIDI"), this));
    layout->addWidget(m_outputList);
    layout->addWidget(new QLabel(QStringLiteral("Entradas MIDI"), this));
    layout->addWidget(m_inputList);
    resize(360, 320);
    m_nameTimer = new QTimer(this);
    m_nameTimer->setObjectName(QStringLiteral("deviceNameTimer"));
    m_nameTimer->setInterval(500);
    connect(m_nameTimer, &QTimer::timeout, this, &MidiDevicesDialog::refreshNames);

    // An output change also updates the port bank's reference device before outputsChanged goes
    // out.
    connect(m_outputList, &QListWidget::itemChanged, this, [this] {
        applyChecks(Side::Output);
        m_ports.updateReferenceDevice();
        emit outputsChanged();
    });
    connect(m_inputList, &QListWidget::itemChanged, this, [this] {
        applyChecks(Side::Input);
        emit inputsChanged();
    });
}

void MidiDevicesDialog::fillList(Side side)
{
    const MidiSystem& system = m_ports.system();
    const bool outputs = side == Side::Output;
    const unsigned count = outputs ? system.outputDeviceCount() : system.inputDeviceCount();
    QListWidget* list = listOf(side);
    const QSignalBlocker block(list);
    list->clear();
    for (unsigned i = 0; i < count; ++i) {
        auto* item = new QListWidgetItem(outputs ? system.outputDeviceName(i) : system.inputDeviceName(i), list);
        item->setCheckState(Qt::Unchecked);
        // Entries past the bank's port count are listed but greyed out and uncheckable: with a
        // Count of 8, device 8 appears yet cannot be chosen.
        if (i >= unsigned(MidiPortBank::Count)) {
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
            item->setToolTip(NoPortHint);
        }
    }
}

void MidiDevicesDialog::openSavedDevices()
{
    for (Side side : {Side::Output, Side::Input}) {
        fillList(side);
        const int listed = listOf(side)->count();
        for (int d = 0; d < MidiPortBank::Count; ++d) {
            if (!m_ports.selected(side, d))
                continue;
            // A saved device that is no longer listed, for example device 5 when only 3 are
            // present, is dropped from the selection instead of opened.
            if (d < listed) {
                m_ports.useDevice(side, d, true);
            } else {
                m_ports.setSelected(side, d, false);
            }
        }
        showChecks(side);
    }
}

void MidiDevicesDialog::showChecks(Side side)
{
    QListWidget* list = listOf(side);
    const QSignalBlocker block(list);
    const int n = std::min(list->count(), MidiPortBank::Count);
    for (int i = 0; i < n; ++i)
        list->item(i)->setCheckState(m_ports.selected(side, i) ? Qt::Checked : Qt::Unchecked);
}

void MidiDevicesDialog::applyChecks(Side side)
{
    QListWidget* list = listOf(side);
    const int n = std::min(list->count(), MidiPortBank::Count);
    for (int i = 0; i < n; ++i)
        m_ports.useDevice(side, i, list->item(i)->checkState() == Qt::Checked);
    // The boxes are rewritten from the bank afterwards, so they show what the bank holds after
    // useDevice, whatever was clicked.
    showChecks(side);
}

void MidiDevicesDialog::showEvent(QShowEvent* event)
{
    // The system's device lists are refreshed before the lists are rebuilt from them.
    m_ports.system().refreshDevices();
    for (Side side : {Side::Output, Side::Input}) {
        fillList(side);
        showChecks(side);
    }
    m_nameTimer->start();
    QDialog::showEvent(event);
}

void MidiDevicesDialog::hideEvent(QHideEvent* event)
{
    m_nameTimer->stop();
    QDialog::hideEvent(event);
}

void MidiDevicesDialog::refreshNames()
{
    const MidiSystem& system = m_ports.system();
    for (Side side : {Side::Output, Side::Input}) {
        QListWidget* list = listOf(side);
        const QSignalBlocker block(list);
        // Only names are compared; the number of items stays that of the last fill, so added or
        // removed devices appear only on the next show.
        for (int i = 0; i < list->count(); ++i) {
            const QString name =
                side == Side::Output ? system.outputDeviceName(unsigned(i)) : system.inputDeviceName(unsigned(i));
            if (list->item(i)->text() != name)
                list->item(i)->setText(name);
        }
    }
}

// While playing, both lists are disabled and their tooltips say why.
void MidiDevicesDialog::setPlaying(bool playing)
{
    m_outputList->setToolTip(playing ? PlayingHint : OutputsHint);
    m_inputList->setToolTip(playing ? PlayingHint : InputsHint);
    for (QListWidget* list : {m_inputList, m_outputList})
        list->setEnabled(!playing);
}

} // namespace lumisona::midi
