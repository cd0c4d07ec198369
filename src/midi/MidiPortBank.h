#pragma once

#include "midi/MidiPort.h"

#include <QObject>

#include <array>
#include <memory>

namespace lumisona::midi {

class MidiSystem;

// The program's eight MIDI ports (port i serves output device i and input device i) with
// the choice of devices in use ("MidiDev" and "MidiInDev" of the settings).
//
// Threading contract: the bank and its choice belong to the user-interface thread. The
// ports' send calls are safe from the input thread (see MidiPort); failed() of every port
// is forwarded as the bank's failed(), which reaches receivers on the user-interface
// thread as a queued call when the failure was met on another thread.
class MidiPortBank : public QObject {
    Q_OBJECT
public:
    static constexpr int Count = 8;
    enum class Side { Output, Input };

    explicit MidiPortBank(MidiSystem& system, QObject* parent = nullptr);
    ~MidiPortBank() override;

    MidiSystem& system() { return m_system; }
    const MidiSystem& system() const { return m_system; }
    MidiPort& port(int index) { return *m_ports[std::size_t(index)]; }
    const MidiPort& port(int index) const { return *m_ports[std::size_t(index)]; }

    // The devices in use. A device is used through the port of the same number.
    bool selected(Side side, int device) const;
    void setSelected(Side side, int device, bool selected);
    bool outputSelected(int device) const { return selected(Side::Output, device); }
    bool inputSelected(int device) const { return selected(Side::Input, device); }
    bool anyOutputSelected() const;
    bool isOpen(Side side, int device) const;
    // Opens or closes one side of the device's port, as needed; afterwards the device is
    // selected exactly when that side is open (a device that fails to open is not used).
    void useDevice(Side side, int device, bool use);

    // The lowest output device 0..6 whose stream is open, else 7.
    int referenceDevice() const { return m_referenceDevice; }
    void updateReferenceDevice();
    void setReferenceDevice(int device) { m_referenceDevice = device; }

    // All notes off on every selected output, in device order.
    void allNotesOff();
    // The tempo on every selected output; the time division too when not playing.
    void sendTempo(std::uint32_t tempo, std::uint32_t timeDivision, bool playing);
    // Input stops, or starts (time stamps from 0 again), on every selected input device.
    void stopSelectedInputs();
    void startSelectedInputs();

    static bool inRange(int device) { return device >= 0 && device < Count; }

signals:
    void failed(const QString& title, const QString& text);

private:
    MidiSystem& m_system;
    std::array<std::unique_ptr<MidiPort>, Count> m_ports;
    std::array<bool, Count>& choice(Side side) { return side == Side::Output ? m_selectedOutputs : m_selectedInputs; }

    std::array<bool, Count> m_selectedOutputs{};
    std::array<bool, Count> m_selectedInputs{};
    int m_referenceDevice = 7;
};

} // namespace lumisona::midi
