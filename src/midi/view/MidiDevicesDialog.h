#pragma once

#include "midi/MidiPortBank.h"

#include <QDialog>

class QListWidget;
class QTimer;

namespace lumisona::midi {

// "Dispositivos MIDI a usar": which output and input devices the program uses. Checking
// a device opens it at once, clearing it closes it; afterwards every check mark equals
// whether the device's port is really open.
class MidiDevicesDialog : public QDialog {
    Q_OBJECT
public:
    explicit MidiDevicesDialog(MidiPortBank& ports, QWidget* parent = nullptr);

    // Start-up: lists every device and opens the ones the settings chose. A chosen device
    // that is missing or fails to open is no longer chosen.
    void openSavedDevices();

    // While playing, devices are not changed: the lists are disabled and say why.
    void setPlaying(bool playing);

protected:
    // Opening the window lists the devices as they are now; while it shows, their names
    // follow what they say of themselves (the built-in synthesizer loading, say).
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

signals:
    void outputsChanged();
    void inputsChanged();

private:
    using Side = MidiPortBank::Side;
    QListWidget* listOf(Side side) const { return side == Side::Output ? m_outputList : m_inputList; }
    void fillList(Side side);
    void showChecks(Side side);
    void applyChecks(Side side);
    void refreshNames();

    MidiPortBank& m_ports;
    QListWidget* m_outputList = nullptr; // "Salidas MIDI"
    QListWidget* m_inputList = nullptr;  // "Entradas MIDI"
    QTimer* m_nameTimer = nullptr;
};

} // namespace lumisona::midi
