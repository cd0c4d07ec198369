#pragma once

#include <QDialog>

#include <array>
#include <functional>

class MidiPorts;
class QListWidget;
class QListWidgetItem;
class TMidiStream;

// "Dispositivos MIDI a usar": which output and input devices the program uses. Checking
// a device opens it at once, clearing it closes it; afterwards every check mark equals
// whether the device's port is really open.
class TMididevices : public QDialog {
    Q_OBJECT
public:
    explicit TMididevices(MidiPorts& ports, QWidget* parent = nullptr);

    // Start-up: lists every device and opens the ones the settings chose.
    void openSavedDevices();

    void CheckListBox1ClickCheck(); // inputs
    void CheckListBox2ClickCheck(); // outputs

    // While playing, devices are not changed: the lists are disabled and say why.
    void setPlaying(bool playing);

    QListWidget* CheckListBox1 = nullptr; // "Entradas MIDI"
    QListWidget* CheckListBox2 = nullptr; // "Salidas MIDI"

    std::function<void()> sendTempo;    // the tempo change handler
    std::function<void()> checkOutdevs; // the instruments window's device marks

private:
    void fillList(QListWidget* list, unsigned count, const std::function<QString(unsigned)>& name);
    void showChecks(QListWidget* list, const std::array<bool, 8>& selected);
    struct DeviceKind;
    static const DeviceKind Outputs;
    static const DeviceKind Inputs;
    void applyChecks(QListWidget* list, std::array<bool, 8>& selected, const DeviceKind& kind);
    void openSaved(QListWidget* list, const std::array<bool, 8>& selected, const DeviceKind& kind);

    MidiPorts& m_ports;
};
