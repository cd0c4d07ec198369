#pragma once

#include "midi/TMidiStream.h"

#include <array>
#include <memory>

class MidiSystem;

// The main window's eight MIDI ports MidiStream1..MidiStream8 (port i serves output
// device i and input device i) with the choice of devices in use.
class MidiPorts {
public:
    static constexpr int Count = 8;

    explicit MidiPorts(MidiSystem& system);
    ~MidiPorts();

    MidiSystem& system() { return m_system; }
    TMidiStream& port(int index) { return *m_ports[std::size_t(index)]; }
    const TMidiStream& port(int index) const { return *m_ports[std::size_t(index)]; }

    // Devices in use ("MidiDev" and "MidiInDev").
    std::array<bool, Count> selectedOutputs{};
    std::array<bool, Count> selectedInputs{};

    // The lowest output device 0..6 whose stream is open, else 7.
    int referenceDevice() const { return m_referenceDevice; }
    void updateReferenceDevice();
    void setReferenceDevice(int device) { m_referenceDevice = device; }

    // All notes off on every selected output, in device order.
    void AllNotesOff();
    // The tempo on every selected output; the time division too when not playing.
    void sendTempo(std::uint32_t tempo, std::uint32_t timeDivision, bool playing);

private:
    MidiSystem& m_system;
    std::array<std::unique_ptr<TMidiStream>, Count> m_ports;
    int m_referenceDevice = 7;
};
