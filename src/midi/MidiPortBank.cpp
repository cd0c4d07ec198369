/*
 * Keeps eight MidiPort objects, each serving the output and the input device of its number, plus
 * one selection array per side. useDevice opens or closes one side of a port and then sets the
 * selection to whether that side ended up open. The broadcast methods walk devices 0 to 7 in order
 * and act only on selected ones. Each port's failed signal is passed on as the bank's own.
 */
#include "midi/MidiPortBank.h"

#include <algorithm>

namespace lumisona::midi {

MidiPortBank::MidiPortBank(MidiSystem& system, QObject* parent) : QObject(parent), m_system(system)
{
    for (auto& p : m_ports) {
        // Ports get no Qt parent, so the unique_ptr array alone owns them and destroys them with
        // the bank.
        p = std::make_unique<MidiPort>(system, nullptr);
        connect(p.get(), &MidiPort::failed, this, &MidiPortBank::failed);
    }
}

MidiPortBank::~MidiPortBank() = default;

bool MidiPortBank::selected(Side side, int device) const
{
    const auto& chosen = side == Side::Output ? m_selectedOutputs : m_selectedInputs;
    // A device outside 0..7 reads as not selected instead of indexing past the array.
    return inRange(device) && chosen[std::size_t(device)];
}

void MidiPortBank::setSelected(Side side, int device, bool selected)
{
    if (inRange(device))
        choice(side)[std::size_t(device)] = selected;
}

bool MidiPortBank::isOpen(Side side, int device) const
{
    if (!inRange(device))
        return false;
    const MidiPort& p = port(device);
    return side == Side::Output ? p.outputOpen() : p.inputOpen();
}

void MidiPortBank::useDevice(Side side, int device, bool use)
{
    if (!inRange(device))
        return;
    MidiPort& p = port(device);
    if (use && !isOpen(side, device)) {
        if (side == Side::Output)
            p.openOutput(std::uint8_t(device));
        else
            p.openInput(std::uint8_t(device));
    } else if (!use && isOpen(side, device)) {
        if (side == Side::Output)
            p.closeOutput();
        else
            p.closeInput();
    }
    // The selection follows what isOpen reports after the attempt, so if opening device 3 fails,
    // device 3 ends up unselected.
    setSelected(side, device, isOpen(side, device));
}

bool MidiPortBank::anyOutputSelected() const
{
    return std::any_of(m_selectedOutputs.begin(), m_selectedOutputs.end(), [](bool b) { return b; });
}

void MidiPortBank::updateReferenceDevice()
{
    m_referenceDevice = 7;
    // Only devices 0 to 6 are checked. With outputs 2 and 5 open the result is 2, and with only
    // output 7 open it stays 7.
    for (int d = 0; d < 7; ++d) {
        if (m_ports[std::size_t(d)]->outputOpen()) {
            m_referenceDevice = d;
            return;
        }
    }
}

void MidiPortBank::allNotesOff()
{
    for (int d = 0; d < Count; ++d)
        if (m_selectedOutputs[std::size_t(d)])
            m_ports[std::size_t(d)]->allNotesOff();
}

void MidiPortBank::sendTempo(std::uint32_t tempo, std::uint32_t timeDivision, bool playing)
{
    for (int d = 0; d < Count; ++d) {
        if (!m_selectedOutputs[std::size_t(d)])
            continue;
        m_ports[std::size_t(d)]->setTempo(tempo);
        // The time division is sent only while stopped; during playback only the tempo changes.
        if (!playing)
            m_ports[std::size_t(d)]->setTimeDivision(timeDivision);
    }
}

void MidiPortBank::stopSelectedInputs()
{
    for (int d = 0; d < Count; ++d)
        if (m_selectedInputs[std::size_t(d)])
            m_ports[std::size_t(d)]->stopInput();
}

void MidiPortBank::startSelectedInputs()
{
    for (int d = 0; d < Count; ++d)
        if (m_selectedInputs[std::size_t(d)])
            m_ports[std::size_t(d)]->startInput();
}

} // namespace lumisona::midi
